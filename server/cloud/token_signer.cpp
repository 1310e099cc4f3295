/*
 * Makes and checks tokens of the form claims.signature, where both halves are base64url and the
 * signature is an HMAC-SHA256 under the signer's key. Nothing is stored per token, so a signer
 * with the same key can verify what another issued. Verify trusts the claims only after the
 * signature matches, and it does not look at revocation, for which TokenDigest supplies a lookup
 * value.
 */
#include "cloud/token_signer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include "cloud/base64url.h"

namespace cloud {

namespace {

// Verify applies this before any decoding or hashing. Issue does not check it, so subjects must
// stay short enough to fit.
constexpr std::size_t kMaxTokenBytes = 1024;

// These names are part of what is signed; changing one invalidates the tokens of that kind already
// issued.
std::string_view KindName(TokenKind kind) {
  return kind == TokenKind::Identity ? "identity" : "social";
}

std::string Mac(const SigningKey& key, TokenKind kind, std::string_view encodedClaims) {
  // The kind is signed but not written in the token, so an identity token presented as a social
  // one fails the comparison.
  std::string input(KindName(kind));
  input += '.';
  input += encodedClaims;
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &length);
  return std::string(reinterpret_cast<const char*>(mac), length);
}

}  // namespace

// Returns the 32 raw bytes of the SHA-256 over the whole token text, signature included.
std::string TokenDigest(std::string_view token) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string TokenSigner::Issue(TokenKind kind, std::string_view subject, std::int64_t expires) const {
  // A nonce, so two tokens issued to one subject in one second differ and a logout ends only its own.
  unsigned char nonce[12];
  RAND_bytes(nonce, sizeof nonce);
  const nlohmann::json claims = {
      {"sub", subject},
      {"exp", expires},
      {"jti", Base64UrlEncode(std::string(reinterpret_cast<const char*>(nonce), sizeof nonce))}};
  const std::string encoded = Base64UrlEncode(claims.dump());
  return encoded + "." + Base64UrlEncode(Mac(key_, kind, encoded));
}

std::optional<TokenClaims> TokenSigner::Verify(TokenKind kind, std::string_view token,
                                               std::int64_t now) const {
  if (token.size() > kMaxTokenBytes) return std::nullopt;
  const std::size_t dot = token.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view encoded = token.substr(0, dot);
  const std::optional<std::string> signature = Base64UrlDecode(token.substr(dot + 1));
  const std::string expected = Mac(key_, kind, encoded);
  // Constant time, so the comparison does not tell a forger how much of a guess was right.
  if (!signature || signature->size() != expected.size() ||
      CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
    // The sizes are compared first because CRYPTO_memcmp reads the full expected length from both
    // sides.
    return std::nullopt;
  }
  const std::optional<std::string> text = Base64UrlDecode(encoded);
  if (!text) return std::nullopt;
  // With exceptions off, malformed JSON gives a discarded value, which the object check below
  // rejects.
  const nlohmann::json claims = nlohmann::json::parse(*text, nullptr, false);
  if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string() ||
      !claims.contains("exp") || !claims["exp"].is_number_integer()) {
    return std::nullopt;
  }
  TokenClaims result{claims["sub"].get<std::string>(), claims["exp"].get<std::int64_t>()};
  // The expiry second itself is too late: a token expiring at 1000 passes at 999 and fails at
  // 1000.
  if (result.expires <= now) return std::nullopt;
  return result;
}

}  // namespace cloud
