#pragma once
// The menu's panel of the maker's other games: each a name, a line about it and a button to its store
// page. The list and the store-page form are settings (scene values); the scene builds a row per game.

#include <string>
#include <string_view>
#include <vector>

#include "core/share_links.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace menu {

struct PromotedGame {
  std::string name;
  std::string tagline;
  std::string androidPackageId;  // its store page is `storePagePrefix` followed by this
};

class MoreGamesHandler : public engine::Component {
 public:
  static constexpr std::string_view FADE_TRIGGER = "fade";

  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Animator> anim;
  std::string storePagePrefix = std::string(core::links::STORE_PAGE_PREFIX);
  std::vector<PromotedGame> games = {
      {"Brevanta Carrom Club", "Flick, pocket, win.", "com.brevanta.carrom"},
      {"Brevanta Pool Stars", "Eight-ball with friends.", "com.brevanta.pool"},
      {"Brevanta Air Hockey", "Fast puck, two fingers.", "com.brevanta.airhockey"},
  };

  void ShowMoreGames();
  void GoBackToMenu();
  // A game's button: the store page of that package.
  void OpenPlayStoreGame(std::string_view androidpackageId);
  // A store this platform does not have: nothing happens.
  void OpenAppstoreStoreGame(std::string_view appIdentifier);

 private:
  void Fade() const;
};

}  // namespace menu
