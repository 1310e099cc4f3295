/*
 * Turns command-line flags into push limits and carries out the one-shot `push` command. The flags
 * write straight into the settings and options structs the caller passes in, so nothing is parsed
 * here afterwards. The command checks its message first, then opens one of two stores, PostgreSQL
 * or SQLite, and hands it to the same `Send`. It only stores the message; no waiting copy is
 * contacted from here.
 */
#include "cloud/push_command.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "cloud/pg_push_store.h"
#include "cloud/pg_storage.h"
#include "cloud/push_text.h"
#include "cloud/sqlite_push_store.h"

namespace cloud {

// The callbacks and bound fields refer to `settings` itself, so it must outlive the parsing of
// `app`. The defaults shown in the help are read from it now, so set any other defaults before
// this call.
void AddPushOptions(CLI::App& app, PushSettings& settings) {
  // The field counts seconds while the flag counts days, hence the division for the help text: 30
  // days are 2592000 seconds, and 2592000 / 86400 shows 30.
  app.add_option_function<int>(
         "--push-registration-days",
         [&settings](int days) { settings.registration_idle = std::chrono::hours(24 * days); },
         "Days a push registration is kept when its copy of the game stops asking for messages")
      ->default_str(std::to_string(settings.registration_idle.count() / 86400))
      ->check(CLI::Range(1, 3650));
  app.add_option_function<int>(
         "--push-keep-hours", [&settings](int hours) { settings.message_keep = std::chrono::hours(hours); },
         "Hours a push message is kept for copies that have not received it")
      ->default_str(std::to_string(settings.message_keep.count() / 3600))
      ->check(CLI::Range(1, 24 * 365));
  app.add_option("--push-max-messages", settings.max_messages, "Most push messages kept")
      ->capture_default_str()
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{1'000'000}));
  app.add_option_function<int>(
         "--push-wait-s", [&settings](int seconds) { settings.wait = std::chrono::seconds(seconds); },
         "Longest a copy's request for push messages is held open")
      ->default_str(std::to_string(settings.wait.count()))
      ->check(CLI::Range(1, 300));
  // Zero is allowed: no request is then held open, and a copy with nothing to fetch is told to try
  // again later.
  app.add_option("--push-max-waiting", settings.max_waiting,
                 "Requests for push messages held open at once (at most half of --threads)")
      ->capture_default_str()
      ->check(CLI::Range(0, 4096));
  app.add_option("--push-max-waiting-per-address", settings.max_waiting_per_address,
                 "Requests for push messages held open at once from one address")
      ->capture_default_str()
      ->check(CLI::Range(1, 4096));
}

// The options are bound by reference, so `options` must live until the command line is parsed, and
// `options.data` must hold its default before this call.
CLI::App* AddPushCommand(CLI::App& app, PushCommandOptions& options) {
  CLI::App* command = app.add_subcommand("push",
                                         "Send a push message to every registered copy of the game (through "
                                         "the data folder's store), then exit");
  command->add_option("--from", options.from, "The sender's name, shown with the message")->required();
  command->add_option("--text", options.text, "The message")->required();
  command->add_option("--data", options.data, "Folder of the service's data")->capture_default_str();
  command->add_option("--database", options.database,
                      "The PostgreSQL URL the services share, instead of the data folder");
  return command;
}

namespace {

// Store failures arrive as exceptions and end here as a line on stderr and status 1, the same
// status as a store that would not open.
int Send(PushStore& store, const PushCommandOptions& options) {
  try {
    const std::int64_t id = store.Send(options.from, options.text, std::time(nullptr));
    std::printf("sent message %lld from %s\n", static_cast<long long>(id), options.from.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brevanta-cloud push: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int RunPushCommand(const PushCommandOptions& options) {
  const PushSettings limits;
  // Judged before a store is opened, so a refused message creates neither folder nor database. The
  // limits are the built-in defaults, 64 bytes of sender and 1024 of text.
  if (const std::optional<std::string> refusal = RefusePushMessage(options.from, options.text, limits)) {
    std::fprintf(stderr, "brevanta-cloud push: %s\n", refusal->c_str());
    return 2;
  }
  if (!options.database.empty()) {
    std::string error;
    // Opening the store migrates a new database, so a message can be the first thing in it.
    std::unique_ptr<PushStore> store;
    // The storage is a temporary: it is closed again at the end of this condition, before the push
    // store connects. If either open fails, `store` stays null and `error` says why.
    if (PgStorage::Open(options.database, PgOptions{.connections = 1, .boards = false}, error))
      store = PgPushStore::Open(options.database, error);
    if (!store) {
      std::fprintf(stderr, "brevanta-cloud push: the database: %s\n", error.c_str());
      return 1;
    }
    return Send(*store, options);
  }
  const std::filesystem::path data = options.data;
  std::error_code ec;
  if (!std::filesystem::exists(data, ec)) {
    std::filesystem::create_directories(data, ec);
    if (ec) {
      std::fprintf(stderr, "brevanta-cloud push: cannot create %s: %s\n", data.c_str(), ec.message().c_str());
      return 1;
    }
    // Only a folder made just now is narrowed to its owner; one that already existed keeps its
    // permissions.
    std::filesystem::permissions(data, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
  }
  std::string error;
  std::unique_ptr<SqlitePushStore> store = SqlitePushStore::Open(data / SqlitePushStore::kFileName, error);
  if (!store) {
    std::fprintf(stderr, "brevanta-cloud push: %s\n", error.c_str());
    return 1;
  }
  return Send(*store, options);
}

}  // namespace cloud
