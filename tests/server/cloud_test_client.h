// Test helpers for brevanta-cloud: the service as a separate program or inside the test (on a clock the
// test moves), and a client that speaks to it as the game and the stand-in's users do.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cloud/clock.h"
#include "cloud/server.h"
#include "support/program.h"
#include "support/temp_folder.h"

namespace cloud::test {

// A fresh folder for a service's data, and brevanta-cloud as its own process on a free loopback port,
// stopped (SIGTERM) with the object: the test rig's own.
using TempDir = support::TempFolder;
using CloudProcess = support::CloudProgram;

// The stores a service runs on; the route tests run against each.
enum class Store { Sqlite, Postgres };
std::string StoreName(const ::testing::TestParamInfo<Store>& info);
inline void PrintTo(Store store, std::ostream* out) {
  *out << (store == Store::Sqlite ? "SQLite" : "PostgreSQL");
}
#define BREVANTA_EACH_STORE ::testing::Values(::cloud::test::Store::Sqlite, ::cloud::test::Store::Postgres)

// Where a service of a test keeps its data on `store`: empty for the data folder's database, or a fresh
// database of the test process's own PostgreSQL server.
std::string DatabaseFor(Store store);
// The flags that put brevanta-cloud on `database` (none for the data folder).
std::vector<std::string> DatabaseArgs(const std::string& database, std::vector<std::string> more = {});
// The first column of each row that `sql` answers on `database` with `params` bound, in PostgreSQL's
// binary form (bytes as they are).
std::vector<std::string> QueryColumn(const std::string& database, const std::string& sql,
                                     const std::vector<std::string>& params = {});
// A secret the service keeps: its file in the data folder, or its row in the database.
std::string StoredSecret(const std::filesystem::path& dataDir, const std::string& database,
                         const std::string& file, const std::string& name);

// The service inside the test process, on a manual clock, over a real loopback port.
class CloudInProcess {
 public:
  CloudInProcess(const std::filesystem::path& dataDir, std::int64_t startSeconds, Settings settings = {},
                 const std::string& database = {});
  ~CloudInProcess();
  int port() const { return server_->port(); }
  ManualClock& clock() { return clock_; }

 private:
  ManualClock clock_;
  std::unique_ptr<Server> server_;
  std::thread serving_;
};

struct Reply {
  int status = 0;  // 0: no answer at all
  std::string body;
  nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
};

struct Player {
  std::string identityId;
  std::string token;  // identity token, linked to the social login
  std::string accessToken;
  std::string userId;
  std::string name;
};

class CloudClient {
 public:
  explicit CloudClient(int port) : port_(port) {}

  Reply Post(const std::string& path, const std::string& body, const std::string& bearer = "",
             const std::string& contentType = "application/json") const;
  Reply Get(const std::string& path, const std::string& bearer = "") const;
  Reply Delete(const std::string& path, const std::string& bearer = "") const;

  // A new identity, logged-in stand-in account and the link between them.
  Player NewPlayer(const std::string& name, const std::string& password = "secret");

  // The envelope the game sends: {"body": "<inner JSON>"}.
  static std::string Envelope(const nlohmann::ordered_json& inner);
  Reply Invoke(const std::string& bearer, const std::string& function,
               const nlohmann::ordered_json& inner) const;

  static nlohmann::ordered_json Record(const Player& player, std::int32_t points);
  Reply Save(const Player& player, std::int32_t score, std::int32_t delta) const;
  // A listing ("alltime", "monthly" or "weekly") as the requester sees it.
  nlohmann::json List(const Player& requester, const std::string& period, const std::string& userId) const;
  // The listing's rows as "name:score:rank" texts, best first.
  std::vector<std::string> Rows(const Player& requester, const std::string& period) const;
  Reply Details(const Player& player, const std::string& userId) const;

 private:
  int port_;
};

std::string FunctionOf(const std::string& period);

// The operator key a service keeps in its data folder (or in `database`, when given), read as the
// operator's tools read it.
std::string OperatorKey(const std::filesystem::path& data, const std::string& database = {});
// `brevanta-cloud push --from FROM --text TEXT --data DATA` (or `--database DATABASE`), the operator's
// command; its exit status.
int SendPushByCommand(const std::filesystem::path& data, const std::string& from, const std::string& text,
                      const std::string& database = {});

}  // namespace cloud::test
