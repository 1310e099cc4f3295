/*
 * Returns the key stored in the data folder, first creating the file when there is none. Both
 * cases run through the same opening, checks and read at the end, so a new key is returned as read
 * back from disk, not as generated. An instance that loses the race to create the file therefore
 * returns the winner's key. Each failure fills `error` and yields nullopt.
 */
#include "cloud/signing_key.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cloud {

namespace {

constexpr const char* kKeyFile = "signing.key";

// A write may take fewer bytes than asked: if 20 of 32 go out, the next round sends the other 12.
// A result of 0 counts as failure, so the loop cannot spin.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<SigningKey> LoadOrCreateSigningKey(const std::filesystem::path& dataDir, std::string& error) {
  const std::filesystem::path path = dataDir / kKeyFile;
  SigningKey key{};
  // Only a missing file leads to a new key. Any other failure, such as a symbolic link refused by
  // O_NOFOLLOW, is reported below, since replacing the key would invalidate the tokens signed with
  // it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
      error = "no entropy for a signing key";
      return std::nullopt;
    }
    // Written under a temporary name and renamed, so a crash never leaves a short key behind; O_EXCL
    // with 0600 keeps the key from ever being readable by others, whatever the umask.
    const std::filesystem::path temporary = dataDir / (std::string(kKeyFile) + ".new");
    ::unlink(temporary.c_str());
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
      error = "cannot create " + temporary.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    const bool written = WriteAll(out, key.data(), key.size()) && ::fsync(out) == 0;
    ::close(out);
    // link() fails when another instance created the key meanwhile; that key then wins.
    if (!written || (::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST)) {
      ::unlink(temporary.c_str());
      error = "cannot write " + path.string();
      return std::nullopt;
    }
    ::unlink(temporary.c_str());
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  // Checked on the open descriptor, so the result holds for the very file read below. The mask
  // covers group and others: 0600 passes, 0640 leaves 040 and is refused.
  if (::fstat(fd, &info) != 0 || (info.st_mode & 077) != 0 ||
      info.st_size != static_cast<off_t>(key.size())) {
    ::close(fd);
    error = path.string() + " must be a " + std::to_string(key.size()) +
            "-byte file that only its owner can read (chmod 600)";
    return std::nullopt;
  }
  std::size_t got = 0;
  while (got < key.size()) {
    const ssize_t n = ::read(fd, key.data() + got, key.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != key.size()) {
    error = "cannot read " + path.string();
    return std::nullopt;
  }
  return key;
}

}  // namespace cloud
