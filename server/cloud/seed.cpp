#include "cloud/seed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cloud/account_name.h"
#include "cloud/password_hash.h"
#include "cloud/periods.h"
#include "cloud/random_id.h"

namespace cloud {

namespace {

constexpr std::array kFirstNames = {"Ada",   "Bo",   "Cleo", "Dario", "Elin", "Femi", "Gus",  "Hana",
                                    "Ivo",   "Jun",  "Kaia", "Lior",  "Mara", "Nico", "Oona", "Pim",
                                    "Quinn", "Rafa", "Sana", "Tomas", "Uma",  "Vik",  "Wren", "Xavi",
                                    "Yara",  "Zeno", "Amir", "Bea",   "Caio", "Dita", "Emre", "Fleur"};
constexpr std::array kLastNames = {"Achebe", "Berg",   "Costa",  "Dahl",  "Eze",   "Falk",
                                   "Gomes",  "Holm",   "Ito",    "Jovan", "Kaur",  "Lind",
                                   "Moreau", "Nagy",   "Okafor", "Pires", "Quist", "Rossi",
                                   "Silva",  "Tanaka", "Ueda",   "Varga", "Wolff", "Yilmaz"};

// The XP a player can gain at once: a lost or won match, a watched video, an invitation or a share.
constexpr std::array<std::int32_t, 6> kGains = {25, 50, 50, 20, 30, 50};

// The game's default level table, so a seeded record's level agrees with its XP.
constexpr std::array<std::int32_t, 20> kLevels = {200,   450,   750,   1100,  2900,  4400,  6400,
                                                  9000,  12800, 17000, 22000, 27800, 34000, 41000,
                                                  48500, 56500, 65250, 74500, 85000, 100000};
// Built-in avatar pictures of the game; a seeded player without one shows the stand-in's picture.
constexpr std::int32_t kBuiltInAvatars = 10;
constexpr std::int32_t kSocialPictureAvatar = -1;
constexpr std::int32_t kStrikerDesigns = 12;

// 100-nanosecond ticks from 1 January of year 1 to 1970, the game's form of a moment.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsPerDay = 86400;
// Seeded accounts get a random password nobody is told; their hashes need not resist a search.
constexpr int kSeedPasswordIterations = 1000;

struct PlannedSave {
  std::int64_t at = 0;
  std::int32_t score = 0;
  std::int32_t delta = 0;  // 0 for the save that carries the all-time history before the window
};

struct PlannedPlayer {
  std::string userId;
  std::string name;
  std::int32_t avatar = 0;
  std::int32_t coins = 0;
  std::int32_t gems = 0;
  std::int32_t striker = 0;
  std::string strikers;
  std::int32_t freeze = 0;
  std::string timestamp;
  std::vector<PlannedSave> saves;
};

std::int32_t LevelFor(std::int32_t xp) {
  const auto above =
      std::find_if(kLevels.begin(), kLevels.end(), [xp](std::int32_t entry) { return entry > xp; });
  return above == kLevels.end() ? static_cast<std::int32_t>(kLevels.size())
                                : static_cast<std::int32_t>(above - kLevels.begin()) + 1;
}

// The record exactly as the game writes it: its twelve members in order, no spaces.
std::string RecordJson(const PlannedPlayer& p, const std::string& name, std::int32_t points) {
  nlohmann::ordered_json record;
  record["name"] = name;
  record["id"] = p.userId;
  record["points"] = points;
  record["avatar"] = p.avatar;
  record["coins"] = p.coins;
  record["level"] = LevelFor(points);
  record["rank"] = 0;
  record["gems"] = p.gems;
  record["timestamp"] = p.timestamp;
  record["striker"] = p.striker;
  record["strikers"] = p.strikers;
  record["freeze"] = p.freeze;
  return record.dump();
}

class Planner {
 public:
  explicit Planner(const SeedOptions& options) : options_(options), random_(options.seed) {}

  PlannedPlayer Next() {
    PlannedPlayer p;
    p.userId = UniqueId();
    p.name = UniqueName();
    p.avatar = Chance(0.25) ? kSocialPictureAvatar : Uniform(0, kBuiltInAvatars - 1);
    p.coins = Uniform(0, 250000);
    p.gems = Uniform(0, 150);
    p.freeze = Uniform(0, 40);
    std::vector<std::int32_t> owned = {0, 1};
    for (std::int32_t design = 2; design < kStrikerDesigns; ++design) {
      if (Chance(0.2)) owned.push_back(design);
    }
    p.striker = owned[static_cast<std::size_t>(Uniform(0, static_cast<std::int32_t>(owned.size()) - 1))];
    for (std::size_t i = 0; i < owned.size(); ++i) p.strikers += (i ? ":" : "") + std::to_string(owned[i]);

    const std::int64_t window = options_.history_days * kSecondsPerDay;
    // Most players have a modest total; a few have played for years.
    const double u = Unit();
    std::int32_t score = 1 + static_cast<std::int32_t>(60000.0 * u * u * u);
    p.saves.push_back(PlannedSave{options_.now - window, score, 0});
    // Some players come back every day, others once in a while; the gains lean towards the recent past,
    // so this week and month are busy and earlier periods hold the rest.
    const std::int32_t gains = Uniform(1, 20);
    std::vector<std::int64_t> times;
    for (std::int32_t i = 0; i < gains; ++i) {
      const auto back = static_cast<std::int64_t>(static_cast<double>(window) * std::pow(Unit(), 1.5));
      times.push_back(options_.now - std::min(back, window - 1));
    }
    std::sort(times.begin(), times.end());
    for (const std::int64_t at : times) {
      const std::int32_t gain = kGains[static_cast<std::size_t>(Uniform(0, kGains.size() - 1))];
      score += gain;
      p.saves.push_back(PlannedSave{at, score, gain});
    }
    const std::int64_t challengeAt =
        options_.now - static_cast<std::int64_t>(Unit() * static_cast<double>(window));
    p.timestamp = std::to_string(kUnixEpochTicks + challengeAt * kTicksPerSecond);
    return p;
  }

