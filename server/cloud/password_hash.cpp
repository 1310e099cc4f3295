/*
 * Derives a 32-byte hash from a password and a random salt, and checks a later attempt by deriving
 * again with the salt and round count stored in the record, so records made with different round
 * counts can stand side by side.
 */
#include "cloud/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace cloud {

namespace {

std::string Derive(std::string_view password, const std::string& salt, int iterations) {
  std::string out(32, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1) {
    throw std::runtime_error("password hashing failed");
  }
  return out;
}

}  // namespace

PasswordHash HashPassword(std::string_view password, int iterations) {
  PasswordHash result;
  result.salt.resize(16);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(result.salt.data()),
                 static_cast<int>(result.salt.size())) != 1) {
    // Without random bytes no hash is made at all, so a record never carries a predictable salt.
    throw std::runtime_error("no entropy for a salt");
  }
  result.iterations = iterations;
  result.hash = Derive(password, result.salt, iterations);
  return result;
}

bool CheckPassword(std::string_view password, const PasswordHash& stored) {
  // A default-constructed record has 0 iterations and an empty hash, and matches no password.
  if (stored.iterations <= 0 || stored.hash.empty()) return false;
  const std::string derived = Derive(password, stored.salt, stored.iterations);
  // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
  // sides.
  return derived.size() == stored.hash.size() &&
         CRYPTO_memcmp(derived.data(), stored.hash.data(), derived.size()) == 0;
}

}  // namespace cloud
