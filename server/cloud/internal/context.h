// What every route handler shares: the settings, the store, the clock, the token signer and the limits.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cloud/clock.h"
#include "cloud/rate_limiter.h"
#include "cloud/settings.h"
#include "cloud/storage.h"
#include "cloud/token_signer.h"

namespace cloud::internal {

struct Context {
  Context(const Settings& s, Storage& st, const Clock& c, const SigningKey& key, std::string url)
      : settings(s),
        storage(st),
        clock(c),
        signer(key),
        callers(s.limits.requests_per_second, s.limits.request_burst),
        creators(s.limits.creations_per_second, s.limits.creation_burst),
        publicUrl(std::move(url)) {}

  const Settings& settings;
  Storage& storage;
  const Clock& clock;
  TokenSigner signer;
  RateLimiter callers;    // by identity
  RateLimiter creators;   // by remote address, for the routes that create identities and accounts
  std::string publicUrl;  // "http://HOST:PORT" as clients reach the service
};

inline void Reply(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

inline void Refuse(httplib::Response& res, int status, std::string_view message) {
  Reply(res, status, nlohmann::json{{"error", message}});
}

// The bearer token of the request, or empty.
inline std::string BearerToken(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kPrefix = "Bearer ";
  if (header.size() <= kPrefix.size() || header.compare(0, kPrefix.size(), kPrefix) != 0) return {};
  return header.substr(kPrefix.size());
}

// The caller's identity id from a valid identity token, after the caller's rate limit; otherwise the
// request has been refused and nullopt is returned.
inline std::optional<std::string> Authenticate(Context& context, const httplib::Request& req,
                                               httplib::Response& res) {
  const std::string token = BearerToken(req);
  if (token.empty()) {
    Refuse(res, 401, "an identity token is required");
    return std::nullopt;
  }
  const std::optional<TokenClaims> claims =
      context.signer.Verify(TokenKind::Identity, token, context.clock.NowSeconds());
  if (!claims) {
    Refuse(res, 401, "the identity token is not valid");
    return std::nullopt;
  }
  if (!context.callers.Allow(claims->subject)) {
    Refuse(res, 429, "too many requests");
    return std::nullopt;
  }
  return claims->subject;
}

// The claims of a social access token the network issued, that has not expired and was not ended by a
// logout.
inline std::optional<TokenClaims> VerifySocialToken(Context& context, std::string_view token) {
  std::optional<TokenClaims> claims =
      context.signer.Verify(TokenKind::SocialAccess, token, context.clock.NowSeconds());
  if (claims && context.storage.IsTokenRevoked(TokenDigest(token))) return std::nullopt;
  return claims;
}

inline bool IsUserId(std::string_view id) {
  return !id.empty() && id.size() <= 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stand-in account behind the request's access token (bearer, or the access_token parameter the graph
// also accepts); otherwise refuses.
inline std::optional<Account> AuthenticateSocial(Context& context, const httplib::Request& req,
                                                 httplib::Response& res) {
  std::string token = BearerToken(req);
  if (token.empty()) token = req.get_param_value("access_token");
  if (token.empty()) {
    Refuse(res, 401, "an access token is required");
    return std::nullopt;
  }
  const std::optional<TokenClaims> claims = VerifySocialToken(context, token);
  std::optional<Account> account = claims ? context.storage.AccountById(claims->subject) : std::nullopt;
  if (!account) {
    Refuse(res, 401, "the access token is not valid");
    return std::nullopt;
  }
  if (!context.callers.Allow("social:" + account->user_id)) {
    Refuse(res, 429, "too many requests");
    return std::nullopt;
  }
  return account;
}

// Parses a request body that must be one JSON object; otherwise refuses with 400.
inline std::optional<nlohmann::json> ParseObject(std::string_view text, httplib::Response& res,
                                                 std::string_view what) {
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    Refuse(res, 400, std::string(what) + " is not a JSON object");
    return std::nullopt;
  }
  return value;
}

// Strict member access: a member of exactly this type, within its limits.
inline bool HasExactly(const nlohmann::json& object, std::initializer_list<std::string_view> names) {
  if (object.size() != names.size()) return false;
  for (const std::string_view name : names) {
    if (!object.contains(name)) return false;
  }
  return true;
}

inline std::optional<std::string> TextMember(const nlohmann::json& object, std::string_view name,
                                             std::size_t maxBytes) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  if (text.size() > maxBytes) return std::nullopt;
  return text;
}

inline std::optional<std::int32_t> IntMember(const nlohmann::json& object, std::string_view name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
    return static_cast<std::int32_t>(value);
  }
  const auto value = it->get<std::int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// The stand-in account of a name and password, created on the first use of the name; otherwise the
// request has been refused (a bad name, a wrong password, too many failures) and nullopt is returned.
// The caller has limited the address's rate.
std::optional<Account> LogInWithPassword(Context& context, const std::string& rawName,
                                         const std::string& password, httplib::Response& res);

void InstallIdentityRoutes(httplib::Server& server, Context& context);
void InstallFunctionRoutes(httplib::Server& server, Context& context);
void InstallSocialRoutes(httplib::Server& server, Context& context);
void InstallInvitationRoutes(httplib::Server& server, Context& context);

}  // namespace cloud::internal
