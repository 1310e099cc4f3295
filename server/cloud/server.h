// brevanta-cloud's HTTP server: identities, the five cloud functions and the stand-in social network,
// over one store in the data folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "cloud/clock.h"
#include "cloud/settings.h"

namespace cloud {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 5080;  // 0: a free port the system picks (see Server::port)
  // The embedded store's folder (database, keys, push store), unless `database` is given.
  std::filesystem::path data_dir;
  // A PostgreSQL URL (postgresql://...): the store that several service processes share, keys and push
  // messages included; the data folder is then not used.
  std::string database;
  // Connections one process holds to it at most; requests beyond them wait for one. PostgreSQL's own
  // bound (max_connections, 100 by default) must cover every process's.
  int database_connections = 32;
  // Workers, each serving one whole request at a time; connections are watched by a thread of their own.
  int threads = 64;
  Settings settings;
  // The wall clock of rankings and tokens; the system clock when null. Must outlive the server.
  const Clock* clock = nullptr;
};

class Server {
 public:
  // Creates the data folder when it does not exist and makes it and its files owner-only, reads or
  // generates the signing key, opens the store (refusing one emptied beside its key) and binds the
  // port. Nullptr and `error` on failure.
  static std::unique_ptr<Server> Create(const ServerOptions& options, std::string& error);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const;
  // Serves until Stop; call it once, from any thread.
  void Run();
  // Makes Run stop accepting and return once in-flight requests have been answered. Safe from any
  // thread, before or during Run.
  void Stop();

  struct Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cloud
