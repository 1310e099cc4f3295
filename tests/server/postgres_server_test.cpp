// The tests' own PostgreSQL: it serves databases of its own to the test that started it and is gone
// with the object, whoever runs the test (as root it runs as an unprivileged user).
#include "support/postgres_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::string Ask(const std::string& url, const char* query) {
  PGconn* connection = PQconnectdb(url.c_str());
  std::string answer = "connection failed";
  if (PQstatus(connection) == CONNECTION_OK) {
    PGresult* result = PQexec(connection, query);
    answer =
        PQresultStatus(result) == PGRES_TUPLES_OK ? PQgetvalue(result, 0, 0) : PQresultErrorMessage(result);
    PQclear(result);
  }
  PQfinish(connection);
  return answer;
}

TEST(TestPostgres, ServesDatabasesOfItsOwnAndStopsWithTheObject) {
  std::filesystem::path socket;
  pid_t pid = 0;
  {
    support::PostgresServer server;
    ASSERT_TRUE(server.started()) << server.error();
    const std::string first = server.NewDatabase();
    const std::string second = server.NewDatabase();
    ASSERT_NE(first, second);
    EXPECT_EQ(Ask(first, "SELECT current_database()"), "test_1");
    EXPECT_EQ(Ask(second, "SELECT current_database()"), "test_2");
    const std::string dir = server.url().substr(server.url().find("host=") + 5);
    socket = std::filesystem::path(dir);
    std::ifstream pidFile(socket.parent_path() / "data" / "postmaster.pid");
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);
    // PostgreSQL refuses root; a test run by root gets its server under an unprivileged user.
    struct stat owner {};
    ASSERT_EQ(stat(("/proc/" + std::to_string(pid)).c_str(), &owner), 0);
    EXPECT_NE(owner.st_uid, 0u);
  }
  // The stop waits for the server to remove its pid file, a moment before the process is gone (or left
  // for its new parent to reap).
  const auto gone = [pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string ignored, state;
    return !(stat >> ignored >> ignored >> state) || state == "Z";
  };
  for (int i = 0; i < 500 && !gone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(gone()) << "the server outlived its object";
  EXPECT_FALSE(std::filesystem::exists(socket));
}

}  // namespace
