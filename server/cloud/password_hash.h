// Stand-in account passwords, stored as salted PBKDF2-HMAC-SHA256 and compared in constant time.
#pragma once

#include <string>
#include <string_view>

namespace cloud {

struct PasswordHash {
  std::string salt;  // raw bytes
  std::string hash;  // raw bytes
  int iterations = 0;
};

PasswordHash HashPassword(std::string_view password, int iterations);
bool CheckPassword(std::string_view password, const PasswordHash& stored);

}  // namespace cloud
