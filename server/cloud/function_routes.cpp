// POST /functions/<name>: the five cloud functions the game invokes (their names and members are the
// contract of cloud_api/functions.h). The body is the client's request envelope,
// {"body": "<the request's own JSON>"}; the answer is the function's JSON itself.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "cloud/internal/context.h"
#include "cloud/periods.h"
#include "cloud_api/functions.h"

namespace cloud::internal {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Largest record text a save may carry.
constexpr std::size_t kMaxRecordBytes = 4096;

// The listings render their rows once per change of the board, not once per request.
class RenderedRows {
 public:
  // Reuses the text as long as the caller brings the very same rows object: the pointers are
  // compared, not the contents, so an equal list in a new vector is rendered again. Rendering runs
  // outside the mutex so that a long list does not hold up other boards; two requests may then
  // render the same rows at once, and the later one's entry stays.
  std::shared_ptr<const std::string> Get(const std::string& key,
                                         const std::shared_ptr<const std::vector<RankedRow>>& rows) {
    {
      std::lock_guard lock(mutex_);
      auto found = cache_.find(key);
      if (found != cache_.end() && found->second.rows == rows) return found->second.text;
    }
    auto text = std::make_shared<const std::string>(Render(*rows));
    std::lock_guard lock(mutex_);
    cache_[key] = Entry{rows, text};
    return text;
  }

  static std::string Render(const std::vector<RankedRow>& rows) {
    ordered_json scores = ordered_json::array();
    for (const RankedRow& row : rows) {
      // The answer carries scores as 32-bit integers, so a total of 3,000,000,000 is sent as
      // 2147483647 instead of wrapping to a negative number.
      const auto score = static_cast<std::int32_t>(std::clamp<std::int64_t>(row.score, INT32_MIN, INT32_MAX));
      scores.push_back(ordered_json{{cloud_api::field::kUserId, row.user_id},
                                    {cloud_api::field::kRank, row.rank},
                                    {cloud_api::field::kScore, score},
                                    {cloud_api::field::kData, row.data}});
    }
    return scores.dump();
  }

 private:
  struct Entry {
    // Holding the rows keeps their address from being reused by a newer vector, which the pointer
    // comparison in Get would take for the old one.
    std::shared_ptr<const std::vector<RankedRow>> rows;
    std::shared_ptr<const std::string> text;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> cache_;
};

// One instance serves all requests, possibly at the same time. Its handlers keep their state in
// locals, and the rendered cache has its own mutex. A helper that returns nullopt or false has
// already written the refusal, so its caller must return without touching the response.
struct Functions {
  Context& context;
  RenderedRows rendered;

  // The request inside the envelope, or nullopt after refusing.
  std::optional<json> Unwrap(const httplib::Request& req, httplib::Response& res) {
    const std::optional<json> envelope = ParseObject(req.body, res, "the envelope");
    if (!envelope) return std::nullopt;
    // The member check has to come before the lookup: operator[] on a const json object is
    // undefined for a key that is absent.
    if (!HasExactly(*envelope, {cloud_api::field::kBody}) ||
        !(*envelope)[cloud_api::field::kBody].is_string()) {
      Refuse(res, 400, "the envelope must be {\"body\": \"<request JSON>\"}");
      return std::nullopt;
    }
    return ParseObject((*envelope)[cloud_api::field::kBody].get_ref<const std::string&>(), res,
                       "the envelope's body");
  }

  // A key that TextMember does not accept arrives as an empty optional, which differs from the
  // configured key and is refused like a wrong one.
  bool CheckKey(const json& request, httplib::Response& res) {
    if (TextMember(request, cloud_api::field::kKey, context.settings.limits.max_id_bytes) !=
        context.settings.data_key) {
      Refuse(res, 400, "unknown data key");
      return false;
    }
    return true;
  }

  // A range of rows counted from 0, with `max` left out: min 20 and max 30 ask for the ten rows at
  // ranks 21 to 30.
  struct ListingRequest {
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::string userId;
  };

  // Checks the shape first, then the data key, then the range, so the values are read only once
  // they are known to be there. Equal bounds pass and ask for no rows, which still brings the
  // requester's rank.
  std::optional<ListingRequest> ParseListing(const json& request, httplib::Response& res) {
    const auto min = IntMember(request, cloud_api::field::kMin);
    const auto max = IntMember(request, cloud_api::field::kMax);
    const auto userId = TextMember(request, cloud_api::field::kUserId, context.settings.limits.max_id_bytes);
    if (!HasExactly(request, {cloud_api::field::kKey, cloud_api::field::kMin, cloud_api::field::kMax,
                              cloud_api::field::kUserId}) ||
        !min || !max || !userId) {
      Refuse(res, 400,
             "the request must be {\"key\": text, \"min\": integer, \"max\": integer, \"userId\": text}");
      return std::nullopt;
    }
    if (!CheckKey(request, res)) return std::nullopt;
    if (*min < 0 || *max < *min) {
      Refuse(res, 400, "min and max must satisfy 0 <= min <= max");
      return std::nullopt;
    }
    return ListingRequest{*min, *max, *userId};
  }

