#pragma once
// A PostgreSQL server of the test's own, in a temporary folder, reached through a Unix socket inside it
// (no TCP port to race for), stopped with the object. It is packaging/test-postgres, the same script
// that runs the services' database on one machine; as root it runs the server as an unprivileged user.
//
//   support::PostgresServer& server = support::SharedPostgres();   // one per test process
//   ASSERT_TRUE(server.started()) << server.error();
//   const std::string url = server.NewDatabase();                  // an empty database of its own
//   support::CloudProgram cloud(folder.path() / "data", {"--database", url});

#include <memory>
#include <string>

#include "support/temp_folder.h"

namespace support {

class PostgresServer {
 public:
  PostgresServer();
  // Stops the server it started, and only that one.
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  bool started() const { return !url_.empty(); }
  // What went wrong when it did not start.
  const std::string& error() const { return error_; }
  // The server's own "brevanta" database.
  const std::string& url() const { return url_; }
  // A new empty database on the server (the tests of one process each get their own); its URL, or empty
  // (and a test failure) when it cannot be made.
  std::string NewDatabase();

 private:
  std::unique_ptr<TempFolder> folder_;
  std::string socket_;
  std::string url_;
  std::string error_;
  int databases_ = 0;
};

// The server of this test process, started on first use and stopped at its end.
PostgresServer& SharedPostgres();

}  // namespace support
