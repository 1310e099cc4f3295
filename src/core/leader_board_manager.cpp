#include "core/leader_board_manager.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "core/balance.h"
#include "core/internal/persistent_singleton.h"
#include "core/level_up_announcer.h"
#include "core/profile_cloud.h"
#include "platform/prefs.h"
#include "platform/social_network.h"

namespace core {
namespace {

// Splits at every ':', keeping empty pieces, so "200:" is two pieces of which the second is not a number.
std::vector<std::string_view> SplitPieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = text.find(':', start);
    if (colon == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, colon - start));
    start = colon + 1;
  }
}

// A whole piece as a 32-bit decimal integer; empty for anything else (spaces, signs other than a
// leading minus, trailing characters, out of range).
std::optional<int32_t> ParseDecimal(std::string_view piece) {
  int32_t value = 0;
  const char* end = piece.data() + piece.size();
  const auto [ptr, ec] = std::from_chars(piece.data(), end, value);
  if (ec != std::errc() || ptr != end || piece.empty()) return std::nullopt;
  return value;
}

// 1 + the index of the first entry greater than the XP; the table length when none is. A total equal
// to an entry therefore already counts for the higher level.
int32_t LevelFor(const std::vector<int32_t>& table, int32_t xp) {
  const auto above = std::find_if(table.begin(), table.end(), [xp](int32_t entry) { return entry > xp; });
  if (above == table.end()) return static_cast<int32_t>(table.size());
  return static_cast<int32_t>(above - table.begin()) + 1;
}

}  // namespace

void LeaderBoardManager::Awake() {
  if (!internal::ClaimPersistentSlot(instance, *this)) {
    LeaderBoardManager& survivor = *instance.Get();
    HandOverSceneReferences(survivor);
    survivor.setLevelAndXP();
    device().DestroyImmediate(gameObject());
    return;
  }
  Invoke("setLevelAndXP", FIRST_RECOMPUTE_DELAY, [this] { setLevelAndXP(); });
}

void LeaderBoardManager::OnDestroy() {
  internal::ReleasePersistentSlot(instance, *this);
}

void LeaderBoardManager::HandOverSceneReferences(LeaderBoardManager& survivor) const {
  // The references of the new menu scene replace the survivor's, which died with the old scene.
  survivor.levelNumber = levelNumber;
  survivor.level = level;
  HandOverScreenReferences(survivor);
}

// ---- level table ----

void LeaderBoardManager::createLevels() {
  std::vector<int32_t> table;
  table.reserve(GENERATED_LEVEL_COUNT);
  int32_t entry = 200;
  table.push_back(entry);
  for (int32_t i = 1; i < GENERATED_LEVEL_COUNT; ++i) {
    entry += 200 + 50 * i;
    table.push_back(entry);
  }
  levels = std::move(table);
}

void LeaderBoardManager::fillLevels() {
  if (LEVELS.empty()) {
    createLevels();
    return;
  }
  const std::vector<std::string_view> pieces = SplitPieces(LEVELS);
  if (pieces.size() == 1) return;  // keeps the previous table, or none

  std::vector<int32_t> table;
  table.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    const std::optional<int32_t> entry = ParseDecimal(piece);
    if (!entry) {
      // A broken setting must not stop progression (no table means XP gains are refused), so the player
      // gets the generated table rather than none.
      device().log().error("level table '{}': '{}' is not a decimal integer; using the generated table",
                           LEVELS, piece);
      createLevels();
      return;
    }
    table.push_back(*entry);
  }
  levels = std::move(table);
}

// ---- progression ----

void LeaderBoardManager::setLevelAndXP() {
  fillLevels();
  if (!levels || levels->empty()) return;
  const std::vector<int32_t>& table = *levels;

  engine::Prefs& prefs = device().prefs();
  const int32_t xp = profile::GetInt(prefs, profile::XP);
  const int32_t levelNow = LevelFor(table, xp);
  profile::SetInt(prefs, profile::LEVEL, levelNow);

  // Without the menu's labels no menu scene is loaded, and there is no level-up check to call either.
  engine::Text* number = levelNumber.get();
  if (!number) return;
  number->text = std::to_string(levelNow);
  if (engine::Text* progress = level.get()) {
    const std::size_t targetIndex =
        std::min<std::size_t>(static_cast<std::size_t>(levelNow), table.size()) - 1;
    progress->text = std::to_string(xp) + std::string(TARGET_SEPARATOR) + std::to_string(table[targetIndex]);
  }

  engine::GameObject* menu = device().Find(MENU_MANAGER_OBJECT);
  if (!menu) return;
  if (auto* announcer = menu->GetComponent<LevelUpAnnouncer>()) announcer->CanShowLevelUp();
}

