/*
 * Logs a player in and out of the social network and carries graph queries, friend requests and
 * shared links to it over the web client. Init comes first, since it sets the server; queries and
 * dialogs also need a login. Two counters sort out late answers: generation_ changes with each
 * login or logout, dialogTicket_ with each request or share dialog begun or ended, and an answer
 * that carries an old number no longer takes effect. Web callbacks reach the object through a weak
 * pointer. A login can also outlive the run in a file, which is resumed by Init and revoked at
 * logout.
 */
#include "platform/social_network/social_network.h"

#include <utility>

#include "platform/engine/device.h"
#include "platform/social_network/internal/graph_path.h"
#include "platform/social_network/internal/kept_login.h"
#include "platform/social_network/internal/login_dialog.h"
#include "platform/social_network/internal/request_dialog.h"
#include "platform/social_network/internal/share_dialog.h"
#include "platform/web/web_client.h"

namespace engine::social {

namespace {

using nlohmann::json;

std::string OriginOf(std::string_view server) {
  std::string origin(server);
  if (origin.rfind("http://", 0) != 0 && origin.rfind("https://", 0) != 0) origin = "http://" + origin;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin;
}

// The words of a failed exchange: the network's own error text when it answered with one.
std::string FailureOf(const web::WebResponse& response) {
  // The web client's own error comes first, then the "error" text in the body, then the bare
  // status, as in "the social network answered HTTP 503".
  if (!response.error.empty()) return response.error;
  const json answer = json::parse(response.body, nullptr, false);
  if (answer.is_object()) {
    const auto error = answer.find("error");
    if (error != answer.end() && error->is_string() && !error->get<std::string>().empty()) {
      return error->get<std::string>();
    }
  }
  return "the social network answered HTTP " + std::to_string(response.status);
}

// An answer that carries a login: the user id and access token, both non-empty.
std::optional<AccessToken> AccessTokenOf(const web::WebResponse& response) {
  const json answer = json::parse(response.body, nullptr, false);
  // The order matters: each member is known to exist and to be a string before it is read, because
  // the const operator[] may not be used with a missing key.
  const bool valid = answer.is_object() && answer.contains("access_token") &&
                     answer["access_token"].is_string() && answer.contains("user_id") &&
                     answer["user_id"].is_string() && !answer["access_token"].get<std::string>().empty() &&
                     !answer["user_id"].get<std::string>().empty();
  if (!valid) return std::nullopt;
  return AccessToken{answer["user_id"], answer["access_token"]};
}

const char* MethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Delete:
      return "DELETE";
  }
  return "GET";
}

}  // namespace

// Returns the device's one instance and adds it at the first call. The web client is set up along
// with it, since requests and next-frame answers go through it.
SocialNetwork& SocialNetwork::Ensure(Device& device) {
  if (auto* present = device.GetSubsystem<SocialNetwork>()) return *present;
  web::WebClient::Ensure(device);
  return device.AddSubsystem(std::make_unique<SocialNetwork>(device));
}

// self_ is the only strong owner of a pointer back to this object. Callbacks hold it weakly, so
// once the object is destroyed their lock() fails and they return without touching it.
SocialNetwork::SocialNetwork(Device& device)
    : device_(device), self_(std::make_shared<SocialNetwork*>(this)) {}

// Defined here, where the dialog classes are complete, as deleting them requires.
SocialNetwork::~SocialNetwork() = default;

namespace {

// Runs `done` with `result` on the next frame, never inside the call that asked.
template <class Result>
void AnswerNextFrame(web::WebClient& web, std::function<void(const Result&)> done, Result result) {
  // The background step does no work; it only hands back the function that delivers the answer. A
  // null `done` is allowed.
  web.RunInBackground(
      [done = std::move(done), result = std::move(result)]() mutable -> std::function<void()> {
        return [done = std::move(done), result = std::move(result)] {
          if (done) done(result);
        };
      });
}

// The body is kept as text even when it is not a JSON object; the dictionary is then left as it
// was made.
DialogResult AnswerOf(const web::WebResponse& response) {
  DialogResult result;
  if (!response.ok()) {
    result.error = FailureOf(response);
    return result;
  }
  result.rawResult = response.body;
  json answer = json::parse(response.body, nullptr, false);
  if (answer.is_object()) result.resultDictionary = std::move(answer);
  return result;
}

}  // namespace

