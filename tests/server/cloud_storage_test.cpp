// brevanta-cloud's data folder as the program keeps it: owner-only files, a database that was emptied
// beside its key, and a write-ahead log that stays bounded under saves at the service's full rate.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "cloud/load/load_run.h"
#include "cloud_test_client.h"

namespace cloud::test {
namespace {

namespace fs = std::filesystem;

unsigned Mode(const fs::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 01000;
}

TEST(CloudStorage, AFoundFolderAndEveryFileInItBecomeTheOwnersOnly) {
  TempDir dir("brevanta-cloud-modes");
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  chmod(data.c_str(), 0755);
  std::ofstream(data / "notes.txt") << "left here by the operator";
  chmod((data / "notes.txt").c_str(), 0644);
  {
    CloudProcess service(data);
    ASSERT_TRUE(service.started()) << service.startLog();
    CloudClient client(service.port());
    const Player ada = client.NewPlayer("Ada");
    ASSERT_EQ(client.Save(ada, 10, 10).status, 200);
    EXPECT_EQ(Mode(data), 0700u);
    for (const auto& entry : fs::directory_iterator(data)) {
      EXPECT_EQ(Mode(entry.path()), 0600u) << entry.path().filename();
    }
    EXPECT_TRUE(fs::exists(data / "cloud.db-wal"));
  }
  // The seeding tool keeps it so too.
  chmod(data.c_str(), 0755);
  chmod((data / "cloud.db").c_str(), 0644);
  ASSERT_EQ(std::system((std::string(BREVANTA_CLOUD_BINARY) + " seed --players 3 --data " + data.string() +
                         " > /dev/null 2>&1")
                            .c_str()),
            0);
  EXPECT_EQ(Mode(data), 0700u);
  EXPECT_EQ(Mode(data / "cloud.db") & 077, 0u);
}

TEST(CloudStorage, ADatabaseEmptiedBesideItsKeyIsRefusedAtStart) {
  TempDir dir("brevanta-cloud-emptied");
  const fs::path data = dir.path() / "data";
  {
    CloudProcess service(data);
    ASSERT_TRUE(service.started()) << service.startLog();
    CloudClient(service.port()).NewPlayer("Ada");
  }
  for (const char* file : {"cloud.db-wal", "cloud.db-shm"}) fs::remove(data / file);
  for (const bool zeroLength : {true, false}) {
    SCOPED_TRACE(zeroLength ? "zero length" : "a database of another program");
    fs::remove(data / "cloud.db");
    if (zeroLength) {
      std::ofstream(data / "cloud.db");
    } else {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((data / "cloud.db").c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text)", nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    CloudProcess refused(data);
    EXPECT_FALSE(refused.started());
    EXPECT_NE(refused.startLog().find("emptied or replaced"), std::string::npos) << refused.startLog();
  }
  // Without the key the folder is a new service's.
  fs::remove(data / "signing.key");
  fs::remove(data / "cloud.db");
  CloudProcess fresh(data);
  EXPECT_TRUE(fresh.started()) << fresh.startLog();
}

// Saves and listings at full rate with a small log bound: the log never grows far past it. The old
// background checkpoints were starved by the listings' snapshots and the log grew by gigabytes a minute.
TEST(CloudStorage, TheLogStaysBoundedUnderSavesAtFullRate) {
  TempDir dir("brevanta-cloud-log");
  const fs::path data = dir.path() / "data";
  CloudProcess service(data, {"--max-log-mb", "2", "--requests-per-second", "1000000", "--request-burst",
                              "1000000", "--creations-per-second", "1000000", "--creation-burst", "1000000",
                              "--max-xp-per-minute", "1000000000", "--max-xp-per-day", "1000000000"});
  ASSERT_TRUE(service.started()) << service.startLog();
  std::atomic<bool> done{false};
  std::uintmax_t largest = 0;
  std::thread watch([&] {
    while (!done) {
      std::error_code ec;
      largest = std::max(largest, fs::file_size(data / "cloud.db-wal", ec) * !ec);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  load::LoadSettings settings;
  settings.port = service.port();
  settings.players = 200;
  settings.connections = 32;
  settings.seconds = 20;
  settings.save_share = 0.7;
  settings.periods = {"alltime", "weekly"};
  const load::LoadReport report = load::RunLoad(settings);
  done = true;
  watch.join();
  ASSERT_TRUE(report.error.empty()) << report.error;
  EXPECT_EQ(report.total.errors, 0);
  std::printf("%.0f requests a second; the log peaked at %.1f MiB\n", report.total.per_second,
              static_cast<double>(largest) / (1 << 20));
  EXPECT_GT(report.total.per_second, 100);
  // The bound, plus what one batch of commits writes before the writer restarts the log.
  EXPECT_LT(largest, 8u << 20);
}

}  // namespace
}  // namespace cloud::test
