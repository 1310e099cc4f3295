/*
 * Runs blocking work on a fixed set of threads and hands each result back as a function that
 * PollEvents calls on its own caller's thread. Work goes from work_ to a worker, and what it
 * returns goes to finished_. One mutex guards both queues, the count and the stop flag. Send, Get
 * and DownloadTexture all end in RunInBackground.
 */
#include "platform/web/web_client.h"

#include <cassert>
#include <span>

#include "platform/engine/device.h"
#include "platform/render/texture.h"

namespace engine::web {

WebClient& WebClient::Ensure(Device& device) {
  if (WebClient* client = device.GetSubsystem<WebClient>()) return *client;
  return device.AddSubsystem(std::make_unique<WebClient>());
}

WebClient::WebClient(WebClientOptions options) {
  assert(options.workers >= 1);
  for (int i = 0; i < options.workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

WebClient::~WebClient() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker about to sleep cannot miss the wake-up. Queued work is
    // dropped here.
    stopping_ = true;
    work_.clear();
  }
  wake_.notify_all();
  // Joined without the lock, because a worker finishing its request needs the mutex once more
  // before it returns.
  for (std::thread& worker : workers_) worker.join();
}

void WebClient::RunInBackground(std::function<std::function<void()>()> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
    ++pending_;
  }
  wake_.notify_one();
}

void WebClient::Send(WebRequest request, std::function<void(const WebResponse&)> done) {
  RunInBackground([request = std::move(request), done = std::move(done)]() mutable -> std::function<void()> {
    WebResponse response = Fetch(request);
    return [response = std::move(response), done = std::move(done)] {
      if (done) done(response);
    };
  });
}

void WebClient::Get(std::string url, std::function<void(const WebResponse&)> done) {
  Send(MakeRequest("GET", std::move(url)), std::move(done));
}

void WebClient::DownloadTexture(std::string url, std::function<void(std::shared_ptr<Texture>)> done) {
  Get(std::move(url), [done = std::move(done)](const WebResponse& response) {
    std::shared_ptr<Texture> texture;
    if (response.ok()) {
      // Runs in the callback, so the texture is made on the thread that calls PollEvents.
      texture = std::make_shared<Texture>(1, 1);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(response.body.data());
      if (!texture->LoadImage(std::span<const std::uint8_t>(bytes, response.body.size()))) texture.reset();
    }
    if (done) done(std::move(texture));
  });
}

std::size_t WebClient::pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

void WebClient::PollEvents(Device& /*device*/) {
  std::deque<std::function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    // Swapping lets callbacks run unlocked, so one may call Send; results arriving meanwhile wait
    // for the next poll.
    ready.swap(finished_);
  }
  for (std::function<void()>& callback : ready) {
    {
      std::lock_guard lock(mutex_);
      --pending_;
    }
    callback();
  }
}

void WebClient::WorkerLoop() {
  for (;;) {
    std::function<std::function<void()>()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !work_.empty(); });
      if (stopping_) return;
      work = std::move(work_.front());
      work_.pop_front();
    }
    std::function<void()> callback = work();
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // PollEvents calls entries unchecked and counts each one down, so an empty function becomes a
    // no-op.
    finished_.push_back(callback ? std::move(callback) : [] {});
  }
}

}  // namespace engine::web