// Refers to the token's own string while logged in, so a caller that needs the id past a logout or
// a new login has to copy it.
const std::string& SocialNetwork::UserId() const {
  static const std::string kNobody;
  return token_ ? token_->userId : kNobody;
}

// May be called again while a kept login is being resumed: the callback joins the list and all are
// answered together. resuming_ is tested twice because ResumeKeptLogin sets it only when it has
// really sent a request; otherwise the waiters are answered at once, on the next frame.
void SocialNetwork::Init(std::string_view server, std::function<void()> onInitComplete) {
  origin_ = OriginOf(server);
  initialized_ = true;
  initWaiting_.push_back(std::move(onInitComplete));
  if (!resuming_ && !token_ && !keptLoginFile_.empty()) ResumeKeptLogin();
  if (!resuming_) FinishInit();
}

// The list is emptied as it is taken, so no callback is run twice and a later Init starts a new
// one.
void SocialNetwork::FinishInit() {
  // Never inside the call that asked: on the main loop, at the start of a frame.
  web::WebClient::Ensure(device_).RunInBackground(
      [waiting = std::exchange(initWaiting_, {})]() mutable -> std::function<void()> {
        return [waiting = std::move(waiting)] {
          for (const auto& done : waiting) {
            if (done) done();
          }
        };
      });
}

// Each early return leaves resuming_ false, which tells Init to finish without waiting. Once the
// request is sent, finishing falls to its callback.
void SocialNetwork::ResumeKeptLogin() {
  const internal::KeptLoginRead read = internal::ReadKeptLogin(keptLoginFile_);
  if (!read.problem.empty()) {
    device_.log().warn("social network: the kept login in {} cannot be used ({}); starting logged out",
                       keptLoginFile_.string(), read.problem);
    // A file that can't be used is removed, so the next start does not meet the same problem
    // again.
    internal::DeleteKeptLogin(keptLoginFile_);
    return;
  }
  if (!read.login) return;
  if (read.login->server != origin_) {
    // Never shown to another service than the one that issued it.
    device_.log().warn("social network: the kept login in {} belongs to {}, not {}; starting logged out",
                       keptLoginFile_.string(), read.login->server, origin_);
    // The file stays, because its login may still be good for the server it names.
    return;
  }
  resuming_ = true;
  // If this takes number 1 and the player logs in by hand meanwhile, that login takes 2; the
  // resume then finds 1 against 2 and leaves the token alone.
  const std::uint64_t generation = ++generation_;
  web::WebRequest request = web::MakeRequest("POST", origin_ + "/social/device-logins/resume",
                                             json{{"device_login", read.login->login}}.dump());
  web::WebClient::Ensure(device_).Send(std::move(request), [weak = std::weak_ptr<SocialNetwork*>(self_),
                                                            generation](const web::WebResponse& response) {
    const std::shared_ptr<SocialNetwork*> alive = weak.lock();
    if (!alive) return;
    SocialNetwork& network = **alive;
    // Cleared whatever the outcome, and FinishInit below runs in each case too, so those waiting
    // on Init hear back even when the resume failed or came too late.
    network.resuming_ = false;
    const std::optional<AccessToken> token = response.ok() ? AccessTokenOf(response) : std::nullopt;
    if (generation != network.generation_) {
      // A login or a logout came first and decided.
    } else if (token) {
      network.token_ = token;
      network.device_.log().info("social network: logged in again as user {} with the kept login",
                                 token->userId);
    } else if (response.status == 400 || response.status == 401) {
      // 400 and 401 are the network's refusal of this login, so trying it again is pointless and
      // the file goes. Other failures, such as a 503, say nothing about the login and leave the
      // file in place.
      network.device_.log().warn("social network: the kept login was refused ({}); starting logged out",
                                 FailureOf(response));
      internal::DeleteKeptLogin(network.keptLoginFile_);
    } else {
      // The network is out of reach: the login is kept for a later start.
      network.device_.log().warn(
          "social network: the kept login could not be resumed ({}); starting "
          "logged out",
          response.ok() ? "the answer is not a login" : FailureOf(response));
    }
    network.FinishInit();
  });
}

