// The stand-in social network: accounts by name and password (created on first login), access tokens,
// the long-lived logins a device keeps between runs, the graph's first name, and generated profile
// pictures.
#include <algorithm>
#include <cctype>

#include "cloud/account_name.h"
#include "cloud/device_login.h"
#include "cloud/internal/context.h"
#include "cloud/password_hash.h"
#include "cloud/picture.h"
#include "cloud/random_id.h"

namespace cloud::internal {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxNameBytes = 64;
// A name as typed may carry white space that trimming removes.
constexpr std::size_t kMaxRequestNameBytes = 256;
constexpr std::size_t kMaxPasswordBytes = 128;
constexpr int kDefaultPictureSide = 50;

// A picture side from the request: a whole number from 1 to the largest side, or the default.
std::optional<int> Side(const httplib::Request& req, const char* name) {
  // Only an absent parameter gets the default; one that is present but empty or malformed yields
  // nullopt, which the routes turn into a 400.
  if (!req.has_param(name)) return kDefaultPictureSide;
  const std::string text = req.get_param_value(name);
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), ::isdigit))
    return std::nullopt;
  // At most four digits arrive here, so the value is 9999 or less and stoi cannot overflow.
  // Leading zeros count towards the four: "0050" gives 50, "00050" is refused.
  const int side = std::stoi(text);
  if (side < 1 || side > kMaxPictureSide) return std::nullopt;
  return side;
}

json AccessAnswer(Context& context, const std::string& userId) {
  const std::int64_t expires = context.clock.NowSeconds() + context.settings.social_token_ttl.count();
  return json{{"access_token", context.signer.Issue(TokenKind::SocialAccess, userId, expires)},
              {"user_id", userId}};
}

// The device login of a body {"device_login": text}, when it is one the service issued and has not
// revoked; otherwise refuses. A login that does not match is answered like an unknown one.
std::optional<std::pair<DeviceLoginText, DeviceLogin>> KnownDeviceLogin(Context& context,
                                                                        const httplib::Request& req,
                                                                        httplib::Response& res) {
  const std::optional<json> body = ParseObject(req.body, res, "the request");
  if (!body) return std::nullopt;
  const auto text = TextMember(*body, "device_login", 128);
  if (!HasExactly(*body, {"device_login"}) || !text) {
    Refuse(res, 400, "the request must be {\"device_login\": text}");
    return std::nullopt;
  }
  const std::optional<DeviceLoginText> parsed = ParseDeviceLogin(*text);
  std::optional<DeviceLogin> stored = parsed ? context.storage.DeviceLoginById(parsed->id) : std::nullopt;
  if (!stored || !SameDeviceSecretHash(stored->secret_hash, HashDeviceSecret(parsed->secret))) {
    Refuse(res, 401, "the saved login is not valid");
    return std::nullopt;
  }
  return std::make_pair(*parsed, std::move(*stored));
}

}  // namespace

std::optional<Account> LogInWithPassword(Context& context, const std::string& rawName,
                                         const std::string& password, httplib::Response& res) {
  const std::optional<std::string> name = NormalAccountName(rawName, kMaxNameBytes);
  if (!name) {
    Refuse(res, 400,
           "a name must be visible text of at most 64 bytes, without control or formatting characters");
    return std::nullopt;
  }
  std::optional<Account> account = context.storage.AccountByName(*name);
  bool created = false;
  if (!account) {
    // First use of the name creates the account; when another request created it meanwhile, that
    // account's password decides.
    const PasswordHash hash = HashPassword(password, context.settings.password_iterations);
    Account fresh{NewSocialUserId(), *name, hash.salt, hash.hash, hash.iterations};
    if (context.storage.CreateAccount(fresh)) {
      account = std::move(fresh);
      created = true;
    } else {
      account = context.storage.AccountByName(*name);
      if (!account) {
        Refuse(res, 409, "the account could not be created; try again");
        return std::nullopt;
      }
    }
  }
  // Guesses at one account slow down wherever they come from; the wait grows with each failure
  // instead of locking the account, so a guesser cannot shut its owner out for long.
  const Limits& limits = context.settings.limits;
  const LoginDelays delays{limits.login_free_failures, limits.login_max_delay_s};
  if (!created) {
    const LoginAttempt attempt =
        context.storage.BeginLogin(account->user_id, context.clock.NowSeconds(), delays);
    if (!attempt.allowed) {
      res.set_header("Retry-After", std::to_string(attempt.retry_after));
      Refuse(res, 429, "too many failed logins; try again in " + std::to_string(attempt.retry_after) + " s");
      return std::nullopt;
    }
  }
  if (!CheckPassword(password, PasswordHash{account->password_salt, account->password_hash,
                                            account->password_iterations})) {
    Refuse(res, 401, "wrong name or password");
    return std::nullopt;
  }
  if (!created) context.storage.ForgetLoginFailures(account->user_id);
  return account;
}

