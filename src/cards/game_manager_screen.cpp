// The card game's screen: the messages, the game-over panel, the player's picture and the tall-screen
// layout.
#include <string>

#include "cards/game_manager.h"
#include "core/leader_board_manager.h"
#include "core/profile_keys.h"
#include "platform/render.h"
#include "platform/social_network.h"
#include "platform/web.h"

namespace cards {
namespace {

// A reference that yields no object makes this a no-op, so callers need not check how the scene is
// wired.
void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* o = object.get()) o->SetActive(shown);
}
void SetText(const engine::Ref<engine::Text>& view, std::string text) {
  if (engine::Text* t = view.get()) t->text = std::move(text);
}

constexpr std::string_view kPictureQuery = "me/picture?type=square&width=200&height=200&redirect=false";

}  // namespace

// The text is set before the trigger fires, so the animation starts with the new message in place.
// The view is copied into a string, so the caller's buffer need not outlive the call.
void GameManager::ShowMessage(std::string_view text) {
  SetText(dealMessage, std::string(text));
  if (engine::Animator* move = dealAnimator.get()) move->SetTrigger(MOVE);
}

// The same amount applies to a win and a loss. Without a leader board manager it falls back to
// DEFAULT_GAME_XP, so the panel still has a figure.
int32_t GameManager::GameXp() const {
  const core::LeaderBoardManager* progression = core::LeaderBoardManager::instance;
  return progression ? progression->WIN_MATCH_XP : DEFAULT_GAME_XP;
}

// Fills the panel before showing it. An undecided playerWon counts as a loss: 0 coins and no
// trophy. This only displays the amounts and changes no balance.
void GameManager::showGameOverPanel() {
  const bool won = playerWon.value_or(false);
  SetText(playerName, core::profile::GetString(device().prefs(), core::profile::NAME));
  if (engine::Image* picture = winProfilePic.get()) {
    // Takes whatever picture profilePic holds at this moment; without one, the panel keeps its own
    // sprite.
    if (const engine::Image* shown = profilePic.get(); shown && shown->sprite)
      picture->sprite = shown->sprite;
  }
  // The panel tells what the game paid: the coins of a win, and the XP the game grants won or lost.
  SetText(winCoins, std::to_string(won ? WIN_COINS : 0) + " coins");
  SetText(xps, std::to_string(GameXp()) + " XP");
  Show(trophy, won);
  Show(youWinPanel, false);
  Show(gameOverPanel, true);
  Invoke("showAd", AD_DELAY, [this] { showAd(); });
}

void GameManager::ShowPicture(const engine::Sprite& sprite) {
  if (engine::Image* picture = profilePic.get()) picture->sprite = sprite;
}

// The stored avatar number picks the source: an index into avatars is shown at once, while
// FACEBOOK_PROFILE_AVATAR starts a request whose picture arrives later through two callbacks.
void GameManager::setProfilePicture() {
  const int32_t avatar = core::profile::GetInt(device().prefs(), core::profile::AVATAR);
  if (avatar != core::profile::FACEBOOK_PROFILE_AVATAR) {
    // The sign is tested before the cast, because a negative number would become a huge index. A
    // number outside the list leaves the current picture.
    if (avatar >= 0 && static_cast<std::size_t>(avatar) < avatars.size())
      ShowPicture(avatars[static_cast<std::size_t>(avatar)]);
    return;
  }
  auto* network = device().GetSubsystem<engine::social::SocialNetwork>();
  if (!network || !network->IsLoggedIn()) return;  // the scene's own picture stays
  engine::Device& dev = device();
  // The callbacks hold a copy of the reference instead of this, so a late answer does not go
  // through the GameManager.
  engine::Ref<engine::Image> picture = profilePic;
  network->API(kPictureQuery, engine::social::HttpMethod::Get,
               [&dev, picture](const engine::social::GraphResult& result) {
                 const nlohmann::json& answer = result.resultDictionary;
                 // The order matters: each test guards the next, since indexing a const JSON
                 // object by a key it lacks is undefined.
                 const bool ok = result.ok() && answer.is_object() && answer.contains("data") &&
                                 answer["data"].is_object() && answer["data"].contains("url") &&
                                 answer["data"]["url"].is_string();
                 if (!ok) {
                   dev.log().warn("ProfiilePicCallBack Error");
                   return;
                 }
                 engine::web::WebClient::Ensure(dev).DownloadTexture(
                     answer["data"]["url"].get<std::string>(),
                     [picture](std::shared_ptr<engine::Texture> texture) {
                       // The reference is resolved only now, because the image may have gone
                       // during the download.
                       engine::Image* shown = picture.get();
                       if (!shown || !texture) return;
                       // The whole picture, whatever its size, cut to its round frame.
                       shown->sprite = engine::DiscSprite(*texture);
                     });
               });
}

void GameManager::AdaptToScreen() {
  const engine::Screen& screen = device().screen();
  // The width test also prevents a division by zero. A 1080 by 2340 screen passes, while 1080 by
  // 1920 keeps the scene's layout.
  if (screen.width <= 0 || screen.height / screen.width < 2) return;
  // The order must match TALL_AREA_X, which is read with the same index.
  const engine::Ref<engine::GameObject>* areas[] = {&spadeContainer, &heartContainer, &clubesContainer,
                                                    &diamondContainer};
  for (std::size_t i = 0; i < 4; ++i) {
    engine::GameObject* area = areas[i]->get();
    if (!area) continue;
    glm::vec3 at = area->transform().position();
    at.x = TALL_AREA_X[i];
    area->transform().SetPosition(at);
  }
}

}  // namespace cards
