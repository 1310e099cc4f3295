#pragma once
// The device's web client: requests run on a few worker threads, and each result's callback runs on the
// main loop at the start of a frame (PollEvents), in the order the results arrived. Several requests may
// be in flight; nothing orders their results. A callback must check that what it fills still exists.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/subsystem.h"
#include "platform/web/web_request.h"

namespace engine {

class Device;
class Texture;

namespace web {

struct WebClientOptions {
  int workers = 2;
};

class WebClient final : public Subsystem {
 public:
  // The device's web client, added on first use.
  static WebClient& Ensure(Device& device);

  explicit WebClient(WebClientOptions options = {});
  // Waits for the requests in flight; their callbacks are dropped.
  ~WebClient() override;
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  void Send(WebRequest request, std::function<void(const WebResponse&)> done);
  void Get(std::string url, std::function<void(const WebResponse&)> done);

  // Downloads an image (PNG, JPEG) into a new texture; null when the download or the decoding failed.
  void DownloadTexture(std::string url, std::function<void(std::shared_ptr<Texture>)> done);

  // Runs `work` on a worker thread; the function it returns runs on the main loop. For kinds built on
  // this client (the cloud client), whose work is several exchanges in a row.
  void RunInBackground(std::function<std::function<void()>()> work);

  // Requests sent whose callbacks have not run yet.
  std::size_t pending() const;

  void PollEvents(Device& device) override;

 private:
  void WorkerLoop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<std::function<void()>()>> work_;
  std::deque<std::function<void()>> finished_;
  std::size_t pending_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace web
}  // namespace engine
