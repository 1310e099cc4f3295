#pragma once

// Opening and vetting the database behind the profile store, and moving a bad file out of the way.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/prefs/internal/sqlite_handle.h"

namespace engine {
class Logger;
}

namespace engine::prefs_internal {

enum class OpenProblem {
  kNone,
  kDamaged,      // the file is there but is not a usable store: move it aside and start afresh
  kUnavailable,  // nothing wrong with the file that a fresh one would fix (locked, no space, no access)
};

struct OpenAttempt {
  Connection db;  // set exactly when problem == kNone
  OpenProblem problem = OpenProblem::kNone;
  std::string reason;
};

inline constexpr int kSchemaVersion = 1;
inline constexpr int kKindInt = 1;
inline constexpr int kKindText = 2;

// Opens `file` (or a private in-memory database when `file` is empty), checks its integrity and
// layout, creates the layout in an empty database and applies the durability settings.
OpenAttempt OpenStoreConnection(const std::filesystem::path& file, Logger& log);

// Renames `file` to `<file>.corrupt-<UTC timestamp>` together with its WAL and shared-memory files.
// A leftover WAL must never stay beside the fresh database: SQLite would replay the old pages into it.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string* error);

}  // namespace engine::prefs_internal