// Asks the network, on the strength of the current token, for a login that can be kept, and writes
// it to the file when it arrives. Failure is only logged: the player stays logged in for this run.
// `generation` is the number of the login this one belongs to.
void SocialNetwork::KeepLogin(std::uint64_t generation) {
  if (keptLoginFile_.empty() || !token_) return;
  web::WebRequest request =
      web::MakeRequest("POST", origin_ + "/social/device-logins", {}, token_->tokenString);
  // Copied now because another Init could change origin_ before the answer. The login has to be
  // stored with, and revoked at, the server that issued it.
  const std::string origin = origin_;
  web::WebClient::Ensure(device_).Send(
      std::move(request),
      [weak = std::weak_ptr<SocialNetwork*>(self_), generation, origin](const web::WebResponse& response) {
        const std::shared_ptr<SocialNetwork*> alive = weak.lock();
        if (!alive) return;
        SocialNetwork& network = **alive;
        // A failed exchange becomes a null value, which is no object, so the test below covers
        // both a failure and a malformed answer.
        const json answer = response.ok() ? json::parse(response.body, nullptr, false) : json();
        const bool valid = answer.is_object() && answer.contains("device_login") &&
                           answer["device_login"].is_string() &&
                           !answer["device_login"].get<std::string>().empty();
        if (!valid) {
          network.device_.log().warn("social network: the login cannot be kept for the next start ({})",
                                     response.ok() ? "the answer is not a kept login" : FailureOf(response));
          return;
        }
        const internal::KeptLogin kept{origin, answer["device_login"].get<std::string>()};
        if (generation != network.generation_) {
          // Logged out (or in as another account) meanwhile: this one must not outlive its login.
          web::WebClient::Ensure(network.device_)
              .Send(web::MakeRequest("POST", origin + "/social/device-logins/revoke",
                                     json{{"device_login", kept.login}}.dump()),
                    nullptr);
          return;
        }
        if (const std::string problem = internal::WriteKeptLogin(network.keptLoginFile_, kept);
            !problem.empty()) {
          network.device_.log().warn("social network: the login cannot be kept in {} ({})",
                                     network.keptLoginFile_.string(), problem);
          return;
        }
        network.device_.log().info("social network: the login is kept for the next start");
      });
}

// Reads the file before deleting it, then asks the server named in it, which may not be the
// current one, to end the login. The file goes whatever that server says, as its answer is not
// looked at. A damaged file is deleted with nothing sent.
void SocialNetwork::RevokeKeptLogin() {
  if (keptLoginFile_.empty()) return;
  const internal::KeptLoginRead read = internal::ReadKeptLogin(keptLoginFile_);
  internal::DeleteKeptLogin(keptLoginFile_);
  if (!read.login || read.login->server.empty()) return;
  web::WebClient::Ensure(device_).Send(
      web::MakeRequest("POST", read.login->server + "/social/device-logins/revoke",
                       json{{"device_login", read.login->login}}.dump()),
      nullptr);
}

