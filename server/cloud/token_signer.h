// Signed, expiring tokens: the identity tokens the clients send as bearer, and the stand-in social
// network's access tokens. A token is base64url(claims) "." base64url(HMAC-SHA256(key, kind "." claims)):
// the kind is inside the signature, so a token of one kind never passes as the other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/signing_key.h"

namespace cloud {

enum class TokenKind { Identity, SocialAccess };

struct TokenClaims {
  std::string subject;       // the identity id, or the social user id
  std::int64_t expires = 0;  // unix seconds
};

// SHA-256 of a token: how a revoked token is remembered without keeping the token itself.
std::string TokenDigest(std::string_view token);

class TokenSigner {
 public:
  explicit TokenSigner(const SigningKey& key) : key_(key) {}

  std::string Issue(TokenKind kind, std::string_view subject, std::int64_t expires) const;
  // The claims of a well-formed token with a valid signature of this kind that has not expired at `now`.
  std::optional<TokenClaims> Verify(TokenKind kind, std::string_view token, std::int64_t now) const;

 private:
  SigningKey key_;
};

}  // namespace cloud