 private:
  std::int32_t Uniform(std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random_);
  }
  std::int32_t Uniform(std::int32_t low, std::size_t high) {
    return Uniform(low, static_cast<std::int32_t>(high));
  }
  double Unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }
  bool Chance(double p) { return Unit() < p; }

  // 16 decimal digits, the first not zero: the stand-in's own form of a user id.
  std::string UniqueId() {
    for (;;) {
      constexpr std::uint64_t kLow = 1'000'000'000'000'000ULL;
      std::string id = std::to_string(kLow + random_() % (9 * kLow));
      if (ids_.insert(id).second) return id;
    }
  }

  // "First Last", then "First Last 2", "First Last 3", ... for the same pair: counted, not searched,
  // so a million players cost no more per name than a hundred.
  std::string UniqueName() {
    const std::string base =
        std::string(kFirstNames[static_cast<std::size_t>(Uniform(0, kFirstNames.size() - 1))]) + " " +
        kLastNames[static_cast<std::size_t>(Uniform(0, kLastNames.size() - 1))];
    const int n = ++names_[base];
    return n == 1 ? base : base + " " + std::to_string(n);
  }

  const SeedOptions& options_;
  std::mt19937_64 random_;
  std::unordered_set<std::string> ids_;
  std::unordered_map<std::string, int> names_;
};

// Players written per transaction: large enough that commits are few, small enough that a listing
// served meanwhile waits little for the writer.
constexpr std::int64_t kPlayersPerBatch = 2000;

// A seeded account's password is nobody's: a random hash no password matches, which costs nothing to
// make (a real hash of a random password would take minutes for a million players).
BulkPlayer ToBulk(PlannedPlayer&& p) {
  BulkPlayer bulk;
  bulk.account = Account{p.userId, p.name, NewIdentityId(), NewIdentityId(), kSeedPasswordIterations};
  for (const PlannedSave& save : p.saves) {
    bulk.saves.push_back(
        ScoreSave{p.userId, save.score, save.delta, {}, MonthKey(save.at), WeekKey(save.at), save.at});
  }
  return bulk;
}

}  // namespace

std::optional<SeedReport> SeedPlayers(SqliteStorage& storage, const SeedOptions& options,
                                      std::string& error) {
  if (options.players < 1 || options.history_days < 1) {
    error = "players and history days must be at least 1";
    return std::nullopt;
  }
  Planner planner(options);
  SeedReport report;
  // The plan of each player is kept beside its bulk form only until the batch is written, for the
  // record texts.
  std::unordered_map<std::string, PlannedPlayer> planned;
  const auto record = [&](const BulkPlayer& player, const std::string& name, const ScoreSave& save) {
    return RecordJson(planned.at(player.account.user_id), name, save.score);
  };
  for (std::int64_t begin = 0; begin < options.players; begin += kPlayersPerBatch) {
    std::vector<BulkPlayer> batch;
    planned.clear();
    for (std::int64_t i = begin; i < std::min(options.players, begin + kPlayersPerBatch); ++i) {
      PlannedPlayer p = planner.Next();
      report.saves += static_cast<std::int64_t>(p.saves.size());
      // The seed's first player marks the whole set: its account exists once a run of this seed has
      // been written.
      if (i == 0 && storage.AccountById(p.userId)) {
        error = "the players of seed " + std::to_string(options.seed) +
                " are already in this database; seeding them again would count their gains twice (use "
                "another --seed to add other players)";
        return std::nullopt;
      }
      PlannedPlayer copy = p;
      batch.push_back(ToBulk(std::move(copy)));
      planned.emplace(p.userId, std::move(p));
    }
    storage.WritePlayers(batch, record);
  }
  report.players = options.players;
  return report;
}

bool MakeFriends(Storage& storage, const std::vector<std::string>& pairs, std::int64_t now,
                 std::string& error) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const std::string& pair : pairs) {
    const std::size_t comma = pair.find(',');
    if (comma == std::string::npos || pair.find(',', comma + 1) != std::string::npos) {
      error = "--friends wants NAME,NAME, got '" + pair + "'";
      return false;
    }
    std::array<std::string, 2> ids;
    for (int i = 0; i < 2; ++i) {
      const std::string raw = i == 0 ? pair.substr(0, comma) : pair.substr(comma + 1);
      const std::optional<std::string> name = NormalAccountName(raw, 64);
      const std::optional<Account> account = name ? storage.AccountByName(*name) : std::nullopt;
      if (!account) {
        error = "no account is named '" + raw + "' (a name's first login creates its account)";
        return false;
      }
      ids[i] = account->user_id;
    }
    if (ids[0] == ids[1]) {
      error = "an account cannot befriend itself: '" + pair + "'";
      return false;
    }
    found.emplace_back(ids[0], ids[1]);
  }
  for (const auto& [a, b] : found) storage.AddFriends(a, b, now);
  return true;
}

}  // namespace cloud
