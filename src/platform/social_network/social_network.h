#pragma once
// The device's social-network client and the one place that knows who is logged in.
//
// A login is a name and a password (a new name creates its account), typed into the network's own login
// form (LogInWithReadPermissions) or given by a script (LogIn); the network answers with the user id and
// an access token, which this client keeps in memory. When a file is named for it (KeepLoginsIn), the
// client also asks the network for a long-lived login and keeps that in the file, so the next run is
// logged in again at Init without any form; a logout revokes it and deletes the file. Tokens and the
// long-lived login are secrets and never reach the log. Graph requests carry the token as a bearer.
//
// Every answer runs on the main loop at the start of a frame (the web client's delivery), never inside
// the call that asked for it. Login state changes only on the main loop.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/subsystem.h"
#include "platform/social_network/app_link.h"
#include "platform/social_network/app_request.h"
#include "platform/social_network/share_link.h"

namespace engine {

class Device;

namespace social {

struct AccessToken {
  std::string userId;
  // A secret: shown to nobody, logged nowhere.
  std::string tokenString;
};

struct LoginResult {
  // Why the login failed, in the network's own words when it answered ("wrong name or password");
  // empty on success and when cancelled.
  std::string error;
  // A logout or a newer login overtook this one; the login state is as they left it.
  bool cancelled = false;
  // Set on success.
  std::optional<AccessToken> accessToken;

  bool ok() const { return error.empty() && !cancelled && accessToken.has_value(); }
};

enum class HttpMethod { Get, Post, Delete };

struct GraphResult {
  // Why the request failed; empty on success.
  std::string error;
  // The login it was sent with ended before the answer came.
  bool cancelled = false;
  std::string rawResult;
  // The answer when it is a JSON object; null otherwise.
  nlohmann::json resultDictionary;

  bool ok() const { return error.empty() && !cancelled; }
};

namespace internal {
class LoginDialog;
class RequestDialog;
class ShareDialog;
}  // namespace internal

class SocialNetwork final : public Subsystem {
 public:
  // The device's client, added on first use (with the web client it runs on).
  static SocialNetwork& Ensure(Device& device);

  explicit SocialNetwork(Device& device);
  ~SocialNetwork() override;
  SocialNetwork(const SocialNetwork&) = delete;
  SocialNetwork& operator=(const SocialNetwork&) = delete;

  // Where the long-lived login is kept between runs: a file of its own (mode 0600); empty (the default)
  // keeps logins for the run only. Name it before Init.
  void KeepLoginsIn(std::filesystem::path file) { keptLoginFile_ = std::move(file); }
  const std::filesystem::path& keptLoginFile() const { return keptLoginFile_; }

  // The network's address ("host:port" or an http(s) origin). `onInitComplete` runs on the main loop,
  // after a login kept by an earlier run has been resumed (or found unusable: revoked, damaged or
  // unreadable, which is logged and leaves the player logged out). Initialising again only changes the
  // address; a login stays.
  void Init(std::string_view server, std::function<void()> onInitComplete);
  bool IsInitialized() const { return initialized_; }
  const std::string& serverOrigin() const { return origin_; }

  bool IsLoggedIn() const { return token_.has_value(); }
  // Empty when nobody is logged in.
  const std::string& UserId() const;
  const std::optional<AccessToken>& CurrentAccessToken() const { return token_; }

  // Logs in as `name`; replaces a present login once the network accepts. Refused at once (on the next
  // frame) before Init.
  void LogIn(std::string name, std::string password, std::function<void(const LoginResult&)> done);
  // Shows the network's login form over the game; `done` runs once, when the network has accepted what
  // was typed, when it refused it (its words in `error`, the form closed) or when the player cancelled.
  // A form already shown is cancelled first.
  void LogInWithReadPermissions(std::function<void(const LoginResult&)> done);
  bool IsLoginDialogShown() const;

  // Forgets the login now and asks the network to end its access token; answers still on the way for
  // the login arrive cancelled. A kept login is revoked at the network and its file deleted.
  void LogOut();

  // A graph request such as "me?fields=first_name" or "/42/picture?type=square&redirect=false", sent
  // with the current login. Refused (on the next frame) without a login or for a path that is not a
  // graph path.
  void API(std::string_view query, HttpMethod method, std::function<void(const GraphResult&)> done);

  // The network's request dialog over the game, offering the player's friends (read from the graph
  // first). `done` runs once: with the network's answer when it has taken the request, with `error` when
  // the friends could not be read or the network refused the request (the dialog closes either way), or
  // cancelled when the player cancelled, a logout closed it or another dialog replaced it. Refused (on
  // the next frame) without a login.
  void AppRequest(AppRequestContent content, std::function<void(const AppRequestResult&)> done);
  bool IsRequestDialogShown() const;

  // The network's share-link dialog over the game; `done` runs once, as for AppRequest. Its answer's
  // "posted" is true once the network has the post, false (and cancelled) when the player closed it.
  void ShareLink(ShareLinkContent content, std::function<void(const ShareLinkResult&)> done);
  bool IsShareDialogShown() const;

  // The address that opened the game (the phone's launch address; on the desktop, --open-url), handed
  // over once at start. Only a link of the app-link form is kept; anything else is logged and ignored.
  void SetAppLink(std::string_view url);
  // Nullopt when the game was not opened from a link.
  const std::optional<AppLink>& GetAppLink() const { return appLink_; }

 private:
  void ResumeKeptLogin();
  void FinishInit();
  void KeepLogin(std::uint64_t generation);
  void RevokeKeptLogin();
  void ShowRequestDialog(const AppRequestContent& content, std::string_view friendsAnswer,
                         std::uint64_t ticket);
  // Sends a dialog's answer to the network; `finish` gets the network's reply unless the dialog has
  // been closed or replaced by then.
  void PostDialog(std::string_view route, const nlohmann::json& body, std::uint64_t ticket,
                  void (SocialNetwork::*finish)(DialogResult));
  void FinishRequest(AppRequestResult result);
  void FinishShare(ShareLinkResult result);
  void CloseDialogs();

  Device& device_;
  bool initialized_ = false;
  std::filesystem::path keptLoginFile_;
  // Completions of Init waiting for a kept login's resumption.
  std::vector<std::function<void()>> initWaiting_;
  bool resuming_ = false;
  std::unique_ptr<internal::LoginDialog> dialog_;
  std::function<void(const LoginResult&)> dialogDone_;
  bool dialogInFlight_ = false;
  std::unique_ptr<internal::RequestDialog> requestDialog_;
  std::function<void(const AppRequestResult&)> requestDone_;
  std::unique_ptr<internal::ShareDialog> shareDialog_;
  std::function<void(const ShareLinkResult&)> shareDone_;
  // Counts request and share dialogs, so an answer for one that was closed or replaced is dropped.
  std::uint64_t dialogTicket_ = 0;
  std::optional<AppLink> appLink_;
  std::string origin_;
  std::optional<AccessToken> token_;
  // Counts logins and logouts, so an answer can tell whether its login is still the current one.
  std::uint64_t generation_ = 0;
  // Answers hold this weakly: one that arrives after the client is gone is dropped.
  std::shared_ptr<SocialNetwork*> self_;
};

}  // namespace social
}  // namespace engine