  // The social user id bound to the caller's identity when it is `userId`; otherwise refuses.
  bool CheckOwner(const std::string& identityId, const std::string& userId, httplib::Response& res) {
    const std::optional<std::string> bound = context.storage.IdentityBinding(identityId);
    // An empty binding counts as none. Without that test, a request with an empty userId would
    // match it.
    if (!bound || bound->empty() || *bound != userId) {
      Refuse(res, 403, "the identity is not linked to this user");
      return false;
    }
    return true;
  }

  // Answers one page of a board together with the requester's own rank. The rank differs from
  // caller to caller, so it is added around the shared rows text and stays out of the cache. The
  // cache key joins board, period and count, so a new month or week starts with an entry of its
  // own.
  void List(Board board, const json& request, httplib::Response& res) {
    const std::optional<ListingRequest> listing = ParseListing(request, res);
    if (!listing) return;
    const std::int64_t now = context.clock.NowSeconds();
    BoardPeriod which{board, board == Board::Monthly  ? MonthKey(now)
                             : board == Board::Weekly ? WeekKey(now)
                                                      : ""};
    // The width of the range is capped by max_rows: with a cap of 50, min 0 and max 200 give 50
    // rows. A shorter answer is not an error.
    const std::int32_t count = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{listing->max} - listing->min, context.settings.limits.max_rows));
    const Listing result = context.storage.List(which, listing->min, count, listing->userId);
    // Only the first page is kept rendered: any other offset is rendered for its request alone, so
    // requests cannot fill the cache with pages nobody asks for twice.
    const std::shared_ptr<const std::string> rows =
        listing->min == 0 ? rendered.Get(std::to_string(static_cast<int>(board)) + which.period + ":" +
                                             std::to_string(count),
                                         result.rows)
                          : std::make_shared<const std::string>(RenderedRows::Render(*result.rows));
    std::string body;
    // The 32 spare bytes cover what surrounds the rows: 10 for the opening, 8 for the rank's name,
    // up to 10 digits and the closing brace make 29.
    body.reserve(rows->size() + 32);
    body += "{\"scores\":";
    body += *rows;
    body += ",\"rank\":";
    body += std::to_string(result.requester_rank);
    body += '}';
    res.status = 200;
    res.set_content(std::move(body), "application/json");
  }

  // Takes the same request as a listing, so min and max must be valid although only userId is
  // used. A player without a record gets empty details, not an error.
  void GetUserDetails(const std::string& identityId, const json& request, httplib::Response& res) {
    const std::optional<ListingRequest> details = ParseListing(request, res);
    if (!details || !CheckOwner(identityId, details->userId, res)) return;
    const std::optional<std::string> data = context.storage.RecordData(details->userId);
    Reply(res, 200, json{{cloud_api::field::kDetails, data.value_or("")}});
  }

  // The record a save carries, checked member by member and written back in its declared order.
  std::optional<std::string> ParseRecord(const std::string& text, const std::string& userId,
                                         httplib::Response& res) {
    // With exceptions turned off, malformed text gives a discarded value, which is_object() then
    // rejects like any other wrong type.
    const json record = json::parse(text, nullptr, false);
    const std::size_t maxText = context.settings.limits.max_text_bytes;
    constexpr std::string_view kInts[] = {"points", "avatar", "coins",   "level",
                                          "rank",   "gems",   "striker", "freeze"};
    bool valid = record.is_object() &&
                 HasExactly(record, {"name", "id", "points", "avatar", "coins", "level", "rank", "gems",
                                     "timestamp", "striker", "strikers", "freeze"}) &&
                 TextMember(record, "name", maxText) && TextMember(record, "timestamp", maxText) &&
                 TextMember(record, "strikers", maxText) && TextMember(record, "id", maxText);
    // `valid` comes first so that IntMember is not called once a check has failed, for instance on
    // a value that is not an object.
    for (const std::string_view name : kInts) valid = valid && IntMember(record, name).has_value();
    if (!valid) {
      Refuse(res, 400, "data must be a player record");
      return std::nullopt;
    }
    // SaveScore has already tied userId to the caller's identity; this ties the record's text to
    // the same user, since that text is what gets stored and shown.
    if (record["id"] != userId) {
      Refuse(res, 403, "the record belongs to another user");
      return std::nullopt;
    }
    // ordered_json keeps the order of insertion, so the client's spacing and member order are gone
    // from the stored text. The names must match the list in HasExactly above, because a const
    // lookup of an absent one is undefined.
    ordered_json canonical;
    for (const char* name : {"name", "id", "points", "avatar", "coins", "level", "rank", "gems", "timestamp",
                             "striker", "strikers", "freeze"}) {
      canonical[name] = record[name];
    }
    return canonical.dump();
  }

