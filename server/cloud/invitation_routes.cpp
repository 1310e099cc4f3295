// The stand-in network's friends, app requests and share posts, and the page where a player finds the
// requests sent to them with the links that open the game.
//
// An app request is kept once with a copy per recipient; the graph names a copy "<request>_<user>", and
// only that recipient may read or delete it. A sender may name at most two recipients, each a friend.
#include <ctime>
#include <set>

#include "cloud/account_name.h"
#include "cloud/internal/context.h"
#include "cloud/random_id.h"

namespace cloud::internal {

namespace {

using nlohmann::json;

// The text limits here count bytes of UTF-8, not characters, and a value exactly at its limit
// passes wherever this code makes the comparison itself. A name has two limits: this one bounds
// the text as sent, and kMaxNameBytes is what NormalAccountName is given for the normalized form.
constexpr std::size_t kMaxRequestNameBytes = 256;
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxMessageBytes = 512;
constexpr std::size_t kMaxDataBytes = 256;
constexpr std::size_t kMaxTitleBytes = 128;
// The refusal in the send route spells this number out in its text, so change both together.
constexpr std::size_t kMaxRecipients = 2;
constexpr std::size_t kMaxLinkBytes = 2048;
constexpr std::size_t kMaxDescriptionBytes = 512;
constexpr std::int32_t kMaxFriendsListed = 500;
// Also caps the share posts that the feed route lists.
constexpr std::int32_t kMaxRequestsListed = 100;
// The form of the address that opens the game at a request; the game reads nothing else.
constexpr std::string_view kOpenLinkPrefix = "brevanta://open?request_ids=";
// The '&' here is why the page escapes the finished link: inside the href it must stand as
// "&amp;", which the browser turns back before it opens the address.
constexpr std::string_view kOpenLinkSuffix = "&ref=notif";

// Formats in UTC, with the offset as fixed text: 86400 gives "1970-01-02T00:00:00+0000". That is
// 24 characters, so the 32-byte buffer holds it with its terminator. gmtime_r fills a local
// struct, since workers may format times at once and gmtime's result is shared.
std::string IsoTime(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+0000", &utc);
  return text;
}

// Makes text fit for element content and for quoted attributes, hence both kinds of quote. Each
// input character is looked at once, so the '&' of an entity just written is not escaped again,
// but calling this twice on one text would be wrong: "a<b" becomes "a&lt;b", then "a&amp;lt;b".
// The five characters are ASCII, so multi-byte UTF-8 passes through unchanged.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Only members from `allowed`, and every one of `required`.
bool HasOnly(const json& object, std::initializer_list<std::string_view> allowed,
             std::initializer_list<std::string_view> required) {
  // An unknown member refuses the whole object, so a misspelt optional name is reported to the
  // client and not silently ignored.
  for (const auto& [name, value] : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) return false;
  }
  for (const std::string_view name : required) {
    if (!object.contains(name)) return false;
  }
  return true;
}

// An optional text member: absent is empty; present must be text within its limit.
std::optional<std::string> OptionalText(const json& object, std::string_view name, std::size_t maxBytes) {
  // Gives three outcomes that callers must keep apart: absent is an empty string, good text is
  // that text, and nullopt means the member was there but TextMember refused it. Callers therefore
  // test the optional itself, not whether the text is empty. A member that is JSON null counts as
  // present and goes to TextMember.
  if (!object.contains(name)) return std::string();
  return TextMember(object, name, maxBytes);
}

bool IsWebLink(std::string_view link) {
  const bool scheme = link.starts_with("https://") || link.starts_with("http://");
  return scheme && link.size() <= kMaxLinkBytes &&
         std::none_of(link.begin(), link.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Puts together the id that the graph routes below take apart: request 12 read by user 34 is
// answered as "12_34". The recipient must be the account the request was looked up for, or the id
// would name someone else's copy.
json RequestAnswer(const AppRequest& request, const Account& recipient) {
  json answer{{"id", request.id + "_" + recipient.user_id},
              {"application", {{"name", "Brevanta"}}},
              {"created_time", IsoTime(request.created)},
              {"from", {{"id", request.sender_id}, {"name", request.sender_name}}},
              {"message", request.message},
              {"to", {{"id", recipient.user_id}, {"name", recipient.name}}}};
  // Members the sender left out, or sent empty, are missing from the answer and not sent as "".
  if (!request.data.empty()) answer["data"] = request.data;
  if (!request.title.empty()) answer["title"] = request.title;
  return answer;
}

std::string RequestsPage(const Account& account, const std::vector<AppRequest>& requests) {
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Requests</title>"
      "<style>body{font-family:sans-serif;max-width:40em;margin:2em auto}li{margin:1em 0}"
      "a{font-weight:bold}</style></head><body>\n<h1>Requests for " +
      EscapeHtml(account.name) + "</h1>\n";
  if (requests.empty()) {
    page += "<p>No requests are waiting.</p>\n";
  } else {
    page += "<ul>\n";
    for (const AppRequest& request : requests) {
      const std::string link = std::string(kOpenLinkPrefix) + request.id + std::string(kOpenLinkSuffix);
      page += "<li><b>" + EscapeHtml(request.sender_name) + "</b>";
      if (!request.title.empty()) page += " &mdash; " + EscapeHtml(request.title);
      // The message and names are other players' text, so each goes through EscapeHtml before it
      // joins the markup; do the same for any field added here.
      page += "<br>" + EscapeHtml(request.message) + "<br><a href=\"" + EscapeHtml(link) +
              "\">Open in Brevanta</a></li>\n";
    }
    page += "</ul>\n";
  }
  page += "</body></html>\n";
  return page;
}

void PageHeaders(httplib::Response& res) {
  // The address may carry the access token: the page is neither kept nor passed on.
  res.set_header("Cache-Control", "no-store");
  res.set_header("Referrer-Policy", "no-referrer");
  // Blocks everything but the inline style block, so a script or an image added to these pages
  // would not load until this policy names it. form-action is listed on its own because it does
  // not fall back to default-src.
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
}

// The page's own login, for a player at a browser: the form posts back to this page.
std::string LoginPage(std::string_view words) {
  // The words are shown above the form, and an empty text leaves that paragraph out. The maxlength
  // values only help the person typing; the route that receives the form checks the sizes again,
  // in bytes.
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Requests</title>"
      "<style>body{font-family:sans-serif;max-width:40em;margin:2em auto}input{display:block;margin:.5em 0}"
      "</style></head><body>\n<h1>Log in to see your requests</h1>\n";
  if (!words.empty()) page += "<p><b>" + EscapeHtml(words) + "</b></p>\n";
  page +=
      "<form method=\"post\" action=\"/social/requests\"><label>Name<input name=\"name\" maxlength=\"64\" "
      "required></label><label>Password<input name=\"password\" type=\"password\" maxlength=\"128\" "
      "required></label><input type=\"submit\" value=\"Log in\"></form>\n</body></html>\n";
  return page;
}

// Replaces whatever body the response held, which the login route relies on to turn a JSON refusal
// into a page.
void Page(httplib::Response& res, int status, const std::string& html) {
  PageHeaders(res);
  res.status = status;
  res.set_content(html, "text/html; charset=utf-8");
}

// The caller's copy named by a graph id "<request>" or "<request>_<caller>"; nullopt for another
// account's copy (which is answered as unknown, so a stranger learns nothing of it).
std::optional<std::string> OwnCopy(const Account& caller, const std::string& requestId,
                                   const std::string& userId) {
  // Compares ids only and does not look whether the copy exists; the storage call that follows
  // settles that with the caller's own id. For caller 34, "12_34" and plain "12" both give 12, and
  // "12_35" gives nullopt.
  if (!userId.empty() && userId != caller.user_id) return std::nullopt;
  return requestId;
}

}  // namespace

// The handlers keep a reference to the context, so it must outlive the server's use of them. When
// AuthenticateSocial or ParseObject yields nothing, a handler returns without touching the
// response, leaving the answer to what that helper put there.
void InstallInvitationRoutes(httplib::Server& server, Context& context) {
  // Befriends the named account, both ways: the stand-in has no friend requests to accept.
  server.Post("/social/friends", [&context](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Account> account = AuthenticateSocial(context, req, res);
    if (!account) return;
    const std::optional<json> body = ParseObject(req.body, res, "the request");
    if (!body) return;
    const auto rawName = TextMember(*body, "name", kMaxRequestNameBytes);
    if (!HasExactly(*body, {"name"}) || !rawName)
      return Refuse(res, 400, "the request must be {\"name\": text}");
    const std::optional<std::string> name = NormalAccountName(*rawName, kMaxNameBytes);
    // A name that cannot be normalized and a name nobody has end in the same 404.
    const std::optional<Account> other = name ? context.storage.AccountByName(*name) : std::nullopt;
    if (!other) return Refuse(res, 404, "no account has that name");
    // Compared by id after the lookup, so another spelling that normalizes to the caller's own
    // name is caught too.
    if (other->user_id == account->user_id) return Refuse(res, 400, "an account cannot befriend itself");
    context.storage.AddFriends(account->user_id, other->user_id, context.clock.NowSeconds());
    Reply(res, 200, json{{"id", other->user_id}, {"name", other->name}});
  });

  server.Get("/social/graph/me/friends", [&context](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Account> account = AuthenticateSocial(context, req, res);
    if (!account) return;
    json data = json::array();
    for (const Friend& f : context.storage.Friends(account->user_id, kMaxFriendsListed)) {
      data.push_back(json{{"id", f.user_id}, {"name", f.name}});
    }
    // Taken before the array is moved into the answer, since its size could not be read
    // afterwards.
    const std::size_t count = data.size();
    Reply(res, 200, json{{"data", std::move(data)}, {"summary", {{"total_count", count}}}});
  });

  // The request dialog's send: {"message", "to": [user ids], "data", "title"}.
  server.Post("/social/apprequests", [&context](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Account> account = AuthenticateSocial(context, req, res);
    if (!account) return;
    const std::optional<json> body = ParseObject(req.body, res, "the request");
    if (!body) return;
    const auto message = TextMember(*body, "message", kMaxMessageBytes);
    const auto data = OptionalText(*body, "data", kMaxDataBytes);
    const auto title = OptionalText(*body, "title", kMaxTitleBytes);
    const auto to = body->find("to");
    // An iterator into the body, so the body must stay unchanged while the recipients are read.
    // The check below tests it against end() before looking at its type.
    if (!HasOnly(*body, {"message", "to", "data", "title"}, {"message", "to"}) || !message || !data ||
        !title || to == body->end() || !to->is_array()) {
      return Refuse(res, 400,
                    "the request must be {\"message\": text, \"to\": [user ids], \"data\": text, \"title\": "
                    "text}");
    }
    if (to->empty()) return Refuse(res, 400, "a request needs a recipient");
    if (to->size() > kMaxRecipients) return Refuse(res, 400, "a request may name at most 2 recipients");
    std::vector<std::string> recipients;
    std::set<std::string> seen;
    // Every recipient is checked before anything is stored, so a bad second one leaves no
    // half-sent request. The type test must come first, because get_ref throws on a value that is
    // not a string. The set catches repeats, while the vector keeps the order the sender gave.
    for (const json& id : *to) {
      if (!id.is_string() || !IsUserId(id.get_ref<const std::string&>()))
        return Refuse(res, 400, "a recipient is a user id");
      const std::string& userId = id.get_ref<const std::string&>();
      if (!seen.insert(userId).second) return Refuse(res, 400, "a recipient is named twice");
      if (!context.storage.AreFriends(account->user_id, userId))
        return Refuse(res, 403, "every recipient must be a friend of the sender");
      recipients.push_back(userId);
    }
    // Filled by position, and message, data and title are all text, so the compiler would not
    // notice two of them swapped. The id must be 1 to 32 digits, or the graph routes below could
    // not match it.
    AppRequest request{NewSocialUserId(),         account->user_id, account->name, *message, *data, *title,
                       context.clock.NowSeconds()};
    context.storage.CreateAppRequest(request, recipients);
    // Recipients are answered as one text in the order sent, such as "11,12".
    std::string joined;
    for (const std::string& userId : recipients) joined += (joined.empty() ? "" : ",") + userId;
    Reply(res, 200, json{{"request", request.id}, {"to", joined}});
  });

  // Reading needs both halves of the id, unlike deleting below. The digits-only pattern also keeps
  // this route apart from "/social/graph/me/...", so the order of registration does not matter
  // between them.
  server.Get(R"(/social/graph/(\d{1,32})_(\d{1,32}))",
             [&context](const httplib::Request& req, httplib::Response& res) {
               const std::optional<Account> account = AuthenticateSocial(context, req, res);
               if (!account) return;
               const std::optional<std::string> id = OwnCopy(*account, req.matches[1], req.matches[2]);
               const std::optional<AppRequest> request =
                   id ? context.storage.AppRequestFor(*id, account->user_id) : std::nullopt;
               if (!request) return Refuse(res, 404, "unknown request");
               Reply(res, 200, RequestAnswer(*request, *account));
             });

  // The underscore sits in a group that is not captured, so the second match holds digits alone.
  // For a bare "12" it is empty, which OwnCopy takes as the caller's own copy.
  server.Delete(R"(/social/graph/(\d{1,32})(?:_(\d{1,32}))?)",
                [&context](const httplib::Request& req, httplib::Response& res) {
                  const std::optional<Account> account = AuthenticateSocial(context, req, res);
                  if (!account) return;
                  const std::optional<std::string> id = OwnCopy(*account, req.matches[1], req.matches[2]);
                  if (!id || !context.storage.DeleteAppRequestFor(*id, account->user_id))
                    return Refuse(res, 404, "unknown request");
                  Reply(res, 200, json{{"success", true}});
                });

  // The share dialog's post: {"link", "title", "description", "picture"}.
  server.Post("/social/shares", [&context](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Account> account = AuthenticateSocial(context, req, res);
    if (!account) return;
    const std::optional<json> body = ParseObject(req.body, res, "the request");
    if (!body) return;
    const auto link = TextMember(*body, "link", kMaxLinkBytes);
    const auto title = OptionalText(*body, "title", kMaxTitleBytes);
    const auto description = OptionalText(*body, "description", kMaxDescriptionBytes);
    const auto picture = OptionalText(*body, "picture", kMaxLinkBytes);
    if (!HasOnly(*body, {"link", "title", "description", "picture"}, {"link"}) || !link || !title ||
        !description || !picture) {
      return Refuse(
          res, 400,
          "the request must be {\"link\": text, \"title\": text, \"description\": text, \"picture\": "
          "text}");
    }
    // An empty picture skips the link test, which it would fail, so "picture": "" is treated like
    // no picture at all.
    if (!IsWebLink(*link) || (!picture->empty() && !IsWebLink(*picture)))
      return Refuse(res, 400, "the link and the picture must be http or https addresses");
    SharePost post{NewSocialUserId(), account->user_id,          *link, *title, *description,
                   *picture,          context.clock.NowSeconds()};
    context.storage.CreateSharePost(post);
    Reply(res, 200, json{{"id", post.id}, {"posted", true}});
  });

  server.Get("/social/graph/me/feed", [&context](const httplib::Request& req, httplib::Response& res) {
    const std::optional<Account> account = AuthenticateSocial(context, req, res);
    if (!account) return;
    json data = json::array();
    for (const SharePost& post : context.storage.SharePosts(account->user_id, kMaxRequestsListed)) {
      // The title goes out under "name". Unlike in a request's answer, empty members stay in, as
      // "".
      data.push_back(json{{"id", post.id},
                          {"link", post.link},
                          {"name", post.title},
                          {"description", post.description},
                          {"picture", post.picture},
                          {"created_time", IsoTime(post.created)}});
    }
    Reply(res, 200, json{{"data", std::move(data)}});
  });

  // The logged-in account's pending requests as a page, each with the link that opens the game at it.
  // Without a token the page asks for the name and password itself.
  server.Get("/social/requests", [&context](const httplib::Request& req, httplib::Response& res) {
    // Only a request with no token at all gets the form. One that carries a token, even a bad one,
    // goes on to AuthenticateSocial and gets that function's refusal instead of a page.
    if (BearerToken(req).empty() && !req.has_param("access_token")) return Page(res, 401, LoginPage({}));
    const std::optional<Account> account = AuthenticateSocial(context, req, res);
    if (!account) return;
    Page(res, 200,
         RequestsPage(*account, context.storage.PendingAppRequests(account->user_id, kMaxRequestsListed)));
  });

  // The page's login form: the same account checks as the network's login, answered with the page, so
  // no token ever appears in an address.
  server.Post("/social/requests", [&context](const httplib::Request& req, httplib::Response& res) {
    // Asked before the form is read, so an address over its limit never reaches the password
    // check.
    if (!context.creators.Allow(req.remote_addr))
      return Page(res, 429, LoginPage("Too many requests; try again soon."));
    const std::string name = req.get_param_value("name");
    const std::string password = req.get_param_value("password");
    // A field missing from the form reads as an empty string, so the empty tests cover that case
    // as well.
    if (name.empty() || password.empty() || name.size() > kMaxRequestNameBytes || password.size() > 128)
      return Page(res, 400, LoginPage("Enter your name and your password."));
    const std::optional<Account> account = LogInWithPassword(context, name, password, res);
    if (!account) {
      // The refusal is read back from the response the login helper filled. Parsing with
      // exceptions off yields a discarded value for a body that is not JSON; it is no object, so
      // the form then appears without words. The helper's status is kept, so the browser sees the
      // same code as a client of the network's login.
      const json refusal = json::parse(res.body, nullptr, false);
      const int status = res.status;
      return Page(res, status, LoginPage(refusal.is_object() ? refusal.value("error", "") : std::string()));
    }
    // The list is the direct answer to the form, without a redirect, and uses the same query and
    // cap as the GET route; keep the two alike.
    Page(res, 200,
         RequestsPage(*account, context.storage.PendingAppRequests(account->user_id, kMaxRequestsListed)));
  });
}

}  // namespace cloud::internal
