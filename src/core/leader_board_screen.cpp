// The leaderboard screen side of LeaderBoardManager: the three tabs, the rows of a listing, the own row
// and the pictures. The listings and the login come from the device's LeaderboardSource.
#include <string>

#include "core/audio_manager.h"
#include "core/leader_board_manager.h"
#include "core/scene_views.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/web.h"

namespace core {
namespace {

// The tab of each period, in the order of `titles`.
std::size_t TabOf(LeaderboardPeriod period) {
  // The enum's numbers 0, 1 and 2 serve directly as indices into `titles`, so renumbering a period
  // would select another tab's label.
  return static_cast<std::size_t>(period);
}

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* shown = object.get()) shown->SetActive(active);
}

// Null both when the row has no such child and when the child carries no Text, so callers test the
// result and leave that column alone.
engine::Text* ChildText(engine::GameObject& row, std::string_view name) {
  engine::Transform* child = row.transform().Find(name);
  return child ? child->gameObject().GetComponent<engine::Text>() : nullptr;
}

// "Avatar", then its first child's first child: the picture of a row.
engine::Image* RowPicture(engine::GameObject& row) {
  // Each step passes a null on, so a row built without this nesting yields no picture instead of a
  // crash.
  engine::Transform* avatar = row.transform().Find("Avatar");
  engine::Transform* frame = avatar ? avatar->GetChild(0) : nullptr;
  engine::Transform* picture = frame ? frame->GetChild(0) : nullptr;
  return picture ? picture->gameObject().GetComponent<engine::Image>() : nullptr;
}

}  // namespace

// With redirect=false the graph answers with data that holds the picture's address instead of
// redirecting to the image. For the id "42" the path starts with "/42/picture?type=square".
std::string LeaderBoardManager::PicturePath(std::string_view userId) {
  return "/" + std::string(userId) + "/picture?type=square&width=100&height=100&redirect=false";
}

LeaderboardSource* LeaderBoardManager::Source() const {
  return device().GetSubsystem<LeaderboardSource>();
}

// Copies what belongs to the screen, together with `dataLoaded`: a false flag here lets the
// survivor's next LoadData fill the new screen. The survivor's selected tab and period are not
// touched.
void LeaderBoardManager::HandOverScreenReferences(LeaderBoardManager& survivor) const {
  survivor.titles = titles;
  survivor.states = states;
  survivor.todayTab = todayTab;
  survivor.allTimeTab = allTimeTab;
  survivor.weeklyTab = weeklyTab;
  survivor.tabSelectedColor = tabSelectedColor;
  survivor.tabUnSelectedColor = tabUnSelectedColor;
  survivor.listItem = listItem;
  survivor.parentContainer = parentContainer;
  survivor.loader = loader;
  survivor.playerItem = playerItem;
  survivor.playerName = playerName;
  survivor.playerRank = playerRank;
  survivor.playerPoint = playerPoint;
  survivor.playerImage = playerImage;
  survivor.fb = fb;
  survivor.avatars = avatars;
  survivor.dataLoaded = dataLoaded;
}

// Fills the own row's name and picture, then opens the weekly tab. ShowRows sets `dataLoaded` once
// a listing has rows, and from then on this returns at once until ResetLoaderFlag.
void LeaderBoardManager::LoadData() {
  if (dataLoaded) return;
  const engine::Prefs& prefs = device().prefs();
  SetText(playerName, profile::GetString(prefs, profile::NAME));
  const LeaderboardSource* source = Source();
  const std::optional<std::string> userId = source ? source->LoggedInUserId() : std::nullopt;
  // Without a login the id is empty, and loadAvatar then makes no photo request; a built-in avatar
  // needs no id and still appears.
  loadAvatar(playerImage, profile::GetInt(prefs, profile::AVATAR_FOR_PICTURE), userId.value_or(""));
  GetWeeklyLeaderBoard();
}

void LeaderBoardManager::GetAllTimeLeaderBoard() {
  SelectTab(LeaderboardPeriod::AllTime);
}

void LeaderBoardManager::GetTodaysLeaderBoard() {
  SelectTab(LeaderboardPeriod::Monthly);
}

void LeaderBoardManager::GetWeeklyLeaderBoard() {
  SelectTab(LeaderboardPeriod::Weekly);
}

// Both fields must go together: with the old selection kept, SelectTab would take the weekly tab
// for already open and LoadData would fetch nothing.
void LeaderBoardManager::ResetLoaderFlag() {
  dataLoaded = false;
  selectedTitle_ = {};
}

// Paints the tabs, records the selection, empties the list and requests the new one, in that
// order. The source may deliver a cached list before FetchPlayers returns, so the selection must
// already be stored for ShowRows to accept it, and clearing later would wipe the new rows.
void LeaderBoardManager::SelectTab(LeaderboardPeriod period) {
  engine::Text* label = titles[TabOf(period)].get();
  // Without the menu's screen there is nothing to show; a tab already selected sends nothing.
  if (!label || selectedTitle_.get() == label) return;

  if (AudioManager* audio = AudioManager::getInstance()) audio->PlaySound(AudioManager::PLAY_CLICK);
  // Every other label is coloured as not selected, not only the previous one: after a reset the
  // previous selection is forgotten but its label still shows it.
  for (const engine::Ref<engine::Text>& title : titles) {
    if (engine::Text* other = title.get()) other->color = states[1];
  }
  // Pairs each background with its period by name, because `todayTab` stands for the Monthly
  // listing.
  const std::pair<LeaderboardPeriod, engine::Image*> backgrounds[] = {
      {LeaderboardPeriod::AllTime, allTimeTab.get()},
      {LeaderboardPeriod::Monthly, todayTab.get()},
      {LeaderboardPeriod::Weekly, weeklyTab.get()}};
  for (const auto& [tab, background] : backgrounds) {
    if (background) background->color = tab == period ? tabSelectedColor : tabUnSelectedColor;
  }
  label->color = states[0];
  selectedTitle_ = label;
  selectedPeriod_ = period;

  clearList();
  loadList(period);
}

