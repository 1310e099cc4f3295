#pragma once
// The long-lived login a device keeps between runs, in a file of its own: readable and writable by the
// owner only, written whole or not at all, and never read back for a service other than the one that
// issued it. The text is a secret: nothing here logs it.

#include <filesystem>
#include <optional>
#include <string>

namespace engine::social::internal {

struct KeptLogin {
  std::string server;  // the network's origin that issued it
  std::string login;   // the long-lived login text
};

struct KeptLoginRead {
  std::optional<KeptLogin> login;
  // Why a file that exists could not be used (unreadable, open to others, damaged); empty otherwise.
  std::string problem;
};

// No file is no login and no problem.
KeptLoginRead ReadKeptLogin(const std::filesystem::path& file);
// Empty on success, otherwise why it could not be written.
std::string WriteKeptLogin(const std::filesystem::path& file, const KeptLogin& login);
void DeleteKeptLogin(const std::filesystem::path& file);

}  // namespace engine::social::internal
