/*
 * Starts the service inside the test process, speaks to it over loopback HTTP, and reads what it
 * stores straight from its files or its PostgreSQL database. CloudInProcess runs the server on a
 * thread of its own for as long as the object lives. A CloudClient keeps only a port; NewPlayer
 * collects the tokens and ids that the later calls pass back in a Player. Save, List and Details
 * all go through Invoke, which wraps their arguments in the envelope and posts them to a function
 * route. Throughout the helpers an empty database string selects the data folder.
 */
#include "cloud_test_client.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cloud_api/functions.h"
#include "support/postgres_server.h"
#include "support/program.h"

namespace cloud::test {

namespace fs = std::filesystem;

// GoogleTest accepts only letters, digits and underscores in a parameterized test's name, so these
// texts must stay free of spaces and punctuation.
std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::Sqlite ? "Sqlite" : "Postgres";
}

// The empty string for SQLite is what DatabaseArgs, StoredSecret and SendPushByCommand test for.
// The check is an EXPECT because GoogleTest's ASSERT macros can't be used in a function that
// returns a value.
std::string DatabaseFor(Store store) {
  if (store == Store::Sqlite) return {};
  support::PostgresServer& server = support::SharedPostgres();
  EXPECT_TRUE(server.started()) << server.error();
  return server.NewDatabase();
}

std::vector<std::string> DatabaseArgs(const std::string& database, std::vector<std::string> more) {
  // The flag and its value go in front of the caller's: {"--push-wait-s", "10"} becomes
  // {"--database", database, "--push-wait-s", "10"}.
  if (!database.empty()) more.insert(more.begin(), {"--database", database});
  return more;
}

