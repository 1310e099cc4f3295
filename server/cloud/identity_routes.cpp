// The stand-in for the identity pool: unauthenticated identities with signed, expiring tokens, and the
// binding of an identity to a social login that the service has verified itself.
#include "cloud/internal/context.h"
#include "cloud/random_id.h"
#include "cloud_api/functions.h"

namespace cloud::internal {

namespace {

// The provider key the game links its social login under.
constexpr std::string_view kSocialProvider = "graph.facebook.com";

nlohmann::json IdentityAnswer(Context& context, const std::string& identityId) {
  const std::int64_t expires = context.clock.NowSeconds() + context.settings.identity_token_ttl.count();
  return {{"identityId", identityId},
          {"token", context.signer.Issue(TokenKind::Identity, identityId, expires)}};
}

}  // namespace

void InstallIdentityRoutes(httplib::Server& server, Context& context) {
  server.Post(std::string(cloud_api::kIdentityRoute),
              [&context](const httplib::Request& req, httplib::Response& res) {
                if (!context.creators.Allow(req.remote_addr)) return Refuse(res, 429, "too many requests");
                const std::string identityId = NewIdentityId();
                context.storage.CreateIdentity(identityId, context.clock.NowSeconds());
                Reply(res, 200, IdentityAnswer(context, identityId));
              });

  server.Post(std::string(cloud_api::kIdentityLinkRoute), [&context](const httplib::Request& req,
                                                                     httplib::Response& res) {
    const std::optional<std::string> identityId = Authenticate(context, req, res);
    if (!identityId) return;
    const std::optional<nlohmann::json> body = ParseObject(req.body, res, "the request");
    if (!body) return;
    const auto logins = body->find("logins");
    if (!HasExactly(*body, {"logins"}) || !logins->is_object() || !HasExactly(*logins, {kSocialProvider})) {
      return Refuse(res, 400,
                    "the request must be {\"logins\": {\"graph.facebook.com\": \"<access token>\"}}");
    }
    const std::optional<std::string> accessToken = TextMember(*logins, kSocialProvider, 1024);
    if (!accessToken) return Refuse(res, 400, "the access token must be a text");
    // The login is believed only once the social network itself vouches for it.
    const std::optional<TokenClaims> social = VerifySocialToken(context, *accessToken);
    if (!social || !context.storage.AccountById(social->subject)) {
      return Refuse(res, 401, "the social login is not valid");
    }
    if (!context.storage.BindIdentity(*identityId, social->subject)) {
      return Refuse(res, 401, "the identity is unknown");
    }
    Reply(res, 200, IdentityAnswer(context, *identityId));
  });

  server.Post(std::string(cloud_api::kIdentityUnlinkRoute),
              [&context](const httplib::Request& req, httplib::Response& res) {
                const std::optional<std::string> identityId = Authenticate(context, req, res);
                if (!identityId) return;
                if (!context.storage.UnbindIdentity(*identityId))
                  return Refuse(res, 401, "the identity is unknown");
                Reply(res, 200, nlohmann::json{{"identityId", *identityId}});
              });
}

}  // namespace cloud::internal