void LeaderBoardManager::clearList() {
  SetText(playerRank, std::string(NO_FIGURE));
  SetText(playerPoint, std::string(NO_FIGURE));
  if (engine::RectTransform* content = parentContainer.get()) {
    engine::Transform& container = content->gameObject().transform();
    for (std::size_t i = 0; i < container.childCount(); ++i)
      device().Destroy(container.GetChild(i)->gameObject());
    // A new listing starts at its first row: the list scrolled down (or gliding) for the last one must
    // not open the next one in its middle.
    if (engine::Transform* list = container.parent()) {
      if (auto* scroll = list->gameObject().GetComponent<engine::ScrollRect>()) scroll->StopMovement();
    }
    content->SetAnchoredPosition({content->anchoredPosition().x, 0.0f});
  }
  SetActive(loader, true);
}

// The own row and the `fb` object exclude each other: a login shows the first, no login or no
// source shows the second. Without a source the loader stays on.
void LeaderBoardManager::loadList(LeaderboardPeriod period) {
  LeaderboardSource* source = Source();
  const bool loggedIn = source && source->LoggedInUserId().has_value();
  SetActive(playerItem, loggedIn);
  SetActive(fb, !loggedIn);
  if (!source) return;
  // The listing may arrive after this component is gone, so the callback holds a Ref and checks
  // it. The period travels along so that ShowRows can recognise a late answer.
  source->FetchPlayers(period, [self = engine::Ref<LeaderBoardManager>(this),
                                period](const std::vector<LeaderboardRow>& rows) {
    if (LeaderBoardManager* manager = self.get()) manager->ShowRows(period, rows);
  });
}

void LeaderBoardManager::ShowRows(LeaderboardPeriod period, const std::vector<LeaderboardRow>& rows) {
  // A listing that arrives after another tab was chosen would put one period's rows under another's tab.
  if (period != selectedPeriod_ || !selectedTitle_.get()) return;
  SetActive(loader, false);
  // An empty listing still ends the loader, but `dataLoaded` goes back to false so that LoadData
  // is not blocked. Fetching the same tab again also needs ResetLoaderFlag, since the tab remains
  // selected.
  if (rows.empty()) {
    dataLoaded = false;
    return;
  }
  dataLoaded = true;

  LeaderboardSource* source = Source();
  // Without a standing the placeholders from clearList stay. A player the backend does not rank
  // gets a random rank from the UNRANKED range, drawn anew for each listing, so the number may
  // change between visits.
  if (const std::optional<LeaderboardStanding> own = source ? source->LocalStanding(period) : std::nullopt) {
    const int32_t rank = own->rank > 0 ? own->rank : device().random().Range(UNRANKED_MIN, UNRANKED_MAX + 1);
    SetText(playerRank, std::to_string(rank));
    SetText(playerPoint, std::to_string(own->points));
  }

  engine::RectTransform* content = parentContainer.get();
  if (!content) return;
  // Only the height follows the listing; 20 rows give 20 times ROW_PITCH plus CONTENT_MARGIN.
  content->SetSizeDelta(
      {content->sizeDelta().x, ROW_PITCH * static_cast<float>(rows.size()) + CONTENT_MARGIN});

  const std::optional<std::string> self = source ? source->LoggedInUserId() : std::nullopt;
  for (const LeaderboardRow& row : rows) {
    if (self && row.id == *self) continue;  // the local player has the own row
    engine::GameObject* item = device().Instantiate(listItem, glm::vec3(0.0f), glm::quat(1, 0, 0, 0),
                                                    &content->gameObject().transform());
    // All rows share `listItem`, so one failed copy ends the listing.
    if (!item) return;
    if (engine::Text* rank = ChildText(*item, "Rank")) rank->text = std::to_string(row.rank);
    if (engine::Text* name = ChildText(*item, "Name")) name->text = row.name;
    if (engine::Text* points = ChildText(*item, "Points")) points->text = std::to_string(row.points);
    loadAvatar(RowPicture(*item), row.avatar, row.id);
  }
}

void LeaderBoardManager::loadAvatar(engine::Ref<engine::Image> picture, int32_t index,
                                    const std::string& userId) {
  if (index != profile::FACEBOOK_PROFILE_AVATAR) {
    engine::Image* shown = picture.get();
    if (shown && index >= 0 && static_cast<std::size_t>(index) < avatars.size()) {
      shown->sprite = avatars[static_cast<std::size_t>(index)];
    }
    return;
  }
  if (userId.empty()) return;
  LeaderboardSource* source = Source();
  if (!source) return;
  engine::Device& dev = device();
  source->RequestPictureUrl(userId, [&dev, picture](const std::optional<std::string>& url) {
    if (!url) {
      dev.log().warn("ProfiilePicCallBack Error");
      return;
    }
    engine::web::WebClient::Ensure(dev).DownloadTexture(
        *url, [picture](std::shared_ptr<engine::Texture> texture) {
          engine::Image* shown = picture.get();
          if (!shown || !texture) return;  // the row went away meanwhile, or the download failed
          shown->gameObject().SetActive(true);
          // Cut to the round frame it sits in.
          shown->sprite = engine::DiscSprite(*texture);
        });
  });
}

}  // namespace core