// Shows the login form and passes on what comes of it. One caller is served at a time: an earlier
// one still waiting is told that its login was cancelled before the new form opens.
void SocialNetwork::LogInWithReadPermissions(std::function<void(const LoginResult&)> done) {
  if (!dialog_) dialog_ = std::make_unique<internal::LoginDialog>(device_);
  // The form's Close runs no callback, so the earlier caller is answered by hand below.
  if (dialog_->IsOpen()) dialog_->Close();
  if (dialogDone_) {
    // dialogDone_ is emptied before the call, so the same caller can't be answered a second time.
    auto previous = std::exchange(dialogDone_, nullptr);
    previous(LoginResult{{}, true, std::nullopt});
  }
  if (!initialized_) {
    LogIn({}, {}, std::move(done));  // refused on the next frame, as a scripted login is
    return;
  }
  dialogDone_ = std::move(done);
  dialog_->Open(
      [this](std::string name, std::string password) {
        // Holds the Log In control, so that a second click can't start another login while this
        // one is under way.
        dialog_->ShowWaiting();
        dialogInFlight_ = true;
        LogIn(std::move(name), std::move(password), [this](const LoginResult& result) {
          dialogInFlight_ = false;
          // After a cancel the caller has had its answer and the form is closed, so the late
          // result is dropped here.
          if (!dialogDone_) return;
          // The form closes on failure as well; the error goes to the caller, who decides whether
          // to ask again.
          dialog_->Close();
          std::exchange(dialogDone_, nullptr)(result);
        });
      },
      [this] {
        // A login still on its way must not change who is logged in once the player has cancelled.
        if (dialogInFlight_) ++generation_;
        dialogInFlight_ = false;
        if (dialogDone_) std::exchange(dialogDone_, nullptr)(LoginResult{{}, true, std::nullopt});
      });
}

bool SocialNetwork::IsLoginDialogShown() const {
  return dialog_ && dialog_->IsOpen();
}

// Sends the name and password and, if the answer holds a login, makes it the current one. Each
// call takes a new generation, so of two logins in flight only the later can set the token; the
// earlier is answered as cancelled.
void SocialNetwork::LogIn(std::string name, std::string password,
                          std::function<void(const LoginResult&)> done) {
  web::WebClient& web = web::WebClient::Ensure(device_);
  if (!initialized_) {
    // Refused through the background queue, so that `done` is not run inside this call.
    web.RunInBackground([done = std::move(done)]() mutable -> std::function<void()> {
      return [done = std::move(done)] {
        if (done) done(LoginResult{"the social network is not initialised", false, std::nullopt});
      };
    });
    return;
  }
  const std::uint64_t generation = ++generation_;
  web::WebRequest request = web::MakeRequest("POST", origin_ + "/social/login",
                                             json{{"name", name}, {"password", password}}.dump());
  web.Send(std::move(request), [weak = std::weak_ptr<SocialNetwork*>(self_), generation,
                                done = std::move(done)](const web::WebResponse& response) {
    const std::shared_ptr<SocialNetwork*> alive = weak.lock();
    if (!alive) return;
    SocialNetwork& network = **alive;
    LoginResult result;
    // Tested before the status, so an outdated answer counts as cancelled whether it succeeded or
    // failed, and the token is not touched.
    if (generation != network.generation_) {
      result.cancelled = true;
    } else if (!response.ok()) {
      result.error = FailureOf(response);
    } else {
      const std::optional<AccessToken> token = AccessTokenOf(response);
      if (!token) {
        result.error = "the social network's answer is not a login";
      } else {
        // Set before KeepLogin runs, since that takes the token for its own request from here.
        network.token_ = token;
        result.accessToken = network.token_;
        network.device_.log().info("social network: logged in as user {}", network.token_->userId);
        // A login kept for an earlier account goes; this one is kept instead.
        network.RevokeKeptLogin();
        network.KeepLogin(generation);
      }
    }
    if (!result.ok() && !result.cancelled) {
      network.device_.log().info("social network: login failed: {}", result.error);
    }
    // Called last, when the new token is in place and UserId already gives the new player.
    if (done) done(result);
  });
}

