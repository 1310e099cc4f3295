// Generated players for a fresh look at the leaderboards: stand-in accounts with names and pictures,
// records in the game's own record form, and a history of XP gains spread over the weeks and months
// before a moment, written through the store as the saves of real players would be.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cloud/sqlite_storage.h"

namespace cloud {

struct SeedOptions {
  std::int64_t players = 100;
  // The same seed always generates the same players (ids, names, histories).
  std::uint64_t seed = 1;
  // Seconds since 1970 UTC: the history ends here, so the current month and ISO week hold its latest
  // gains and earlier periods the rest.
  std::int64_t now = 0;
  // How far back the gains reach.
  std::int64_t history_days = 75;
};

struct SeedReport {
  std::int64_t players = 0;
  std::int64_t saves = 0;
};

// Writes the players, a few thousand to a transaction. A second run with the same seed is refused
// (nullopt and `error`) before anything is written, so no player's gains are ever counted twice;
// another seed adds other players. A store failure throws std::runtime_error.
std::optional<SeedReport> SeedPlayers(SqliteStorage& storage, const SeedOptions& options, std::string& error);

// Makes the accounts of each pair "NAME,NAME" friends of each other, so a fresh backend has someone to
// invite. The accounts must exist (a name's first login creates it); when one does not, or a pair is not
// two names, nothing is written and `error` says which. False then.
bool MakeFriends(Storage& storage, const std::vector<std::string>& pairs, std::int64_t now,
                 std::string& error);

}  // namespace cloud
