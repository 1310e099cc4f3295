// For an operator who outgrows the embedded store: everything of a data folder (its database, push
// store and keys) copied into a PostgreSQL database that the services then share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cloud {

struct CopyReport {
  std::int64_t accounts = 0;
  std::int64_t identities = 0;
  std::int64_t records = 0;
  std::int64_t period_scores = 0;
  std::int64_t device_logins = 0;
  std::int64_t push_registrations = 0;
  std::int64_t push_messages = 0;
};

// Copies the folder `dataDir` into the database at `url` (migrating both first) in one transaction, so
// the copy is whole or nothing. The folder's signing and operator keys come along, so tokens and
// registrations issued before stay good. Refused (nullopt and `error`) when the folder holds no
// database or the target already holds identities, accounts or records: a copy never merges two
// services' players. The folder is only read; stop its service first, or saves it answers meanwhile are
// not copied.
std::optional<CopyReport> CopyFolderToPostgres(const std::filesystem::path& dataDir, const std::string& url,
                                               std::string& error);

}  // namespace cloud