// Raising the generation comes before the check for a token, so a login or resume still on its way
// is called off even when nobody is logged in yet. Open request and share dialogs are cancelled as
// well.
void SocialNetwork::LogOut() {
  ++generation_;
  CloseDialogs();
  if (!token_) return;
  device_.log().info("social network: user {} logged out", token_->userId);
  // The network ends the token too, so a copy of it left anywhere no longer logs anyone in. The login
  // is forgotten here whatever the answer: a network out of reach must not keep a player logged in.
  if (initialized_) {
    // The kept login of this network ends with the token, in one request; one kept for another server
    // is ended at its own.
    json body = json::object();
    // If the file holds a login for this server, it travels in the logout body and the file is
    // removed, which leaves RevokeKeptLogin below nothing to do. With a login for another server
    // the file stays, and that call ends it there.
    if (!keptLoginFile_.empty()) {
      const internal::KeptLoginRead read = internal::ReadKeptLogin(keptLoginFile_);
      if (read.login && read.login->server == origin_) {
        body["device_login"] = read.login->login;
        internal::DeleteKeptLogin(keptLoginFile_);
      }
    }
    web::WebClient::Ensure(device_).Send(
        web::MakeRequest("POST", origin_ + "/social/logout", body.dump(), token_->tokenString),
        [weak = std::weak_ptr<SocialNetwork*>(self_)](const web::WebResponse& response) {
          const std::shared_ptr<SocialNetwork*> alive = weak.lock();
          if (alive && !response.ok()) {
            (*alive)->device_.log().info("social network: the logout was not confirmed: {}",
                                         FailureOf(response));
          }
        });
  }
  // Only now, because the logout request above still had to carry the token.
  token_.reset();
  RevokeKeptLogin();
}

// Sends one graph query and answers through `done`. Without a login, or with a path that can't be
// normalised, nothing is sent and the refusal arrives by way of the background queue; when both
// are wrong, the missing login is the one named.
void SocialNetwork::API(std::string_view query, HttpMethod method,
                        std::function<void(const GraphResult&)> done) {
  web::WebClient& web = web::WebClient::Ensure(device_);
  const std::optional<std::string> path = internal::NormalizeGraphPath(query);
  std::string refusal;
  if (!initialized_ || !token_) {
    refusal = "not logged in to the social network";
  } else if (!path) {
    refusal = "not a graph path";
  }
  if (!refusal.empty()) {
    web.RunInBackground([done = std::move(done), refusal]() mutable -> std::function<void()> {
      return [done = std::move(done), refusal] {
        if (done) done(GraphResult{refusal, false, {}, nullptr});
      };
    });
    return;
  }
  // Read but not raised, so queries don't outdate one another. A login or logout before the answer
  // does, and the result is then cancelled rather than showing one player's data to the next.
  const std::uint64_t generation = generation_;
  web::WebRequest request =
      web::MakeRequest(MethodName(method), origin_ + "/social/graph/" + *path, {}, token_->tokenString);
  web.Send(std::move(request), [weak = std::weak_ptr<SocialNetwork*>(self_), generation,
                                done = std::move(done)](const web::WebResponse& response) {
    const std::shared_ptr<SocialNetwork*> alive = weak.lock();
    if (!alive || !done) return;
    GraphResult result;
    if (generation != (*alive)->generation_) {
      result.cancelled = true;
    } else if (!response.ok()) {
      result.error = FailureOf(response);
    } else {
      // An answer that is valid JSON but no object, a list for instance, is still available as raw
      // text.
      result.rawResult = response.body;
      json answer = json::parse(response.body, nullptr, false);
      if (answer.is_object()) result.resultDictionary = std::move(answer);
    }
    done(result);
  });
}

}  // namespace engine::social

