/*
 * Runs a PostgreSQL server through the start and stop commands of a script and creates numbered
 * databases on it. The constructor sets the socket and URL only after a good start, and the other
 * methods go by them: NewDatabase refuses without a URL, and the destructor stops nothing without
 * a socket.
 */
#include "support/postgres_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "support/program.h"

namespace support {

namespace {

std::string DatabaseUrl(const std::string& socket, const std::string& name) {
  return "postgresql://brevanta@/" + name + "?host=" + socket;
}

}  // namespace

PostgresServer::PostgresServer() : folder_(std::make_unique<TempFolder>("brevanta-postgres")) {
  const std::string dir = (folder_->path() / "pg").string();
  const Finished start = Run({BREVANTA_TEST_POSTGRES, "start", dir});
  constexpr std::string_view kUrl = "url: ";
  if (start.status != 0 || !start.output.starts_with(kUrl)) {
    error_ = "packaging/test-postgres start failed (" + std::to_string(start.status) + "): " + start.log +
             start.output;
    return;
  }
  socket_ = dir + "/socket";
  url_ = DatabaseUrl(socket_, "brevanta");
}

PostgresServer::~PostgresServer() {
  // folder_ still exists here, since members are destroyed only after this body, so the script
  // finds its folder.
  if (!socket_.empty()) Run({BREVANTA_TEST_POSTGRES, "stop", (folder_->path() / "pg").string()});
}

std::string PostgresServer::NewDatabase() {
  if (!started()) {
    ADD_FAILURE() << "no PostgreSQL server: " << error_;
    return {};
  }
  // The name is this object's own counter, never outside text.
  const std::string name = "test_" + std::to_string(++databases_);
  // PQconnectdb returns an object even when connecting fails, so PQfinish runs on both paths. The
  // error text belongs to that object and is copied into failure before it is freed.
  PGconn* connection = PQconnectdb(url_.c_str());
  std::string failure;
  if (PQstatus(connection) != CONNECTION_OK) {
    failure = PQerrorMessage(connection);
  } else {
    PGresult* made = PQexec(connection, ("CREATE DATABASE " + name).c_str());
    if (PQresultStatus(made) != PGRES_COMMAND_OK) failure = PQresultErrorMessage(made);
    PQclear(made);
  }
  PQfinish(connection);
  if (!failure.empty()) {
    ADD_FAILURE() << "cannot create a database: " << failure;
    return {};
  }
  return DatabaseUrl(socket_, name);
}

PostgresServer& SharedPostgres() {
  static PostgresServer server;
  return server;
}

}  // namespace support
