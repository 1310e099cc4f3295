/*
 * Exercises a key-value store kept in an SQLite file: what it returns, what survives on disk, and
 * how it behaves when the file, its location or the disk is unusable. Most tests share a fixture
 * that gives each one its own temporary folder and captures the log, so a store can be closed,
 * reopened at the same path and judged by both its values and its messages. Recovery is decided
 * while opening, so a test prepares the bad file or folder first and calls Open afterwards.
 * Process-wide conditions, a kill and a file size limit, are confined to forked children, and the
 * parent then reopens the file to see what was really saved.
 */
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content. The parent folder must already exist.
void WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A final newline adds no extra entry: "a\nb\n" gives two lines, and empty text gives none, so an
// empty result means nothing was logged.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::shared_ptr<Logger> QuietLogger() {
  return Logger::CreateWithSink("prefs-child", std::make_shared<spdlog::sinks::null_sink_mt>());
}

// Runs `body` in a forked child and returns its wait status. The child never returns into the test
// framework: its exit code is its verdict.
int RunInChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  // _exit skips exit handlers and stdio flushing, so output the parent had buffered before the
  // fork is not printed twice. The body's locals are already destroyed by then, which closes any
  // store it opened.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // This is the raw wait status, so callers must test WIFEXITED before reading WEXITSTATUS.
  return status;
}

class PrefsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, hence the mutable string, which afterwards
    // holds the real path.
    std::string pattern = (fs::temp_directory_path() / "brevanta-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The "profile" folder is deliberately not created here: opening a store has to make it.
    file_ = dir_ / "profile" / "prefs.db";
  }
  void TearDown() override {
    // The error_code overload does not throw, so a failed cleanup cannot fail a test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Each call makes a new logger over the same sink, so messages from several opens pile up in
  // logged_ until a test clears it.
  std::unique_ptr<Prefs> Open() { return Prefs::Open(file_, Logger::CreateWithSink("device-1", sink_)); }
  std::vector<std::string> LogLines() const { return Lines(logged_.str()); }

  // Lists only the moved databases and skips their -wal and -shm companions, so one recovery
  // counts as one entry. The parent folder must exist, or the directory iterator throws.
  std::vector<fs::path> MovedAside() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("prefs.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  fs::path dir_;
  fs::path file_;
  // Must be declared before sink_, which keeps a reference to this stream and so has to be built
  // after it and destroyed before it.
  std::ostringstream logged_;
  spdlog::sink_ptr sink_ = std::make_shared<spdlog::sinks::ostream_sink_st>(logged_);
};

TEST_F(PrefsFileTest, ValuesSurviveReopeningTheFile) {
  // The quote would end an SQL literal if the key were pasted into a statement, so this key works
  // only when it is treated as data.
  const std::string hostileKey = "x'); DROP TABLE prefs; --";
  // The length is explicit because construction from a plain literal would stop at the embedded
  // nul after 3 of the 13 bytes.
  const std::string binaryText("nul\0inside \xc3\xa9", 13);
  {
    auto prefs = Open();
    ASSERT_TRUE(prefs->IsPersistent());
    prefs->SetInt("coins", 1250);
    prefs->SetInt("lowest", std::numeric_limits<int32_t>::min());
    prefs->SetInt("highest", std::numeric_limits<int32_t>::max());
    prefs->SetString("player_name", "Ada");
    prefs->SetString("empty_text", "");
    prefs->SetString(hostileKey, binaryText);
    // The empty string is a key like any other.
    prefs->SetInt("", 7);
    prefs->SetInt("removed", 1);
    prefs->DeleteKey("removed");
    prefs->SetString("retyped", "text first");
    prefs->SetInt("retyped", 3);
  }
  // The inner scope has closed the first store, so these values can only come from the file.
  auto prefs = Open();
  EXPECT_EQ(prefs->GetInt("coins"), 1250);
  EXPECT_EQ(prefs->GetInt("lowest"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(prefs->GetInt("highest"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(prefs->GetString("player_name"), "Ada");
  EXPECT_TRUE(prefs->HasKey("empty_text"));
  // A non-empty fallback tells a stored empty string apart from a missing key.
  EXPECT_EQ(prefs->GetString("empty_text", "fallback"), "");
  EXPECT_EQ(prefs->GetString(hostileKey), binaryText);
  EXPECT_EQ(prefs->GetInt(""), 7);
  EXPECT_FALSE(prefs->HasKey("removed"));
  EXPECT_EQ(prefs->Get("retyped"), std::optional<Prefs::Value>(int32_t{3}));
  EXPECT_TRUE(LogLines().empty()) << logged_.str();

  // The durability settings are what make each set survive a crash; the journal mode is kept in the file.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
  // The statement must be finalized first, since sqlite3_close refuses to close a connection that
  // still has one.
  sqlite3_finalize(statement);
  sqlite3_close(raw);
}

TEST(PrefsTest, ReadsGiveFallbacksForMissingKeysAndOtherTypes) {
  auto prefs = Prefs::OpenInMemory(QuietLogger());
  EXPECT_FALSE(prefs->IsPersistent());
  EXPECT_EQ(prefs->GetInt("missing"), 0);
  EXPECT_EQ(prefs->GetInt("missing", -4), -4);
  EXPECT_EQ(prefs->GetString("missing", "none"), "none");
  EXPECT_EQ(prefs->Get("missing"), std::nullopt);

  prefs->SetInt("level", 12);
  prefs->SetString("name", "12");
  // Types are never converted: the number 12 is not returned as text, nor the text "12" as a
  // number. Both mismatches give the caller's fallback.
  EXPECT_EQ(prefs->GetString("level", "fallback"), "fallback");
  EXPECT_EQ(prefs->GetInt("name", -1), -1);
  EXPECT_EQ(prefs->Get("level"), std::optional<Prefs::Value>(int32_t{12}));
  EXPECT_EQ(prefs->Get("name"), std::optional<Prefs::Value>(std::string("12")));

  // A set with the other type replaces the value rather than keeping both.
  prefs->SetString("level", "thirteen");
  EXPECT_EQ(prefs->GetInt("level", -1), -1);
  EXPECT_EQ(prefs->GetString("level"), "thirteen");
}

TEST_F(PrefsFileTest, DeleteAllRemovesEveryKeyDurably) {
  {
    auto prefs = Open();
    prefs->SetInt("coins", 10);
    prefs->SetString("name", "Ada");
    prefs->DeleteAll();
    EXPECT_FALSE(prefs->HasKey("coins"));
    EXPECT_FALSE(prefs->HasKey("name"));
    // A set after DeleteAll must survive, so the deletion may not reach beyond the moment it was
    // made.
    prefs->SetInt("after", 1);
  }
  auto prefs = Open();
  EXPECT_FALSE(prefs->HasKey("coins"));
  EXPECT_FALSE(prefs->HasKey("name"));
  EXPECT_EQ(prefs->GetInt("after"), 1);
}

// The child keeps setting values and reports each one done; the test kills it mid-stream. Whatever
// was reported must be in the file, because a set commits before it returns.
TEST_F(PrefsFileTest, ValueSetJustBeforeSigkillIsThereAfterwards) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // With the child's copy of the read end closed, its writes fail once the parent is gone, and
    // the endless loop stops.
    close(pipeEnds[0]);
    // Opened after the fork because an SQLite connection must not be carried across one.
    auto prefs = Prefs::Open(file_, QuietLogger());
    for (int32_t i = 1;; ++i) {
      prefs->SetInt("counter", i);
      prefs->SetString("counter_text", std::to_string(i));
      // The number is sent only after both sets have returned, so each number the parent reads
      // stands for a completed round.
      if (write(pipeEnds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(1);
    }
  }
  // If the parent kept this end open, read would block forever after an early death of the child
  // instead of returning 0.
  close(pipeEnds[1]);
  int32_t reported = 0;
  while (reported < 40) {
    if (read(pipeEnds[0], &reported, sizeof reported) != static_cast<ssize_t>(sizeof reported)) break;
  }
  kill(pid, SIGKILL);
  int status = 0;
  // Waiting also ensures that the child is gone, and its file locks with it, before the store is
  // reopened.
  waitpid(pid, &status, 0);
  close(pipeEnds[0]);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;
  ASSERT_EQ(reported, 40);

  auto prefs = Open();
  const int32_t counter = prefs->GetInt("counter");
  // The child runs on after reporting round 40, so the stored counter may be higher, for example
  // 57; the text is then "57" or "56".
  EXPECT_GE(counter, reported);
  // The kill may land between the two sets of one round.
  const std::string text = prefs->GetString("counter_text");
  EXPECT_TRUE(text == std::to_string(counter) || text == std::to_string(counter - 1))
      << text << " vs " << counter;
}

// One way to spoil a store: make receives a path whose folder exists and leaves the bad file
// there.
struct DamagedFile {
  const char* name;
  std::function<void(const fs::path&)> make;
};

void MakeDatabase(const fs::path& file, std::initializer_list<const char*> statements) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  for (const char* sql : statements)
    ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(raw);
}

TEST_F(PrefsFileTest, DamagedFileIsMovedAsideAndAFreshStoreWorks) {
  const std::vector<DamagedFile> cases = {
      {"garbage bytes",
       [](const fs::path& file) {
         // Not an SQLite file at all, so even its header cannot be read.
         WriteFile(file, std::string(5000, '\x5a') + "not a database at all");
         // A stray WAL next to it must go too, or SQLite would replay it into the fresh store.
         WriteFile(fs::path(file.string() + "-wal"), "stale wal");
       }},
      {"a database of another program",
       [](const fs::path& file) {
         // A valid database, but without the expected table: being readable is not enough to be
         // accepted.
         MakeDatabase(file, {"CREATE TABLE accounts(id INTEGER PRIMARY KEY, owner TEXT)"});
       }},
      {"a store written by a newer layout",
       [](const fs::path& file) {
         // The table is the same as in the trigger case below; here only the version number, 2
         // instead of 1, makes the store unacceptable.
         MakeDatabase(file, {"CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                             "int_value INTEGER, text_value TEXT)",
                             "PRAGMA user_version=2"});
       }},
      {"a store with a trigger added",
       [](const fs::path& file) {
         // Table and version both match, so the trigger alone must be noticed. Left in place, it
         // would delete every row as soon as it was inserted.
         MakeDatabase(file, {"CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                             "int_value INTEGER, text_value TEXT)",
                             "CREATE TRIGGER t AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END",
                             "PRAGMA user_version=1"});
       }},
      {"a store with a damaged page",
       [](const fs::path& file) {
         {
           // The scope closes the store, which brings the WAL content into the main file before
           // its bytes are read.
           auto prefs = Prefs::Open(file, QuietLogger());
           // 300 values of 100 bytes come to about 30,000 bytes, enough to pass the four-page
           // check below.
           for (int i = 0; i < 300; ++i) prefs->SetString("key_" + std::to_string(i), std::string(100, 'v'));
         }
         std::string bytes = ReadFile(file);
         ASSERT_GT(bytes.size(), 4u * 4096u);
         // Overwrites bytes 8192 to 12287 and leaves the header intact, so the damage lies deeper
         // than the start of the file.
         bytes.replace(size_t{2} * 4096, 4096, std::string(4096, '\xab'));
         WriteFile(file, bytes);
       }},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const DamagedFile& damaged = cases[i];
    SCOPED_TRACE(damaged.name);
    // A new folder for each case keeps MovedAside from counting files left by earlier ones.
    file_ = dir_ / ("case-" + std::to_string(i)) / "prefs.db";
    logged_.str("");
    fs::create_directories(file_.parent_path());
    damaged.make(file_);
    // Taken before opening, to compare byte for byte with the file that was moved.
    const std::string original = ReadFile(file_);

    {
      auto prefs = Open();
      EXPECT_TRUE(prefs->IsPersistent());
      // The damaged-page case did store this key, so finding it would mean old content had reached
      // the fresh store.
      EXPECT_FALSE(prefs->HasKey("key_1"));
      prefs->SetInt("coins", 5);
      EXPECT_EQ(prefs->GetInt("coins"), 5);
    }
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u) << logged_.str();
    EXPECT_NE(lines[0].find("moved it aside"), std::string::npos) << lines[0];

    const std::vector<fs::path> moved = MovedAside();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NE(lines[0].find(moved[0].string()), std::string::npos) << lines[0];
    EXPECT_EQ(ReadFile(moved[0]), original) << "the bad file is kept as it was";
    if (std::string_view(damaged.name) == "garbage bytes") {
      EXPECT_EQ(ReadFile(moved[0].string() + "-wal"), "stale wal") << "the WAL goes with its database";
    }

    // The fresh store is a healthy one: it opens again quietly with the value in it.
    logged_.str("");
    // The temporary store is closed at the end of this statement, so the log check that follows
    // covers its whole life.
    EXPECT_EQ(Open()->GetInt("coins"), 5);
    EXPECT_TRUE(LogLines().empty()) << logged_.str();
  }
}

TEST_F(PrefsFileTest, UnusableLocationFallsBackToMemory) {
  // The profile's folder cannot be made: a regular file sits where it should be.
  fs::create_directories(dir_);
  WriteFile(dir_ / "profile", "a file, not a folder");
  {
    auto prefs = Open();
    EXPECT_FALSE(prefs->IsPersistent());
    prefs->SetInt("coins", 3);
    EXPECT_EQ(prefs->GetInt("coins"), 3);
    // One line covers the fallback; the set on the in-memory store must not add another.
    EXPECT_EQ(LogLines().size(), 1u) << logged_.str();
  }

  // A folder where the file should be is not moved aside: it is not ours to move.
  fs::remove(dir_ / "profile");
  fs::create_directories(file_);
  logged_.str("");
  auto prefs = Open();
  EXPECT_FALSE(prefs->IsPersistent());
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_TRUE(MovedAside().empty());
  EXPECT_EQ(LogLines().size(), 1u) << logged_.str();
}

// A write that cannot reach the disk (here the file size limit, as a full disk would) keeps the value
// for the session and is written by the next change that succeeds.
TEST_F(PrefsFileTest, FailedWriteIsHeldInMemoryAndRetried) {
  // 1,048,576 bytes, four times the 262,144 byte limit set below, so this value cannot fit in the
  // file.
  const std::string big(1 << 20, 'b');
  // Run in a child because the size limit and the signal setting apply to a whole process. The
  // child also has its own copy of logged_, so the log has to be checked inside it.
  const int status = RunInChild([&] {
    auto prefs = Prefs::Open(file_, Logger::CreateWithSink("device-1", sink_));
    prefs->SetInt("before", 1);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit normal = limit;
    // Going over the limit raises SIGXFSZ, which kills the process by default; when it is ignored,
    // the write fails with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so it can be raised again without privileges.
    limit.rlim_cur = rlim_t{256} * 1024;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 20;

    prefs->SetString("big", big);
    if (!prefs->HasUnsavedChanges()) return 21;
    if (prefs->GetString("big") != big) return 22;
    // Deletions made while saving fails must be held as well: the key disappears now, and the
    // reopened file must lack it too.
    prefs->DeleteKey("before");
    if (prefs->HasKey("before")) return 23;

    if (setrlimit(RLIMIT_FSIZE, &normal) != 0) return 24;
    // This small change must carry the held ones with it, leaving nothing unsaved.
    prefs->SetInt("after", 2);
    if (prefs->HasUnsavedChanges()) return 25;
    const std::vector<std::string> lines = Lines(logged_.str());
    // One line when saving starts to fail and one when it recovers; the delete in between must not
    // log a third.
    if (lines.size() != 2) return 26;
    if (lines[0].find("could not save key \"big\"") == std::string::npos) return 27;
    if (lines[1].find("saving works again") == std::string::npos) return 28;
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  // The exit code names the failed check: 25, for example, means changes were still unsaved after
  // the limit was lifted.
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see the numbered checks in the child";

  auto prefs = Open();
  EXPECT_EQ(prefs->GetString("big"), big);
  EXPECT_FALSE(prefs->HasKey("before"));
  EXPECT_EQ(prefs->GetInt("after"), 2);
}

}  // namespace
}  // namespace engine
