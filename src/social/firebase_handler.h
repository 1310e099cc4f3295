#pragma once
// Push messages for this running copy: registers with the device's messaging client and logs what
// arrives. The game does nothing else with a message, and the registration token is neither logged,
// stored nor sent anywhere.
//
// Sits on an object of the first scene; the first copy survives every scene change and later copies
// remove themselves at creation, so the process subscribes once. The messaging service's address is the
// backend's, the profile key "cloud_server".

#include <memory>

#include "platform/engine.h"
#include "platform/push.h"

namespace social {

class FirebaseHandler : public engine::Component {
 public:
  // A per-device slot, not process-wide state.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  static inline engine::PerDevice<FirebaseHandler*> handler;

  // Subscribes to the token and message events; the dependency check's continuation calls it from the
  // messaging client's worker thread, so it only subscribes.
  void RegisterForFirebaseMessage();
  void OnTokenReceived(engine::push::PushClient& sender, const engine::push::TokenReceivedEventArgs& token);
  void OnMessageReceived(engine::push::PushClient& sender, const engine::push::MessageReceivedEventArgs& e);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // What the check's continuation may touch off the main thread: the client, the log and the
  // subscriptions, which OnDestroy closes so nothing subscribes for a handler that is gone.
  struct Registration;

 private:
  std::shared_ptr<Registration> registration_;
};

}  // namespace social
