// The web client: results on the main loop in the order they arrive, whichever request was sent first,
// and a picture downloaded into a texture.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "../server/cloud_test_client.h"
#include "platform/engine.h"
#include "platform/render/texture.h"
#include "platform/web.h"
#include "support/wait.h"

namespace {

using engine::web::WebClient;
using engine::web::WebResponse;

// A local server whose two routes answer only when the test lets them.
class GatedServer {
 public:
  // Each route's handler blocks a server worker thread until its name appears in open_, so a
  // request stays in flight for as long as the test wants. The port is bound before the thread
  // starts, so Url() is valid once the constructor returns.
  GatedServer() {
    for (const char* name : {"a", "b"}) {
      server_.Get(std::string("/") + name, [this, name](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return open_.find(name) != std::string::npos; });
        res.set_content(name, "text/plain");
      });
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~GatedServer() {
    // Both gates open first: a handler still waiting would never finish, and the join below would
    // hang.
    Release("ab");
    server_.stop();
    thread_.join();
  }
  // Names are only ever appended, so an opened gate stays open: releasing "a" and then "ab" leaves
  // "aab", which still lets both through. Both routes wait on one condition variable, hence
  // notify_all.
  void Release(const std::string& names) {
    {
      std::lock_guard lock(mutex_);
      open_ += names;
    }
    released_.notify_all();
  }
  std::string Url(const char* name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::string open_;
};

template <class Done>
void TickUntil(engine::Device& device, Done done) {
  // Bounded by wall clock, not device time, because answers come from real sockets and threads.
  // Running out of time is not reported here, so callers assert the state they waited for.
  support::WaitUntil(device, done, support::WallTime(10));
}

TEST(WebClient, TwoRequestsInFlightCompleteInEitherOrder) {
  for (const std::string first : {"a", "b"}) {
    SCOPED_TRACE("released first: " + first);
    GatedServer server;
    engine::Device device;
    WebClient& web = WebClient::Ensure(device);
    std::vector<std::string> arrived;
    for (const char* name : {"a", "b"}) {
      // A failed request records its error text in place of the body, so it fails the comparison
      // below instead of leaving the wait to run out.
      web.Get(server.Url(name), [&](const WebResponse& r) { arrived.push_back(r.ok() ? r.body : r.error); });
    }
    EXPECT_EQ(web.pending(), 2u);
    server.Release(first);
    TickUntil(device, [&] { return !arrived.empty(); });
    // The other gate is still closed, so a second arrival here would mean a callback ran without
    // its answer.
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0], first);
    server.Release("ab");
    TickUntil(device, [&] { return arrived.size() == 2; });
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_NE(arrived[1], first);
    EXPECT_EQ(web.pending(), 0u);
  }
}

TEST(WebClient, ABadAddressOrAMissingServerIsAnErrorNotACrash) {
  engine::Device device;
  WebClient& web = WebClient::Ensure(device);
  std::vector<WebResponse> answers;
  // In turn: an unsupported scheme, no host, a port where nothing is expected to listen, and a
  // space in the host. The answers may come in any order, so the checks apply to all alike.
  for (const char* url : {"ftp://example/x", "http://", "http://127.0.0.1:1/nothing", "http://a b/"}) {
    web.Get(url, [&](const WebResponse& r) { answers.push_back(r); });
  }
  TickUntil(device, [&] { return answers.size() == 4; });
  ASSERT_EQ(answers.size(), 4u);
  for (const WebResponse& r : answers) {
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(WebClient, APictureIsDownloadedIntoATexture) {
  cloud::test::TempDir dir("brevanta-web-picture");
  cloud::test::CloudProcess service(dir.path() / "data");
  ASSERT_TRUE(service.started()) << service.startLog();
  cloud::test::CloudClient http(service.port());
  const nlohmann::json login = http.Post("/social/login", R"({"name":"Cy","password":"pw"})").Json();
  // With redirect=false the service answers in JSON, and the picture's address is read from
  // data.url.
  const nlohmann::json answer = http.Get("/social/graph/" + login["user_id"].get<std::string>() +
                                         "/picture?type=square&width=100&height=100&redirect=false")
                                    .Json();
  engine::Device device;
  std::shared_ptr<engine::Texture> texture;
  bool done = false;
  WebClient::Ensure(device).DownloadTexture(answer["data"]["url"], [&](std::shared_ptr<engine::Texture> t) {
    texture = std::move(t);
    done = true;
  });
  TickUntil(device, [&] { return done; });
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 100);
  EXPECT_EQ(texture->height(), 100);
  // A page that is not a picture gives no texture.
  done = false;
  // texture still holds the first picture, so the final check passes only if this callback hands
  // over null.
  WebClient::Ensure(device).DownloadTexture(
      "http://127.0.0.1:" + std::to_string(service.port()) + "/social/graph/me",
      [&](std::shared_ptr<engine::Texture> t) {
        texture = std::move(t);
        done = true;
      });
  TickUntil(device, [&] { return done; });
  EXPECT_FALSE(texture);
}

}  // namespace
