/*
 * Builds the menu's leaderboard panel and the list's row template, and connects both to the
 * LeaderBoardManager. Tabs and the close button call the MenuManager; LeaderboardPanelLink passes
 * leaderboard requests on to the manager, which works on the objects it was given.
 * BuildLeaderboardPanel has to run before BindLeaderboardPanel, because binding finds objects by
 * the paths in leaderboard_panel. The template has to be registered before rows are made from it.
 */
#include "scenes/leaderboard_panel.h"

#include <string>

#include "menu/menu_neighbours.h"
#include "platform/ui.h"
#include "scenes/art/avatar_art.h"
#include "scenes/palette.h"

namespace scenes {
namespace {

using engine::GameObject;
using engine::TextAnchor;
namespace paths = leaderboard_panel;

// The tabs: a light face tinted by the manager, so the selected tab and the others differ by tint only.
constexpr art::Color kTabFace = art::Color::Hex(0xffffff);
// Tabs are built in the unselected colours; the manager gets both pairs when the panel is bound.
constexpr engine::Color kTabSelected(0.94f, 0.54f, 0.0f);
constexpr engine::Color kTabUnselected(0.2f, 0.27f, 0.42f);
constexpr engine::Color kTitleSelected = engine::Color::White();
constexpr engine::Color kTitleUnselected(0.66f, 0.73f, 0.85f);

constexpr glm::vec2 kCardSize{660, 1160};
// The list ends at 236 + 700 = 936 of the card's 1160, which leaves 224 for the pinned row of 168.
constexpr float kListTop = 236;
constexpr float kListHeight = 700;
constexpr float kListWidth = 600;

// Rank, picture, name and XP across a row of `width`; the own row and the template share it.
void BuildRowContent(UiBuilder& b, GameObject& row) {
  // The node names in a row are fixed by the paths in the header, so renaming one breaks the
  // lookup.
  GameObject& rank = b.Node("Rank", row);
  b.Rect(rank).Set({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {8, 0}, {104, 100});
  b.Label(rank, "-", {.size = 42, .color = palette::kGold, .shrinkTo = 26});

  GameObject& avatar = b.Node("Avatar", row);
  b.Rect(avatar).Set({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {116, 0}, {128, 128});
  b.AddImage(avatar, b.AvatarFrame()).raycastTarget = false;
  // The extra level is needed for the path "Avatar/Frame/Picture". The picture of 108 leaves a rim
  // of 10 inside the 128-unit avatar.
  GameObject& frame = UiBuilder::Full(b.Node("Frame", avatar));
  b.Decoration(frame, "Picture", b.Avatar(0), {0, 0}, {108, 108});

  GameObject& name = b.Node("Name", row);
  // The name takes the width between the picture and the points: 188 in the own row of 600, 156 in
  // a list row of 568. Longer names shrink down to size 22.
  b.Rect(name).Stretch(262, 0, 150, 0);
  b.Label(name, "", {.size = 34, .color = palette::kBody, .anchor = TextAnchor::kMiddleLeft, .shrinkTo = 22});

  GameObject& points = b.Node("Points", row);
  b.Rect(points).Set({1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-18, 12}, {136, 56});
  b.Label(points, "-",
          {.size = 36, .color = palette::kGold, .anchor = TextAnchor::kMiddleRight, .shrinkTo = 24});
  GameObject& caption = b.Node("XP Caption", row);
  // The caption's top edge meets the bottom edge of the points: -34 + 18 and 12 - 28 are both -16.
  b.Rect(caption).Set({1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-18, -34}, {136, 36});
  b.Label(caption, "XP",
          {.size = 24, .color = palette::kBody, .anchor = TextAnchor::kMiddleRight, .bold = false});
}

// The width is the list's 600 less the column's side padding of 16 and 16, so a row is 568 wide.
void BuildRow(GameObject& root) {
  UiBuilder b(root.device());
  root.AddComponent<engine::RectTransform>().SetSizeDelta({kListWidth - 32, paths::kRowHeight});
  b.AddImage(root, b.Field(palette::kRow, palette::kRowRim)).raycastTarget = false;
  BuildRowContent(b, root);
}

}  // namespace

// The manager is looked up at the time of the call, not stored. Without one the request is
// dropped, here and in the forwards below.
void LeaderboardPanelLink::LoadData() {
  if (auto* manager = core::LeaderBoardManager::getInstance()) manager->LoadData();
}
void LeaderboardPanelLink::GetAllTimeLeaderBoard() {
  if (auto* manager = core::LeaderBoardManager::getInstance()) manager->GetAllTimeLeaderBoard();
}
void LeaderboardPanelLink::GetTodaysLeaderBoard() {
  if (auto* manager = core::LeaderBoardManager::getInstance()) manager->GetTodaysLeaderBoard();
}
void LeaderboardPanelLink::GetWeeklyLeaderBoard() {
  if (auto* manager = core::LeaderBoardManager::getInstance()) manager->GetWeeklyLeaderBoard();
}
void LeaderboardPanelLink::Clear() {
  if (auto* manager = core::LeaderBoardManager::getInstance()) manager->clearList();
}

void BuildLeaderboardPanel(UiBuilder& b, GameObject& root, menu::MenuManager& m) {
  root.AddComponent<LeaderboardPanelLink>();
  UiBuilder::Dialog d = b.MakeDialog(root, "Leaderboard Panel", kCardSize);
  b.Ribbon(d.card, "LEADERBOARD", palette::kOrange);
  b.CloseButton(d.card, UiBuilder::Calls(m, [](menu::MenuManager& mm) { mm.HideLeaderBoard(); }));

  GameObject& tabs = UiBuilder::BelowTop(b.Node("Tabs", d.card), 0, 134, {600, 84});
  // `name` becomes part of the tab's path, `label` is the caption and `action` is the menu method
  // a tap calls.
  struct Tab {
    const char* name;
    const char* label;
    void (menu::MenuManager::*action)();
  };
  // The order of the periods: all time, month, week.
  const Tab entries[] = {
      {"All Time", "ALL TIME", &menu::MenuManager::OnClickAllTimeLeaderBoard},
      {"Month", "MONTH", &menu::MenuManager::OnClickTodaysLeaderBoard},
      {"Week", "WEEK", &menu::MenuManager::OnClickWeeksLeaderBoard},
  };
  // Centres at -200, 0 and 200 with a width of 190 leave gaps of 10 and fit the 600-unit strip.
  float x = -200;
  for (const Tab& tab : entries) {
    GameObject& object = UiBuilder::Centre(b.Node(tab.name, tabs), {x, 0}, {190, 80});
    // The method pointer is copied into the callback, because `entries` is gone by the time a tab
    // is tapped.
    b.TextButton(object, b.ButtonFace(kTabFace), tab.label, 28,
                 UiBuilder::Calls(m, [action = tab.action](menu::MenuManager& mm) { (mm.*action)(); }));
    // Needs the image and the "Label" child that TextButton has just made.
    object.GetComponent<engine::Image>()->color = kTabUnselected;
    object.transform().Find("Label")->gameObject().GetComponent<engine::Text>()->color = kTitleUnselected;
    x += 200;
  }

  GameObject& list = UiBuilder::BelowTop(b.Node("List", d.card), 0, kListTop, {kListWidth, kListHeight});
  b.AddImage(list, b.Field(palette::kWell, palette::kRowRim));
  // Clips the rows that are scrolled past the list's edges.
  list.AddComponent<engine::RectMask2D>();
  GameObject& content = b.Node("Content", list);
  // The pivot is at the top, so the content grows downwards as rows are added and the first row
  // stays in place.
  b.Rect(content).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, kListHeight});
  auto& column = content.AddComponent<engine::VerticalLayoutGroup>();
  column.spacing = paths::kRowSpacing;
  // 20 above the first row; the manager sizes the content to 208 a row plus 20.
  column.padding = {16, 16, 20, 0};
  // Three rows need 3 * 208 + 20 = 644 and fit into 700; a fourth makes it 852, which leaves 152
  // to scroll.
  list.AddComponent<engine::ScrollRect>().content = &b.Rect(content);

