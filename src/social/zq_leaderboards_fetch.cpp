// The period listings: the request, the answer, the 5-minute cache of a logged-out player and the
// stored time of each period's last download.
#include <charconv>
#include <ctime>
#include <limits>
#include <variant>

#include "cloud_api/envelope.h"
#include "cloud_api/functions.h"
#include "core/profile_keys.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/social_network.h"
#include "social/aws_lambda.h"
#include "social/zq_leaderboard_local_player.h"
#include "social/zq_leaderboards.h"

namespace social::ZQModel {

namespace {

using nlohmann::json;

// The fetch dates' binary date form: the top bit marks a local time, whose ticks are stored as the
// moment in universal time; the next bit marks a time already in universal time.
constexpr uint64_t kLocalKind = 0x8000'0000'0000'0000ULL;
constexpr uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFULL;
// A local time just after year 1 whose universal time lies before it wraps round to just below this.
constexpr int64_t kTicksCeiling = 0x4000'0000'0000'0000LL;

std::optional<int32_t> IntMember(const json& object, std::string_view name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  const auto value = it->get<int64_t>();
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) return std::nullopt;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<ZQLeaderboards::ZQLListingResponse> ZQLeaderboards::ZQLListingResponse::Parse(
    std::string_view text) {
  const json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  const auto scores = parsed.find(cloud_api::field::kScores);
  if (scores == parsed.end() || !scores->is_array()) return std::nullopt;
  ZQLListingResponse response;
  if (parsed.contains(cloud_api::field::kRank)) {
    const std::optional<int32_t> rank = IntMember(parsed, cloud_api::field::kRank);
    if (!rank) return std::nullopt;
    response.rank = *rank;
  }
  for (const json& entry : *scores) {
    // An entry the reader cannot take is skipped, as one whose data is not a record is.
    if (!entry.is_object()) continue;
    ZQLListingResponseScore score;
    const std::optional<int32_t> rank = IntMember(entry, cloud_api::field::kRank);
    const std::optional<int32_t> points = IntMember(entry, cloud_api::field::kScore);
    const auto data = entry.find(cloud_api::field::kData);
    if (!rank || !points || data == entry.end() || !data->is_string()) continue;
    score.rank = *rank;
    score.score = *points;
    score.data = data->get<std::string>();
    if (const auto user = entry.find(cloud_api::field::kUserId); user != entry.end() && user->is_string()) {
      score.userId = user->get<std::string>();
    }
    response.scores.push_back(std::move(score));
  }
  return response;
}

std::string ZQLeaderboards::FetchDateKey(Timestamp period) {
  return core::profile::LeaderboardFetchDateKey(static_cast<int>(period));
}

int64_t ZQLeaderboards::NowUtcTicks() const {
  const int64_t local = device_.app().LocalTicks();
  // The local clock may be set by a test; the zone's offset is the machine's, taken at the present.
  const std::time_t seconds = std::time(nullptr);
  std::tm parts{};
  const long offset = localtime_r(&seconds, &parts) != nullptr ? parts.tm_gmtoff : 0;
  return local - int64_t{offset} * engine::kTicksPerSecond;
}

std::string ZQLeaderboards::FetchDateText(int64_t utcTicks) {
  // A moment before year 1 in universal time (the first hours of year 1 east of Greenwich) wraps round,
  // as the binary form keeps it.
  const int64_t stored = utcTicks < 0 ? kTicksCeiling + utcTicks : utcTicks;
  return std::to_string(static_cast<int64_t>(static_cast<uint64_t>(stored) | kLocalKind));
}

std::optional<int64_t> ZQLeaderboards::ParseFetchDate(std::string_view text) {
  int64_t binary = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, binary);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  auto ticks = static_cast<int64_t>(static_cast<uint64_t>(binary) & kTicksMask);
  if ((static_cast<uint64_t>(binary) & kLocalKind) != 0 && ticks > kTicksCeiling - engine::kTicksPerDay) {
    ticks -= kTicksCeiling;
  }
  // Beyond the last moment a date can name: the form of no date at all.
  if (ticks > engine::kMaxTicks) return std::nullopt;
  return ticks;
}

int64_t ZQLeaderboards::LastFetchDate(Timestamp period) const {
  const int64_t fallback = NowUtcTicks() - engine::kTicksPerDay;
  const std::optional<engine::Prefs::Value> value = device_.prefs().Get(FetchDateKey(period));
  if (!value) return fallback;
  const std::string* text = std::get_if<std::string>(&*value);
  const std::optional<int64_t> stored = text ? ParseFetchDate(*text) : std::nullopt;
  if (!stored) {
    device_.log().warn("Failed to convert string to Int64");
    return fallback;
  }
  return *stored;
}

void ZQLeaderboards::SetLastFetchDate(int64_t utcTicks, Timestamp period) {
  device_.prefs().SetString(FetchDateKey(period), FetchDateText(utcTicks));
}

void ZQLeaderboards::ValidatePlayers(Timestamp period) {
  const auto cached = players.find(period);
  if (cached == players.end()) return;
  // Exactly five minutes still counts as fresh.
  if (NowUtcTicks() - LastFetchDate(period) > CacheTicks) players.erase(cached);
}

void ZQLeaderboards::FetchPlayers(Timestamp period, PlayersCallback callback) {
  const engine::social::SocialNetwork& network = engine::social::SocialNetwork::Ensure(device_);
  if (!network.IsLoggedIn()) {
    ValidatePlayers(period);
    const auto cached = players.find(period);
    if (cached != players.end() && !cached->second.empty()) {
      if (callback) callback(cached->second);
      return;
    }
  }
  ZQLListingPayload request;
  if (network.IsLoggedIn()) request.userId = network.UserId();
  AWSLambda::Invoke(
      ZQLeaderboardExtension::AWSLambdaFunction(period), cloud_api::Envelope(request.ToJson().dump()),
      [weak = weak_from_this(), period, userId = request.userId,
       callback = std::move(callback)](const std::optional<engine::cloud::InvokeResult>& result) {
        const std::shared_ptr<ZQLeaderboards> self = weak.lock();
        if (!self) return;
        std::optional<std::string> error;
        if (!result) {
          error = "no cloud client";
        } else if (!result->ok()) {
          error = *result->exception;
        }
        self->OnPlayers(period, userId, error, result ? result->payload : std::string(), callback);
      });
}

void ZQLeaderboards::OnPlayers(Timestamp period, const std::string& requestedUserId,
                               const std::optional<std::string>& error, const std::string& payload,
                               const PlayersCallback& callback) {
  std::optional<ZQLListingResponse> response;
  if (!error) response = ZQLListingResponse::Parse(payload);
  if (!response) {
    device_.log().warn("Failed to fetch playerd from {} leaderboards. Error: {}",
                       ZQLeaderboardExtension::StringValue(period),
                       error.value_or("the answer is not a listing"));
    return;
  }
  std::vector<ZQLeaderboardPlayer> list;
  list.reserve(response->scores.size());
  for (const ZQLListingResponseScore& score : response->scores) {
    std::optional<ZQLeaderboardPlayer> record = ZQLeaderboardPlayer::Parse(score.data);
    if (!record) continue;
    record->rank = score.rank;
    record->points = score.score;
    list.push_back(std::move(*record));
  }
  // The rank belongs to the account that asked: after a switch of accounts it is not the record's.
  if (localPlayer && response->rank >= 1 && !requestedUserId.empty() && localPlayer->id == requestedUserId) {
    localPlayer->SetRank(period, response->rank);
  }
  players[period] = list;
  SetLastFetchDate(NowUtcTicks(), period);
  if (callback) callback(players[period]);
}

}  // namespace social::ZQModel