  // Nothing is stored until each check has passed: shape, data key, ownership, score, delta and
  // record, in that order. The storage then has the last word, as only it can weigh the gain
  // against the player's earlier save.
  void SaveScore(const std::string& identityId, const json& request, httplib::Response& res) {
    const auto userId = TextMember(request, cloud_api::field::kUserId, context.settings.limits.max_id_bytes);
    const auto score = IntMember(request, cloud_api::field::kScore);
    const auto delta = IntMember(request, cloud_api::field::kScoreDelta);
    const auto data = TextMember(request, cloud_api::field::kData, kMaxRecordBytes);
    if (!HasExactly(request, {cloud_api::field::kKey, cloud_api::field::kUserId, cloud_api::field::kScore,
                              cloud_api::field::kScoreDelta, cloud_api::field::kData}) ||
        !userId || !score || !delta || !data) {
      return Refuse(
          res, 400,
          "the request must be {\"key\": text, \"userId\": text, \"score\": integer, \"scoreDelta\": "
          "integer, \"data\": text}");
    }
    if (!CheckKey(request, res) || !CheckOwner(identityId, *userId, res)) return;
    if (*score < 0) return Refuse(res, 400, "a score cannot be negative");
    // -1 marks a save for another cause than an XP gain; any other delta is an XP gain and must be one
    // the game can grant, or a forged delta would buy a weekly rank.
    if (*delta != -1 && (*delta < 0 || *delta > context.settings.limits.max_score_delta)) {
      return Refuse(res, 400, "the score delta is out of bounds");
    }
    const std::optional<std::string> record = ParseRecord(*data, *userId, res);
    if (!record) return;
    const std::int64_t now = context.clock.NowSeconds();
    const Limits& limits = context.settings.limits;
    // The daily limit also bounds a first save, which has no earlier total to be measured from:
    // with 5000 a day, a new player's first total may be at most 5000.
    const GainBounds bounds{limits.max_xp_per_minute, limits.max_xp_per_day, limits.max_xp_per_day};
    const SaveOutcome outcome =
        context.storage.SaveScore(ScoreSave{*userId, *score, std::max<std::int32_t>(*delta, 0), *record,
                                            MonthKey(now), WeekKey(now), now},
                                  &bounds);
    if (outcome == SaveOutcome::GainTooLarge) {
      return Refuse(res, 400, "the XP gained is more than the game can have paid since the last save");
    }
    Reply(res, 200, json{{cloud_api::field::kSaved, true}});
  }

  // The caller is authenticated before the name is looked up or the body is parsed, so an unknown
  // caller is turned away whatever it asked for.
  void Invoke(const httplib::Request& req, httplib::Response& res) {
    const std::optional<std::string> identityId = Authenticate(context, req, res);
    if (!identityId) return;
    const std::string name = req.matches[1];
    enum class Function { AllTime, Monthly, Weekly, Details, Save };
    // Built once, on the first call, and only read afterwards, so concurrent requests can share it
    // without a lock.
    static const std::unordered_map<std::string, Function> kFunctions = {
        {std::string(cloud_api::kFetchAllTimeScores), Function::AllTime},
        {std::string(cloud_api::kFetchMonthlyScores), Function::Monthly},
        {std::string(cloud_api::kFetchWeeklyScores), Function::Weekly},
        {std::string(cloud_api::kGetUserDetails), Function::Details},
        {std::string(cloud_api::kSaveScore), Function::Save}};
    const auto function = kFunctions.find(name);
    if (function == kFunctions.end()) return Refuse(res, 404, "unknown function");
    const std::optional<json> request = Unwrap(req, res);
    if (!request) return;
    // Listings need only an authenticated caller. Details and saves also receive the identity,
    // which CheckOwner compares with the user they name.
    switch (function->second) {
      case Function::AllTime:
        return List(Board::AllTime, *request, res);
      case Function::Monthly:
        return List(Board::Monthly, *request, res);
      case Function::Weekly:
        return List(Board::Weekly, *request, res);
      case Function::Details:
        return GetUserDetails(*identityId, *request, res);
      case Function::Save:
        return SaveScore(*identityId, *request, res);
    }
  }
};

}  // namespace

// The handler's shared pointer keeps the functions and their cache alive for as long as the server
// holds the route. The context is held by reference and must outlive the server's use of it. The
// pattern takes a name of 1 to 128 characters without a slash, which Invoke reads back as the
// first match.
void InstallFunctionRoutes(httplib::Server& server, Context& context) {
  auto functions = std::make_shared<Functions>(context);
  server.Post(
      std::string(cloud_api::kFunctionsRoute) + "([^/]{1,128})",
      [functions](const httplib::Request& req, httplib::Response& res) { functions->Invoke(req, res); });
}

}  // namespace cloud::internal