std::string StoredSecret(const fs::path& dataDir, const std::string& database, const std::string& file,
                         const std::string& name) {
  if (database.empty()) {
    // The file is returned byte for byte, a trailing newline included; OperatorKey cuts that off
    // itself. A file that can't be opened reads as an empty string.
    std::ifstream in(dataDir / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::vector<std::string> values =
      QueryColumn(database, "SELECT value FROM secrets WHERE name = $1", {name});
  EXPECT_EQ(values.size(), 1u) << "no secret " << name << " in the database";
  return values.empty() ? std::string() : values[0];
}

std::vector<std::string> QueryColumn(const std::string& database, const std::string& sql,
                                     const std::vector<std::string>& params) {
  // libpq hands back a connection object even when connecting failed. It carries the error message
  // and still has to be released, so PQfinish runs on both paths.
  PGconn* connection = PQconnectdb(database.c_str());
  std::vector<std::string> values;
  EXPECT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
  if (PQstatus(connection) == CONNECTION_OK) {
    std::vector<const char*> bound;
    // These pointers reach into the strings of params, which outlive the query, so nothing is
    // copied.
    for (const std::string& p : params) bound.push_back(p.c_str());
    // The null arrays leave the parameter types to the server and send the values as text. The
    // final 1 asks for binary results, so a secret's bytes arrive unescaped.
    PGresult* r = PQexecParams(connection, sql.c_str(), static_cast<int>(params.size()), nullptr,
                               bound.data(), nullptr, nullptr, 1);
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
    // The explicit length keeps zero bytes inside a value. An SQL NULL comes out as an empty
    // string, and a failed query yields no values.
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i)
      values.emplace_back(PQgetvalue(r, i, 0), static_cast<std::size_t>(PQgetlength(r, i, 0)));
    PQclear(r);
  }
  PQfinish(connection);
  return values;
}

// The server is given a pointer to clock_, which is declared before server_ in the class and
// therefore outlives it. Keep that order.
CloudInProcess::CloudInProcess(const fs::path& dataDir, std::int64_t startSeconds, Settings settings,
                               const std::string& database)
    : clock_(startSeconds) {
  ServerOptions options;
  // Port 0 lets the system choose a free port, so services can run side by side; port() tells
  // which one it was.
  options.port = 0;
  options.data_dir = dataDir;
  options.database = database;
  options.threads = 8;
  // Set after the caller's settings arrive, so it replaces whatever count a test passed in.
  settings.password_iterations = 1000;
  options.settings = settings;
  options.clock = &clock_;
  std::string error;
  server_ = Server::Create(options, error);
  // Throwing here is still possible without a join, because the serving thread has not been
  // started.
  if (!server_) throw std::runtime_error(error);
  serving_ = std::thread([this] { server_->Run(); });
  // Run() binds nothing new; it starts accepting at once, but give it a moment to enter its loop.
  httplib::Client probe("127.0.0.1", server_->port());
  // Any HTTP answer ends the wait, an error status included, since only a failed exchange makes
  // the result false. After 100 tries with 10 ms pauses the constructor returns anyway.
  for (int i = 0; i < 100 && !probe.Get("/"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Stop comes first so that Run can return; join would otherwise wait forever. Destroying the
// thread unjoined would end the process.
CloudInProcess::~CloudInProcess() {
  server_->Stop();
  serving_.join();
}

namespace {

// A failed exchange becomes status 0 with an empty body, so callers compare one number and need no
// separate error path.
Reply ToReply(const httplib::Result& result) {
  if (!result) return {};
  return Reply{result->status, result->body};
}

httplib::Headers Auth(const std::string& bearer) {
  if (bearer.empty()) return {};
  return {{"Authorization", "Bearer " + bearer}};
}

}  // namespace

Reply CloudClient::Post(const std::string& path, const std::string& body, const std::string& bearer,
                        const std::string& contentType) const {
  // Each call opens its own HTTP client and changes no member, which lets several threads share
  // one CloudClient.
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(std::chrono::seconds(30));
  return ToReply(client.Post(path, Auth(bearer), body, contentType));
}

Reply CloudClient::Get(const std::string& path, const std::string& bearer) const {
  httplib::Client client("127.0.0.1", port_);
  // This has to exceed the longest time the service holds a request open: the shared database test
  // has copies waiting with --push-wait-s 10.
  client.set_read_timeout(std::chrono::seconds(30));
  return ToReply(client.Get(path, Auth(bearer)));
}

Reply CloudClient::Delete(const std::string& path, const std::string& bearer) const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(std::chrono::seconds(30));
  return ToReply(client.Delete(path, Auth(bearer)));
}

// Creates the identity, logs in, then links the two, as the link needs results of both earlier
// steps. When a step fails the test is marked failed and the player comes back with the remaining
// fields empty.
Player CloudClient::NewPlayer(const std::string& name, const std::string& password) {
  Player player;
  player.name = name;
  const nlohmann::json identity = Post("/identity", "{}").Json();
  EXPECT_TRUE(identity.is_object() && identity.contains("token")) << identity;
  if (!identity.is_object() || !identity.contains("token")) return player;
  player.identityId = identity["identityId"];
  const nlohmann::json login =
      Post("/social/login", nlohmann::json{{"name", name}, {"password", password}}.dump()).Json();
  EXPECT_TRUE(login.is_object() && login.contains("access_token")) << login;
  if (!login.is_object() || !login.contains("access_token")) return player;
  player.accessToken = login["access_token"];
  player.userId = login["user_id"];
  // The first identity token only authorizes this request. The player keeps the token from the
  // link's answer instead.
  const nlohmann::json link =
      Post("/identity/link", nlohmann::json{{"logins", {{"graph.facebook.com", player.accessToken}}}}.dump(),
           identity["token"].get<std::string>())
          .Json();
  EXPECT_TRUE(link.is_object() && link.contains("token")) << link;
  if (link.is_object() && link.contains("token")) player.token = link["token"];
  return player;
}

std::string CloudClient::Envelope(const nlohmann::ordered_json& inner) {
  // The inner JSON travels as a string, so {"min":0} is sent as {"body":"{\"min\":0}"}. Dumping it
  // before it enters the plain json object preserves its member order.
  return nlohmann::json{{"body", inner.dump()}}.dump();
}

Reply CloudClient::Invoke(const std::string& bearer, const std::string& function,
                          const nlohmann::ordered_json& inner) const {
  return Post(std::string(cloud_api::kFunctionsRoute) + function, Envelope(inner), bearer);
}

// The members stand in the order that the seed test expects of a stored record. Only name, id and
// points vary.
nlohmann::ordered_json CloudClient::Record(const Player& player, std::int32_t points) {
  return {{"name", player.name}, {"id", player.userId}, {"points", points},
          {"avatar", -1},        {"coins", 5000},       {"level", 1},
          {"rank", 0},           {"gems", 10},          {"timestamp", "636913312439118356"},
          {"striker", 0},        {"strikers", "0:1"},   {"freeze", 20}};
}

// The score is the player's new total and delta the gain reported with it; the two are sent as
// given, so a test can make them disagree. The record is dumped to text first, as "data" is a
// string.
Reply CloudClient::Save(const Player& player, std::int32_t score, std::int32_t delta) const {
  return Invoke(player.token, std::string(cloud_api::kSaveScore),
                {{"key", "brevanta"},
                 {"userId", player.userId},
                 {"score", score},
                 {"scoreDelta", delta},
                 {"data", Record(player, score).dump()}});
}

std::string FunctionOf(const std::string& period) {
  if (period == "alltime") return std::string(cloud_api::kFetchAllTimeScores);
  if (period == "monthly") return std::string(cloud_api::kFetchMonthlyScores);
  // Any other text, a misspelt period included, selects the weekly function.
  return std::string(cloud_api::kFetchWeeklyScores);
}

nlohmann::json CloudClient::List(const Player& requester, const std::string& period,
                                 const std::string& userId) const {
  const Reply reply = Invoke(requester.token, FunctionOf(period),
                             {{"key", "brevanta"}, {"min", 0}, {"max", 100}, {"userId", userId}});
  // A wrong status fails the test but the body is still parsed and returned, so callers must be
  // ready for something other than a listing.
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.Json();
}

std::vector<std::string> CloudClient::Rows(const Player& requester, const std::string& period) const {
  std::vector<std::string> rows;
  const nlohmann::json listing = List(requester, period, requester.userId);
  if (!listing.is_object()) return rows;
  for (const auto& score : listing["scores"]) {
    const nlohmann::json record = nlohmann::json::parse(score["data"].get<std::string>());
    // A first place with 20 points reads "Cy:20:1".
    rows.push_back(record["name"].get<std::string>() + ":" + std::to_string(score["score"].get<int>()) + ":" +
                   std::to_string(score["rank"].get<int>()));
  }
  return rows;
}

Reply CloudClient::Details(const Player& player, const std::string& userId) const {
  return Invoke(player.token, std::string(cloud_api::kGetUserDetails),
                {{"key", "brevanta"}, {"min", 0}, {"max", 0}, {"userId", userId}});
}

std::string OperatorKey(const std::filesystem::path& data, const std::string& database) {
  std::string key = StoredSecret(data, database, "operator.key", "operator_key");
  // Only the first line counts as the key; a value without a newline is kept whole.
  if (const std::size_t end = key.find('\n'); end != std::string::npos) key.resize(end);
  return key;
}

int SendPushByCommand(const std::filesystem::path& data, const std::string& from, const std::string& text,
                      const std::string& database) {
  std::vector<std::string> argv = {support::CloudProgramPath(), "push", "--from", from, "--text", text};
  // Just one of the two places is named on the command line: when a database is given, the data
  // folder is ignored.
  if (database.empty()) {
    argv.insert(argv.end(), {"--data", data.string()});
  } else {
    argv.insert(argv.end(), {"--database", database});
  }
  return support::Run(argv).status;
}

}  // namespace cloud::test
