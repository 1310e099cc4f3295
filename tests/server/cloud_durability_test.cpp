// A service killed without warning in the middle of a stream of saves has lost none that it
// acknowledged; a service told to stop ends, however early the word comes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "cloud_test_client.h"

namespace cloud::test {
namespace {

class CloudKill : public ::testing::TestWithParam<Store> {};

TEST_P(CloudKill, AKillMidLoadLosesNoAcknowledgedSave) {
  TempDir dir("brevanta-cloud-durability");
  const std::string database = DatabaseFor(GetParam());
  constexpr int kPlayers = 8;
  std::vector<Player> players;
  std::vector<std::atomic<int>> acknowledged(kPlayers);
  {
    CloudProcess service(dir.path() / "data", DatabaseArgs(database, {"--requests-per-second", "10000",
                                                                      "--request-burst", "10000"}));
    ASSERT_TRUE(service.started()) << service.startLog();
    CloudClient client(service.port());
    for (int i = 0; i < kPlayers; ++i) players.push_back(client.NewPlayer("Saver " + std::to_string(i)));
    std::atomic<int> total{0};
    std::vector<std::thread> savers;
    for (int i = 0; i < kPlayers; ++i) {
      savers.emplace_back([&, i] {
        for (int score = 1;; ++score) {
          if (client.Save(players[i], score, 1).status != 200) return;  // the service is gone
          acknowledged[i] = score;
          ++total;
        }
      });
    }
    // Every saver must have been answered at least once before the kill: on a busy machine one thread
    // can be starved while the others reach the total.
    const auto everyoneAnswered = [&] {
      for (const std::atomic<int>& a : acknowledged) {
        if (a.load() == 0) return false;
      }
      return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((total < 200 || !everyoneAnswered()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    service.Kill();
    for (std::thread& t : savers) t.join();
  }
  CloudProcess restarted(dir.path() / "data", DatabaseArgs(database));
  ASSERT_TRUE(restarted.started()) << restarted.startLog();
  CloudClient client(restarted.port());
  for (int i = 0; i < kPlayers; ++i) {
    SCOPED_TRACE(players[i].name);
    ASSERT_GT(acknowledged[i].load(), 0);
    const nlohmann::json details = client.Details(players[i], players[i].userId).Json();
    const nlohmann::json record = nlohmann::json::parse(details["details"].get<std::string>());
    // The save in flight at the kill may or may not have landed; every acknowledged one did.
    EXPECT_GE(record["points"].get<int>(), acknowledged[i].load());
    EXPECT_LE(record["points"].get<int>(), acknowledged[i].load() + 1);
    const nlohmann::json weekly = client.List(players[i], "weekly", players[i].userId);
    EXPECT_GT(weekly["rank"].get<int>(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, CloudKill, BREVANTA_EACH_STORE, StoreName);

// A SIGTERM that lands just after start reaches Stop before the serving thread listens; the HTTP
// library ignores a stop at that moment, and the service then served forever.
TEST(CloudDurability, AStopBeforeOrJustAfterServingBeginsEndsTheService) {
  TempDir dir("brevanta-cloud-early-stop");
  for (const bool stopFirst : {true, false}) {
    SCOPED_TRACE(stopFirst ? "stop before run" : "stop racing the start of run");
    ServerOptions options;
    options.port = 0;
    options.data_dir = dir.path() / (stopFirst ? "a" : "b");
    options.settings.password_iterations = 1000;
    std::string error;
    std::unique_ptr<Server> server = Server::Create(options, error);
    ASSERT_TRUE(server) << error;
    if (stopFirst) server->Stop();
    auto served = std::async(std::launch::async, [&] { server->Run(); });
    if (!stopFirst) server->Stop();
    const bool ended = served.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!ended) {
      // Leave the stuck thread to the process's end rather than block the other tests on it.
      std::thread([f = std::move(served)]() mutable { f.wait(); }).detach();
      server.release();
    }
    EXPECT_TRUE(ended) << "Run() still serving after Stop()";
  }
}

}  // namespace
}  // namespace cloud::test
