/*
 * Makes and hashes random tokens, compares secrets, and keeps the operator key in a file under the
 * data folder. Loading opens the key file; if it does not exist, a fresh token is written to it
 * and the file is opened again. Found or just made, the file then passes the same checks of type,
 * permissions and content before its text is returned. Failures on this path come back as nullopt
 * with `error` set, while a lack of entropy throws.
 */
#include "cloud/push_token.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "cloud/base64url.h"

namespace cloud {

namespace {

constexpr const char* kOperatorKeyFile = "operator.key";
constexpr std::size_t kMinKeyChars = 32;
constexpr std::size_t kMaxKeyFileBytes = 4096;

// Reads up to the end of the file or the size limit. A chunk that would pass kMaxKeyFileBytes is
// dropped whole, so the text never exceeds it.
std::string ReadSmallFile(int fd) {
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() + static_cast<std::size_t>(n) > kMaxKeyFileBytes) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Creates the key file under a temporary name and links it into place, so a crash never leaves a
// short key and a key made meanwhile by another instance wins.
bool CreateKeyFile(const std::filesystem::path& dataDir, std::string& error) {
  const std::filesystem::path path = dataDir / kOperatorKeyFile;
  const std::filesystem::path temporary = dataDir / (std::string(kOperatorKeyFile) + ".new");
  ::unlink(temporary.c_str());
  // O_EXCL insists on a new file, which is why a leftover of the same name is unlinked first. Mode
  // 0600 is what LoadOrCreateOperatorKey later demands.
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    error = "cannot create " + temporary.string() + ": " + std::strerror(errno);
    return false;
  }
  const std::string line = NewPushToken() + "\n";
  const bool written =
      ::write(out, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(out) == 0;
  ::close(out);
  // link() fails with EEXIST instead of replacing a file, as rename() would; that counts as
  // success because a key is then in place.
  const bool linked = written && (::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
  ::unlink(temporary.c_str());
  if (!linked) error = "cannot write " + path.string();
  return linked;
}

}  // namespace

std::string NewPushToken() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("no entropy for a token");
  }
  return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string HashPushToken(std::string_view token) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest.data());
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

bool SameSecret(std::string_view given, std::string_view key) {
  // Digests of both have one length, so neither the comparison nor an early length check says how much
  // of the key a guess got right.
  const std::string a = HashPushToken(given);
  const std::string b = HashPushToken(key);
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string> LoadOrCreateOperatorKey(const std::filesystem::path& dataDir, std::string& error) {
  const std::filesystem::path path = dataDir / kOperatorKeyFile;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    if (!CreateKeyFile(dataDir, error)) return std::nullopt;
    // Read back from the file rather than handed over by CreateKeyFile, since the key in place may
    // be another instance's.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  // Asked of the open descriptor, so the file checked is the file read. Any group or other bit
  // refuses it: 0640 & 077 leaves 040, 0600 leaves 0.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 077) != 0) {
    ::close(fd);
    error = path.string() + " must be a file that only its owner can read (chmod 600)";
    return std::nullopt;
  }
  std::string key = ReadSmallFile(fd);
  ::close(fd);
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  // Line ends at the tail are already stripped, so a break found here means a second line.
  const bool printable = key.find_first_of(" \t\r\n") == std::string::npos;
  if (key.size() < kMinKeyChars || !printable) {
    error = path.string() + " must hold one line of at least " + std::to_string(kMinKeyChars) +
            " characters without spaces";
    return std::nullopt;
  }
  return key;
}

}  // namespace cloud