void InstallSocialRoutes(httplib::Server& server, Context& context) {
  server.Post("/social/login", [&context](const httplib::Request& req, httplib::Response& res) {
    if (!context.creators.Allow(req.remote_addr)) return Refuse(res, 429, "too many requests");
    const std::optional<json> body = ParseObject(req.body, res, "the request");
    if (!body) return;
    const auto rawName = TextMember(*body, "name", kMaxRequestNameBytes);
    const auto password = TextMember(*body, "password", kMaxPasswordBytes);
    if (!HasExactly(*body, {"name", "password"}) || !rawName || !password || rawName->empty() ||
        password->empty()) {
      return Refuse(res, 400, "the request must be {\"name\": text, \"password\": text}, neither empty");
    }
    const std::optional<Account> account = LogInWithPassword(context, *rawName, *password, res);
    if (!account) return;
    Reply(res, 200, AccessAnswer(context, account->user_id));
  });

  // Ends the access token it is sent with, whoever holds a copy of it. A body {"device_login": text}
  // ends the device's long-lived login in the same step, when it is one of the same account: a logout
  // leaves nothing behind that logs the player in again.
  server.Post("/social/logout", [&context](const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> deviceLogin;
    if (!req.body.empty()) {
      const std::optional<json> body = ParseObject(req.body, res, "the request");
      if (!body) return;
      deviceLogin = TextMember(*body, "device_login", 128);
      if (!(body->empty() || (HasExactly(*body, {"device_login"}) && deviceLogin)))
        return Refuse(res, 400, "the request must be empty, {} or {\"device_login\": text}");
    }
    const std::string token = BearerToken(req);
    if (token.empty()) return Refuse(res, 401, "an access token is required");
    const std::optional<TokenClaims> claims = VerifySocialToken(context, token);
    if (!claims) return Refuse(res, 401, "the access token is not valid");
    context.storage.RevokeToken(TokenDigest(token), claims->expires, context.clock.NowSeconds());
    if (!deviceLogin) return Reply(res, 200, json::object());
    const std::optional<DeviceLoginText> parsed = ParseDeviceLogin(*deviceLogin);
    const std::optional<DeviceLogin> stored =
        parsed ? context.storage.DeviceLoginById(parsed->id) : std::nullopt;
    const bool ours = stored && stored->user_id == claims->subject &&
                      SameDeviceSecretHash(stored->secret_hash, HashDeviceSecret(parsed->secret));
    if (ours) context.storage.RevokeDeviceLogin(parsed->id);
    Reply(res, 200, json{{"device_login_revoked", ours}});
  });

  // A long-lived login for the account of the bearer access token, which a device keeps so its player
  // is logged in again at the next start. The body is empty or {}.
  server.Post("/social/device-logins", [&context](const httplib::Request& req, httplib::Response& res) {
    if (!req.body.empty()) {
      const std::optional<json> body = ParseObject(req.body, res, "the request");
      if (!body) return;
      if (!body->empty()) return Refuse(res, 400, "the request must be empty or {}");
    }
    const std::optional<Account> account = AuthenticateSocial(context, req, res);
    if (!account) return;
    const DeviceLoginText login = NewDeviceLogin();
    context.storage.CreateDeviceLogin(login.id, account->user_id, HashDeviceSecret(login.secret),
                                      context.clock.NowSeconds());
    Reply(res, 201, json{{"device_login", login.text()}, {"user_id", account->user_id}});
  });

  // A new access token for the account a device login belongs to.
  server.Post("/social/device-logins/resume",
              [&context](const httplib::Request& req, httplib::Response& res) {
                if (!context.creators.Allow(req.remote_addr)) return Refuse(res, 429, "too many requests");
                const auto known = KnownDeviceLogin(context, req, res);
                if (!known) return;
                if (!context.storage.AccountById(known->second.user_id))
                  return Refuse(res, 401, "the saved login is not valid");
                Reply(res, 200, AccessAnswer(context, known->second.user_id));
              });

  // Revokes a device login: holding it is what entitles a device to end it, as it entitles it to use it.
  server.Post("/social/device-logins/revoke",
              [&context](const httplib::Request& req, httplib::Response& res) {
                if (!context.creators.Allow(req.remote_addr)) return Refuse(res, 429, "too many requests");
                const auto known = KnownDeviceLogin(context, req, res);
                if (!known) return;
                context.storage.RevokeDeviceLogin(known->first.id);
                Reply(res, 200, json{{"revoked", true}});
              });

  server.Get("/social/graph/me", [&context](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Account> account = AuthenticateSocial(context, req, res);
    if (!account) return;
    const std::string fields = req.has_param("fields") ? req.get_param_value("fields") : "id,name";
    json answer = json::object();
    std::size_t start = 0;
    while (start <= fields.size()) {
      const std::size_t comma = std::min(fields.find(',', start), fields.size());
      const std::string field = fields.substr(start, comma - start);
      if (field == "first_name") {
        answer["first_name"] = account->name.substr(0, account->name.find(' '));
      } else if (field == "name") {
        answer["name"] = account->name;
      } else if (field != "id") {
        return Refuse(res, 400, "unknown field");
      }
      start = comma + 1;
    }
    answer["id"] = account->user_id;
    Reply(res, 200, answer);
  });

  server.Get(R"(/social/graph/([^/]+)/picture)", [&context](const httplib::Request& req,
                                                            httplib::Response& res) {
    std::string id = req.matches[1];
    if (id == "me") {
      // The caller's own picture: the access token names the account.
      const std::optional<Account> account = AuthenticateSocial(context, req, res);
      if (!account) return;
      id = account->user_id;
    } else if (!IsUserId(id) || !context.storage.AccountById(id)) {
      return Refuse(res, 404, "unknown user");
    }
    const std::optional<int> width = Side(req, "width");
    const std::optional<int> height = Side(req, "height");
    if (!width || !height) return Refuse(res, 400, "width and height must be from 1 to 256");
    const std::string url = context.publicUrl + "/social/pictures/" + id +
                            ".png?width=" + std::to_string(*width) + "&height=" + std::to_string(*height);
    if (req.get_param_value("redirect") == "false") {
      return Reply(
          res, 200,
          json{{"data", {{"height", *height}, {"is_silhouette", false}, {"url", url}, {"width", *width}}}});
    }
    res.set_redirect(url);
  });

  server.Get(R"(/social/pictures/(\d{1,32})\.png)",
             [&context](const httplib::Request& req, httplib::Response& res) {
               const std::string id = req.matches[1];
               if (!context.storage.AccountById(id)) return Refuse(res, 404, "unknown user");
               const std::optional<int> width = Side(req, "width");
               const std::optional<int> height = Side(req, "height");
               if (!width || !height) return Refuse(res, 400, "width and height must be from 1 to 256");
               res.set_header("Cache-Control", "public, max-age=3600");
               res.set_content(RenderProfilePicture(id, *width, *height), "image/png");
             });
}

}  // namespace cloud::internal