namespace engine::social {

// Works in three steps: fetch the player's friends, let the player choose among them, then post
// the request. CloseDialogs comes first, so whoever waits on an earlier dialog is answered before
// this one takes its place.
void SocialNetwork::AppRequest(AppRequestContent content, std::function<void(const AppRequestResult&)> done) {
  web::WebClient& web = web::WebClient::Ensure(device_);
  CloseDialogs();
  if (!initialized_ || !token_) {
    AnswerNextFrame<AppRequestResult>(web, std::move(done),
                                      {false, "not logged in to the social network", {}, nullptr});
    return;
  }
  // Stored before the friends are fetched, so CloseDialogs can answer this caller even while no
  // dialog is on screen yet.
  requestDone_ = std::move(done);
  // If this request holds ticket 4 and is closed, the counter moves to 5, and the friends' answer
  // with ticket 4 is ignored instead of opening a dialog nobody waits for.
  const std::uint64_t ticket = ++dialogTicket_;
  web.Send(web::MakeRequest("GET", origin_ + "/social/graph/me/friends", {}, token_->tokenString),
           [weak = std::weak_ptr<SocialNetwork*>(self_), ticket,
            content = std::move(content)](const web::WebResponse& response) {
             const std::shared_ptr<SocialNetwork*> alive = weak.lock();
             if (!alive || ticket != (*alive)->dialogTicket_) return;
             SocialNetwork& network = **alive;
             if (!response.ok()) return network.FinishRequest({false, FailureOf(response), {}, nullptr});
             network.ShowRequestDialog(content, response.body, ticket);
           });
}

// Turns the friends' answer into rows and opens the dialog, which is made on first use and then
// reused.
void SocialNetwork::ShowRequestDialog(const AppRequestContent& content, std::string_view friendsAnswer,
                                      std::uint64_t ticket) {
  std::vector<internal::RequestDialog::Friend> friends;
  const json answer = json::parse(friendsAnswer, nullptr, false);
  if (answer.is_object() && answer.contains("data") && answer["data"].is_array()) {
    for (const json& entry : answer["data"]) {
      // value() gives null for a missing member, and null is no string, so an entry lacking an id
      // or a name is skipped without an exception. A body that can't be read leaves the list
      // empty, and the dialog then says there are no friends.
      if (entry.is_object() && entry.value("id", json()).is_string() &&
          entry.value("name", json()).is_string())
        friends.push_back({entry["id"].get<std::string>(), entry["name"].get<std::string>()});
    }
  }
  if (!requestDialog_) requestDialog_ = std::make_unique<internal::RequestDialog>(device_);
  requestDialog_->Open(
      content.title, content.message, std::move(friends), content.maxRecipients,
      [this, content, ticket](std::vector<std::string> ids) {
        // PostDialog reads the token without checking it, so a dialog that has ended or a player
        // who has logged out is turned away here.
        if (ticket != dialogTicket_ || !token_) return;
        requestDialog_->ShowWaiting();
        const json body{
            {"message", content.message}, {"to", ids}, {"data", content.data}, {"title", content.title}};
        PostDialog("/social/apprequests", body, ticket, &SocialNetwork::FinishRequest);
      },
      [this] {
        // FinishRequest raises the ticket, so if the request had already been posted, its answer
        // no longer reaches the caller.
        FinishRequest({true, {}, R"({"cancelled":true})", json{{"cancelled", true}}});
      });
}

// Posts what the player confirmed and gives the answer to `finish`, the member that ends that kind
// of dialog. A token has to be present; both callers check for it.
void SocialNetwork::PostDialog(std::string_view route, const json& body, std::uint64_t ticket,
                               void (SocialNetwork::*finish)(DialogResult)) {
  web::WebClient::Ensure(device_).Send(
      web::MakeRequest("POST", origin_ + std::string(route), body.dump(), token_->tokenString),
      [weak = std::weak_ptr<SocialNetwork*>(self_), ticket, finish](const web::WebResponse& response) {
        const std::shared_ptr<SocialNetwork*> alive = weak.lock();
        // A dialog closed or replaced meanwhile has answered its caller already.
        if (!alive || ticket != (*alive)->dialogTicket_) return;
        ((*alive)->*finish)(AnswerOf(response));
      });
}

// The one way a request ends once its caller is stored, be it sent, failed or cancelled. The
// ticket is raised first to shut out answers still to come, and the caller is run last, with
// requestDone_ already empty, so it can start another request from its callback.
void SocialNetwork::FinishRequest(AppRequestResult result) {
  ++dialogTicket_;
  if (requestDialog_) requestDialog_->Close();
  if (!result.ok() && !result.cancelled) {
    device_.log().info("social network: the request was not sent: {}", result.error);
  }
  if (auto done = std::exchange(requestDone_, nullptr)) done(result);
}

bool SocialNetwork::IsRequestDialogShown() const {
  return requestDialog_ && requestDialog_->IsOpen();
}

// Unlike AppRequest it has nothing to fetch, so the dialog opens within this call. The ticket
// guards the post in the same way, and the content is copied into the callback because it outlives
// the call.
void SocialNetwork::ShareLink(ShareLinkContent content, std::function<void(const ShareLinkResult&)> done) {
  web::WebClient& web = web::WebClient::Ensure(device_);
  CloseDialogs();
  if (!initialized_ || !token_) {
    AnswerNextFrame<ShareLinkResult>(web, std::move(done),
                                     {false, "not logged in to the social network", {}, nullptr});
    return;
  }
  shareDone_ = std::move(done);
  const std::uint64_t ticket = ++dialogTicket_;
  if (!shareDialog_) shareDialog_ = std::make_unique<internal::ShareDialog>(device_);
  shareDialog_->Open(
      content.title, content.description, content.link,
      [this, content, ticket] {
        if (ticket != dialogTicket_ || !token_) return;
        shareDialog_->ShowWaiting();
        json body{{"link", content.link}, {"title", content.title}, {"description", content.description}};
        // The member is left out rather than sent empty when the post has no picture.
        if (!content.picture.empty()) body["picture"] = content.picture;
        PostDialog("/social/shares", body, ticket, &SocialNetwork::FinishShare);
      },
      [this] {
        // Closing the dialog counts as cancelled, and the answer still has its "posted" member,
        // here false.
        FinishShare({true, {}, R"({"posted":false})", json{{"posted", false}}});
      });
}

// Ends a share as FinishRequest ends a request: ticket, dialog, then the caller, who is answered
// at most once.
void SocialNetwork::FinishShare(ShareLinkResult result) {
  ++dialogTicket_;
  if (shareDialog_) shareDialog_->Close();
  if (!result.ok() && !result.cancelled) {
    device_.log().info("social network: the share was not posted: {}", result.error);
  }
  if (auto done = std::exchange(shareDone_, nullptr)) done(result);
}

bool SocialNetwork::IsShareDialogShown() const {
  return shareDialog_ && shareDialog_->IsOpen();
}

void SocialNetwork::CloseDialogs() {
  // Whoever waited on a dialog that goes hears that it was cancelled.
  if (requestDone_ || IsRequestDialogShown())
    FinishRequest({true, {}, R"({"cancelled":true})", json{{"cancelled", true}}});
  // The two tests cover different cases: the stored caller may be waiting, or the dialog may be up
  // for a caller that gave no callback.
  if (shareDone_ || IsShareDialogShown())
    FinishShare({true, {}, R"({"posted":false})", json{{"posted", false}}});
}

// Replaces any earlier link, so an address that can't be read also clears the one before it. The
// {:?} format quotes the address and escapes control characters, which keeps it on one line of the
// log; an empty address is not reported.
void SocialNetwork::SetAppLink(std::string_view url) {
  appLink_ = ParseAppLink(url);
  if (!appLink_ && !url.empty()) {
    // Enough of it to recognise in the log, never a whole payload.
    device_.log().warn(
        "social network: ignored the address that opened the game ({:?}): only {}... links are read",
        url.substr(0, 200), kAppLinkPrefix);
  }
}

}  // namespace engine::social