  // A sibling of the content, not a child, so it is not laid out as a row, does not scroll and is
  // drawn over the rows.
  GameObject& loader = UiBuilder::Full(b.Node("Loader", list));
  b.Decoration(loader, "Ball", b.Glyph(art::MenuGlyph::kBall), {0, 40}, {96, 96});
  b.TextAt(loader, "Text", "LOADING...", {0, -40}, {400, 50}, {.size = 30, .color = palette::kBody});

  GameObject& own =
      UiBuilder::FromBottom(b.Node("Player Item", d.card), 0, 118, {kListWidth, paths::kRowHeight});
  b.AddImage(own, b.Field(palette::kRow, palette::kGoldRim)).raycastTarget = false;
  BuildRowContent(b, own);

  GameObject& prompt =
      UiBuilder::FromBottom(b.Node("Login Prompt", d.card), 0, 118, {kListWidth, paths::kRowHeight});
  b.AddImage(prompt, b.Field(palette::kRow, palette::kRowRim)).raycastTarget = false;
  b.Decoration(prompt, "Icon", b.Glyph(art::MenuGlyph::kFriends), {-232, 0}, {84, 84});
  GameObject& text = b.Node("Text", prompt);
  b.Rect(text).Stretch(120, 0, 24, 0);
  b.Label(text, std::string(paths::kLoginPromptText),
          {.size = 32, .color = palette::kBody, .anchor = TextAnchor::kMiddleLeft, .shrinkTo = 24});
  // The own row and the login prompt occupy the same place, so one of them has to be hidden. The
  // panel starts with the prompt.
  own.SetActive(false);
  m.leaderBoardPanel = d.panel;
}

// The lookup includes inactive objects, since the panel and the own row are hidden at this point.
// A path that finds nothing yields null in the matching field.
void BindLeaderboardPanel(engine::Device& device, core::LeaderBoardManager& manager) {
  const auto object = [&device](std::string_view path) { return device.FindIncludingInactive(path); };
  const auto text = [&object](std::string_view path) -> engine::Text* {
    GameObject* found = object(path);
    return found ? found->GetComponent<engine::Text>() : nullptr;
  };
  const std::string_view tabs[] = {paths::kAllTimeTab, paths::kMonthTab, paths::kWeekTab};
  // The index is the period: for 1 the path ends in "Tabs/Month/Label".
  for (std::size_t i = 0; i < 3; ++i) manager.titles[i] = text(std::string(tabs[i]) + "/Label");
  manager.states = {kTitleSelected, kTitleUnselected};
  const auto background = [&object](std::string_view path) -> engine::Image* {
    GameObject* found = object(path);
    return found ? found->GetComponent<engine::Image>() : nullptr;
  };
  manager.allTimeTab = background(paths::kAllTimeTab);
  // The manager's today slot holds the month tab.
  manager.todayTab = background(paths::kMonthTab);
  manager.weeklyTab = background(paths::kWeekTab);
  manager.tabSelectedColor = kTabSelected;
  manager.tabUnSelectedColor = kTabUnselected;
  manager.listItem = std::string(paths::kRowTemplate);
  // Unlike the other fields, this one keeps its former value if the content is not found.
  if (GameObject* content = object(paths::kContent))
    manager.parentContainer = content->GetComponent<engine::RectTransform>();
  manager.loader = object(paths::kLoader);
  manager.playerItem = object(paths::kPlayerItem);
  manager.playerName = text(paths::kPlayerName);
  manager.playerRank = text(paths::kPlayerRank);
  manager.playerPoint = text(paths::kPlayerPoints);
  manager.playerImage = background(paths::kPlayerPicture);
  manager.fb = object(paths::kLoginPrompt);
  UiBuilder b(device);
  // Cleared first, so that binding again does not append a second set; index i stays picture i.
  manager.avatars.clear();
  for (int i = 0; i < art::AvatarCount(); ++i) manager.avatars.push_back(b.Avatar(i));
  // A newly built panel has no rows, so the data must not count as loaded.
  manager.dataLoaded = false;
}

// The manager's listItem is set to this same name, so the two have to stay equal.
void RegisterLeaderboardTemplates(engine::SceneCatalog& catalog) {
  catalog.RegisterTemplate(std::string(leaderboard_panel::kRowTemplate), BuildRow);
}

}  // namespace scenes
