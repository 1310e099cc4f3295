/*
 * Stores one login between runs of the game as a small JSON file. Reading opens the file once and
 * makes its checks on that descriptor, so the file examined is the file read. Writing fills a
 * sibling file and renames it over the real one. Both report failure as words in a string, empty
 * when nothing went wrong, and share one format: an object with the members "server" and
 * "device_login" and no others.
 */
#include "platform/social_network/internal/kept_login.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

namespace engine::social::internal {

namespace {

// A kept login is a few hundred bytes; anything larger is not one.
constexpr off_t kMaxBytes = 4096;

// Reads errno as it stands, so it has to come straight after the failed call, before close() or
// another call can change it.
std::string Errno(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

KeptLoginRead ReadKeptLogin(const std::filesystem::path& file) {
  KeptLoginRead read;
  // O_NOFOLLOW: a link planted in the file's place is not followed to someone else's file.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A file that does not exist is the ordinary first start: neither a login nor a problem is
    // returned.
    if (errno != ENOENT) read.problem = Errno("it cannot be opened");
    return read;
  }
  struct stat info {};
  std::string text;
  if (::fstat(fd, &info) != 0) {
    read.problem = Errno("it cannot be examined");
  } else if (!S_ISREG(info.st_mode)) {
    read.problem = "it is not a regular file";
  } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    read.problem = "others may read it";
  } else if (info.st_uid != ::geteuid()) {
    read.problem = "it belongs to another user";
  } else if (info.st_size > kMaxBytes) {
    read.problem = "it is too large";
  } else {
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A read of 0 bytes before the size fstat gave means the file shrank in between.
        read.problem = n < 0 ? Errno("it cannot be read") : "it is shorter than it was";
        break;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  if (!read.problem.empty()) return read;

  // With exceptions off, text that is not JSON, an empty file included, parses to a discarded
  // value. That is no object, so both members come back missing.
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  const auto member = [&value](const char* name) -> std::optional<std::string> {
    if (!value.is_object()) return std::nullopt;
    const auto it = value.find(name);
    if (it == value.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
      return std::nullopt;
    return it->get<std::string>();
  };
  const auto server = member("server");
  const auto login = member("device_login");
  if (!server || !login || value.size() != 2) {
    read.problem = "it is damaged";
    return read;
  }
  read.login = KeptLogin{*server, *login};
  return read;
}

std::string WriteKeptLogin(const std::filesystem::path& file, const KeptLogin& login) {
  const std::string text = nlohmann::json{{"server", login.server}, {"device_login", login.login}}.dump();
  std::filesystem::path partial = file;
  partial += ".partial";
  ::unlink(partial.c_str());
  // Created for the owner only from the start, so the secret is never readable by others, not even
  // for a moment.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Errno("cannot create the file");
  std::string problem;
  // The umask can take bits away from the mode given to open(); this sets exactly 0600.
  if (::fchmod(fd, 0600) != 0) problem = Errno("cannot restrict the file");
  std::size_t done = 0;
  while (problem.empty() && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem = Errno("cannot write the file");
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Flushed before the rename, so that the final name is not given to data that has yet to reach
  // the disk.
  if (problem.empty() && ::fsync(fd) != 0) problem = Errno("cannot flush the file");
  ::close(fd);
  if (problem.empty() && ::rename(partial.c_str(), file.c_str()) != 0)
    problem = Errno("cannot replace the file");
  if (!problem.empty()) ::unlink(partial.c_str());
  return problem;
}

void DeleteKeptLogin(const std::filesystem::path& file) {
  std::error_code ignored;
  // The error_code overload does not throw on a file system error, and a file already gone is no
  // error.
  std::filesystem::remove(file, ignored);
}

}  // namespace engine::social::internal
