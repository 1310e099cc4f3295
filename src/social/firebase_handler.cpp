/*
 * Connects the push client's token and message events to one component that logs them. Start hands
 * a shared Registration to the client's dependency check, whose continuation subscribes once the
 * status is Available; RegisterForFirebaseMessage asks for the same subscription directly.
 * OnDestroy closes the Registration, which the continuation may keep alive longer than the
 * component.
 */
#include "social/firebase_handler.h"

#include <mutex>
#include <vector>

#include "core/profile_keys.h"

namespace social {

// Shared by the component and the client's worker. The mutex keeps Subscribe and Close from
// interleaving.
struct FirebaseHandler::Registration {
  std::mutex mutex;
  bool closed = false;
  engine::push::PushClient* client = nullptr;
  std::shared_ptr<engine::Logger> log;
  engine::Ref<FirebaseHandler> owner;  // read only on the main loop, where the events are delivered
  std::vector<int> subscriptions;

  void Subscribe() {
    std::lock_guard lock(mutex);
    // Refuses after Close and when handlers are already registered, so the continuation and
    // RegisterForFirebaseMessage together subscribe only once.
    if (closed || !client || !subscriptions.empty()) return;
    engine::Ref<FirebaseHandler> self = owner;
    subscriptions.push_back(client->SubscribeTokenReceived(
        [self](engine::push::PushClient& sender, const engine::push::TokenReceivedEventArgs& token) {
          if (FirebaseHandler* h = self.get()) h->OnTokenReceived(sender, token);
        }));
    subscriptions.push_back(client->SubscribeMessageReceived(
        [self](engine::push::PushClient& sender, const engine::push::MessageReceivedEventArgs& e) {
          if (FirebaseHandler* h = self.get()) h->OnMessageReceived(sender, e);
        }));
  }

  void Close() {
    std::lock_guard lock(mutex);
    // Set under the lock, so a continuation that arrives after the component's end finds it and
    // does not subscribe.
    closed = true;
    if (client) {
      for (const int id : subscriptions) client->Unsubscribe(id);
    }
    subscriptions.clear();
  }
};

void FirebaseHandler::Awake() {
  FirebaseHandler*& holder = handler.Get();
  if (holder && holder != this) {
    // The first instance keeps the slot. A duplicate leaves it untouched in OnDestroy too, because
    // the holder is not itself.
    device().DestroyImmediate(*this);
    return;
  }
  holder = this;
  device().DontDestroyOnLoad(gameObject());
}

void FirebaseHandler::OnDestroy() {
  // There is no registration if the component is destroyed before Start ran.
  if (registration_) registration_->Close();
  FirebaseHandler*& holder = handler.Get();
  if (holder == this) holder = nullptr;
}

void FirebaseHandler::Start() {
  registration_ = std::make_shared<Registration>();
  // The fields are filled before the asynchronous check starts, because its continuation reads
  // them on another thread.
  registration_->client = engine::push::PushClient::Find(device());
  registration_->log = device().logger();
  registration_->owner = this;
  if (!registration_->client) {
    device().log().info(
        "Could not resolve all Firebase dependencies: {}",
        engine::push::DependencyStatusName(engine::push::DependencyStatus::UnavailableClientMissing));
    return;
  }
  const std::string server = core::profile::GetString(device().prefs(), core::profile::CLOUD_SERVER);
  // The continuation runs on the client's worker: it holds the registration, never this component.
  registration_->client->CheckAndFixDependenciesAsync(
      server, [registration = registration_](engine::push::DependencyStatus status) {
        if (status == engine::push::DependencyStatus::Available) {
          registration->log->info("Firebase dependencies are available; subscribing to push messages");
          registration->Subscribe();
        } else {
          registration->log->info("Could not resolve all Firebase dependencies: {}",
                                  engine::push::DependencyStatusName(status));
        }
      });
}

void FirebaseHandler::RegisterForFirebaseMessage() {
  if (registration_) registration_->Subscribe();
}

void FirebaseHandler::OnTokenReceived(engine::push::PushClient& /*sender*/,
                                      const engine::push::TokenReceivedEventArgs& /*token*/) {
  device().log().info("Received Registration Token");
}

void FirebaseHandler::OnMessageReceived(engine::push::PushClient& /*sender*/,
                                        const engine::push::MessageReceivedEventArgs& e) {
  device().log().info("Received a new message from: " + e.message.From);
}

}  // namespace social
