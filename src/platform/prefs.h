#pragma once

// The profile store: the player's persistent values, 32-bit integers and texts by key.
//
// Every change is its own committed SQLite transaction (WAL journal, synchronous=FULL), so a value is
// on disk before the setter returns and survives the process being killed or the machine losing power
// right afterwards. Reads always have an answer: a missing key, a key stored with the other type or a
// store that cannot be read gives the caller's fallback. Nothing here throws or crashes on a bad file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Logger;

class Prefs {
 public:
  using Value = std::variant<int32_t, std::string>;

  // Opens (or creates, with its parent folders) the store in `file`. A file that is not a database,
  // fails its integrity check or has a foreign layout is renamed to `<file>.corrupt-<UTC timestamp>`,
  // logged in one line, and a fresh store takes its place. When no file can be used at all (no
  // permission, disk full, locked by another program) the store lives in memory for this session,
  // again with a log line. Never returns null. Without a logger, one writing to stderr is made.
  static std::unique_ptr<Prefs> Open(const std::filesystem::path& file,
                                     std::shared_ptr<Logger> log = nullptr);

  // A private in-memory database with the same behaviour, for tests and as the last fallback.
  static std::unique_ptr<Prefs> OpenInMemory(std::shared_ptr<Logger> log = nullptr);

  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  void SetInt(std::string_view key, int32_t value);
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  void SetString(std::string_view key, std::string_view value);

  // The stored value whatever its type; empty when the key is absent.
  std::optional<Value> Get(std::string_view key) const;
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // False when the store lives in memory (OpenInMemory, or the fallback when no file could be used).
  bool IsPersistent() const;
  // The file the store lives in; empty while it lives in memory. Other per-player files (the analytics
  // log) are kept beside it.
  std::optional<std::filesystem::path> File() const;
  // True while changes that failed to reach the disk (disk full, I/O error) are held in memory. They
  // still read back as set, and every later change retries writing them in its transaction.
  bool HasUnsavedChanges() const;

 private:
  struct Impl;
  explicit Prefs(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