int32_t LeaderBoardManager::UpdatePlayerPoints(int32_t xps) {
  if (!levels) return -1;

  engine::Prefs& prefs = device().prefs();
  const int32_t total = ChangeBalance(prefs, profile::XP, xps);

  // The flag compares against the target shown for the stored level. At the top level there is no next
  // level to announce, so a gain there raises nothing (otherwise every match at the top would announce
  // the same level again with its bonus). A stored level below 1 names no target; the recomputation
  // below corrects it.
  const int32_t storedLevel = profile::GetInt(prefs, profile::LEVEL);
  const auto length = static_cast<int64_t>(levels->size());
  if (storedLevel >= 1 && storedLevel < length &&
      total >= (*levels)[static_cast<std::size_t>(storedLevel - 1)]) {
    profile::SetInt(prefs, profile::LEVEL_UP, 1);
    profile::SetInt(prefs, profile::LEVEL, storedLevel + 1);
  }
  // Also corrects "level" when one gain crosses several thresholds.
  setLevelAndXP();

  saveXpAndLevels(total, xps);
  return total;
}

// ---- cloud copy ----

void LeaderBoardManager::GetUserScore(std::function<void(bool ok)> done) {
  const auto* network = device().GetSubsystem<engine::social::SocialNetwork>();
  if (!network || !network->IsLoggedIn()) {
    device().log().info("Not loggedIn");
    return;
  }
  ProfileCloud* cloud = device().GetSubsystem<ProfileCloud>();
  if (!cloud) {
    if (done) done(false);
    return;
  }
  cloud->Download([self = engine::Ref<LeaderBoardManager>(this), done = std::move(done)](bool ok) {
    LeaderBoardManager* manager = self.get();
    if (ok && manager) {
      manager->device().log().info("Success: Fetched data {}",
                                   profile::GetString(manager->device().prefs(), profile::NAME));
      manager->setLevelAndXP();
    }
    if (done) done(ok);
  });
}

ProfileCloud* LeaderBoardManager::ReadyCloud() const {
  auto* cloud = device().GetSubsystem<ProfileCloud>();
  return cloud && cloud->IsReady() ? cloud : nullptr;
}

bool LeaderBoardManager::IsCloudCopyReady() const {
  return ReadyCloud() != nullptr;
}

void LeaderBoardManager::UpdatePlayerDetail(std::string_view name, int32_t avatar) {
  ProfileCloud* cloud = ReadyCloud();
  if (!cloud) return;
  cloud->SetRecordNameAndAvatar(name, avatar);
  cloud->Save(-1);
}

void LeaderBoardManager::UpdatePlayerCoins(int32_t coins) {
  ProfileCloud* cloud = ReadyCloud();
  if (!cloud) return;
  // Set before the merge, which keeps the larger of store and record: a lowered balance must lower the
  // record too, or the cloud's larger value would come back.
  cloud->SetRecordCoins(coins);
  cloud->Save(-1);
}

void LeaderBoardManager::UpdatePlayerDetails() {
  if (ProfileCloud* cloud = ReadyCloud()) cloud->Save(-1);
}

void LeaderBoardManager::UpdatePlayerStriker() {
  if (ProfileCloud* cloud = ReadyCloud()) cloud->Save(-1);
}

void LeaderBoardManager::saveXpAndLevels(int32_t xp, int32_t delta) {
  ProfileCloud* cloud = ReadyCloud();
  if (!cloud) return;
  cloud->SetRecordPoints(xp);
  cloud->Save(delta);
}

void LeaderBoardManager::synchPlayerCoins(int32_t coins) {
  if (LeaderBoardManager* manager = instance) manager->UpdatePlayerCoins(coins);
}

void LeaderBoardManager::synchPlayerDetails() {
  if (LeaderBoardManager* manager = instance) manager->UpdatePlayerDetails();
}

}  // namespace core
