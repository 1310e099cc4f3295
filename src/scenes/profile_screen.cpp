/*
 * Adds the welcome screen, the profile editor, the upgrade reward and a loader to a menu screen
 * that already exists, and ties them to one FacebookLogin component. BuildProfileScreen creates
 * that component, copies the panel references it shares with the menu's controller, then hands it
 * to each builder in turn. The builders work in both directions: they store the objects they make
 * in the component's fields, and bind the buttons to call the component back. BuildMenuScreen must
 * have run first, since the player panel and the settings card are looked up by path and extended
 * in place. The order of the builders also matters, because later children of the canvas are drawn
 * over earlier ones.
 */
#include "scenes/profile_screen.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "menu/carousel.h"
#include "menu/carousel2.h"
#include "menu/create_profile.h"
#include "menu/menu_manager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/avatar_art.h"
#include "scenes/art/font_library.h"
#include "scenes/art/menu_art.h"
#include "scenes/art/store_art.h"
#include "scenes/menu_screen.h"
#include "scenes/palette.h"
#include "scenes/ui_builder.h"
#include "social/facebook_login.h"

namespace scenes {

namespace profile_screen {

// The number is the zero-based loop index BuildEditor puts in the node's name, so index 3 ends in
// "/Avatar 3". Nothing checks the range here; rename the nodes there and this has to follow.
std::string AvatarPath(int index) {
  return std::string(kAvatarStrip) + "/Avatar " + std::to_string(index);
}

// Matches the "Page 0", "Page 1", ... nodes that BuildLoginPanel makes; valid indexes stop at
// kWelcomePages - 1.
std::string WelcomePagePath(int index) {
  return std::string(kWelcome) + "/Page " + std::to_string(index);
}

}  // namespace profile_screen

namespace {

using engine::GameObject;
using engine::TextAnchor;
using social::FacebookLogin;
using Action = std::function<void(FacebookLogin&)>;

// The tints of the editor's avatar rings: the chosen one bright, the others dimmed.
constexpr engine::Color kChosenRing = engine::Color::White();
// Serves twice: as the tint each ring is built with and as the component's unselected colour, so a
// ring that was never chosen looks the same as one that was deselected.
constexpr engine::Color kOtherRing(0.42f, 0.45f, 0.52f, 0.85f);

// Fixes the target type to FacebookLogin, so the button bindings below can be short lambdas taking
// the component.
std::function<void()> On(FacebookLogin& f, Action action) {
  return UiBuilder::Calls(f, std::move(action));
}

// Gives null both when the path leads nowhere and when the object carries no Text. Callers store
// the result as it comes, so use Required instead where the build can't continue without the
// object.
engine::Text* TextOf(engine::Device& device, std::string_view path) {
  GameObject* object = device.FindIncludingInactive(path);
  return object ? object->GetComponent<engine::Text>() : nullptr;
}

// For objects the build depends on: the caller gets a plain reference and no way to handle a
// missing one, so the path must exist. Inactive objects are found too, which matters for panels
// that are hidden at this point.
GameObject& Required(engine::Device& device, std::string_view path) {
  GameObject* object = device.FindIncludingInactive(path);
  assert(object && "the menu screen is built first");
  return *object;
}

// ---- The welcome screen ----

struct WelcomePage {
  // Index handed to art::CityCard, which draws the page's picture.
  int city;
  const char* caption;
};
// The array's length comes from the header's kWelcomePages. An extra row without raising that
// constant does not compile, while raising it without a row leaves a page with a null caption.
constexpr std::array<WelcomePage, profile_screen::kWelcomePages> kPages = {{
    {0, "Flick a disc, score two goals"},
    {2, "Play anyone online for coins"},
    {5, "Climb the weekly ranking"},
}};

// Stacks the welcome screen from top to bottom; the third argument of BelowTop is the distance of
// an item's top edge from the panel's top. For example the pager starts at 330 and is 360 high, so
// it ends at 690, and the faces follow at 730. Moving or resizing one item means rechecking those
// below it.
void BuildLoginPanel(UiBuilder& b, GameObject& root, FacebookLogin& f) {
  GameObject& panel = b.Node("Login Panel", root);
  b.Rect(panel).Stretch();
  // Opaque and taking every touch: nothing of the menu under it can be reached until the player chooses.
  b.AddImage(panel, b.Picture("menu.background", [] { return art::MenuBackground(360, 640); }));
  f.loginPanel = panel;

  // The picture is drawn at 640 by 230 and shown at 600 by 216, nearly the same proportions, so
  // the lettering is not visibly stretched. Without fonts a single-pixel image stands in and the
  // screen still gets built.
  GameObject& title = UiBuilder::BelowTop(b.Node("Title", panel), 0, 60, {600, 216});
  b.AddImage(title, b.Picture("menu.title", [] {
     auto fonts = art::FontLibrary::Create();
     return fonts ? art::MenuTitle(*fonts, 640, 230) : art::Image(1, 1);
   })).raycastTarget = false;

  // The welcome pager: pages of the window's width, the one in focus larger.
  constexpr glm::vec2 kWindow{470, 360};
  GameObject& window = UiBuilder::BelowTop(b.Node("Welcome", panel), 0, 330, kWindow);
  // The pager works on the window's rectangle and on the page rectangles pushed into introImages
  // below, in the order of kPages. The pages all start out stacked at the window's centre.
  auto& pager = window.AddComponent<menu::CreateProfile>();
  pager.cartoonWindow = b.Rect(window);
  for (int i = 0; i < profile_screen::kWelcomePages; ++i) {
    const WelcomePage& page = kPages[static_cast<std::size_t>(i)];
    GameObject& node = UiBuilder::Centre(b.Node("Page " + std::to_string(i), window), {0, 0}, kWindow);
    // Each page needs its own picture name, or two pages would ask for the same picture. The page
    // is captured by value, so the drawing function does not hang on the loop's reference.
    b.AddImage(node, b.Picture("welcome." + std::to_string(i), [page, kWindow] {
       return art::CityCard(page.city, static_cast<int>(kWindow.x), static_cast<int>(kWindow.y));
     })).raycastTarget = false;
    // Anchored to both top corners with a width of 0 added, so the band is as wide as its page and
    // 76 high, hanging down from the top edge.
    GameObject& band = b.Node("Caption", node);
    b.Rect(band).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 76});
    b.AddImage(band, engine::Sprite(), palette::kTopBar).raycastTarget = false;
    b.FillLabel(band, "Text", page.caption, {.size = 30, .shrinkTo = 22});
    pager.introImages.push_back(b.Rect(node));
  }
  // Centred on the pager's height: 470 plus half of 84 is 512, against the window's middle at 330
  // + 180 = 510. Sideways the button covers 258 to 342 from the centre, clear of the window's half
  // width of 235.
  GameObject& previous = UiBuilder::BelowTop(b.Node("Previous", panel), -300, 470, {84, 84});
  b.RoundButton(previous, b.RoundFace(art::MenuGlyph::kBack, palette::kSlate), "", 0,
                UiBuilder::Calls(pager, [](menu::CreateProfile& p) { p.Previous(); }));
  GameObject& next = UiBuilder::BelowTop(b.Node("Next", panel), 300, 470, {84, 84});
  b.RoundButton(next, b.RoundFace(art::MenuGlyph::kPlay, palette::kSlate), "", 0,
                UiBuilder::Calls(pager, [](menu::CreateProfile& p) { p.Next(); }));

  // The faces a player may pick later in the editor, flicked through with the interface's pointer.
  GameObject& faces = UiBuilder::BelowTop(b.Node("Faces", panel), 0, 730, {640, 150});
  // Almost invisible, but unlike the editor's strip it stays a raycast target, so a swipe that
  // starts in the gap between two faces still lands on the strip.
  b.AddImage(faces, engine::Sprite(), engine::Color(0, 0, 0, 0.01f));
  // Cuts off the faces that lie outside the 640 by 150 strip.
  faces.AddComponent<engine::RectMask2D>();
  auto& strip = faces.AddComponent<menu::Carousel2>();
  strip.Spacing = {18, 0};
  // Uses the same avatar indexes as the editor's strip, so both show the same faces in the same
  // order.
  for (int i = 0; i < art::AvatarCount(); ++i) {
    GameObject& face = UiBuilder::Centre(b.Node("Face " + std::to_string(i), faces), {0, 0}, {130, 130});
    b.AddImage(face, b.Avatar(i));
    strip.Elements.push_back(b.Rect(face));
  }

  GameObject& guest = UiBuilder::BelowTop(b.Node("Guest", panel), 0, 920, {560, 112});
  b.TextButton(guest, b.ButtonFace(palette::kOrange), "PLAY AS GUEST", 36,
               On(f, [](FacebookLogin& l) { l.PlayAsGuest(); }), b.Glyph(art::MenuGlyph::kPlay, 96));
  GameObject& login = UiBuilder::BelowTop(b.Node("Login", panel), 0, 1050, {560, 112});
  b.TextButton(login, b.ButtonFace(palette::kBlue), "LOG IN", 36, On(f, [](FacebookLogin& l) { l.Login(); }),
               b.Glyph(art::MenuGlyph::kFriends, 96));
  // Starts empty; the component holds the label and can write to it.
  GameObject& message = UiBuilder::BelowTop(b.Node("Message", panel), 0, 1176, {660, 70});
  f.loginMessage = b.Label(message, "", {.size = 28, .color = palette::kGold, .shrinkTo = 20});
  // Built hidden. The component keeps the panel in loginPanel, through which it can be shown.
  panel.SetActive(false);
}

// ---- The player panel: balances and the editor's control ----

GameObject& AmountPill(UiBuilder& b, GameObject& panel, std::string name, std::string caption,
                       engine::Color ink, glm::vec2 at, engine::Ref<engine::Text>& amount) {
  // Hangs a small pill from the panel's top right corner, with the caption at its left and the
  // amount at its right. The amount's Text goes out through the reference parameter, straight into
  // the component's field, and stays blank until something writes a balance.
  GameObject& pill = b.Node(std::move(name), panel);
  b.Rect(pill).Set({1, 1}, {1, 1}, {1, 1}, at, {118, 50});
  b.AddImage(pill, b.Field(palette::kWell, palette::kRowRim)).raycastTarget = false;
  GameObject& label = b.Node("Caption", pill);
  b.Rect(label).Stretch(10, 0, 0, 0);
  b.Label(label, std::move(caption),
          {.size = 18, .color = palette::kBody, .anchor = TextAnchor::kMiddleLeft});
  GameObject& value = b.Node("Amount", pill);
  b.Rect(value).Stretch(0, 0, 12, 0);
  amount = b.Label(value, "", {.size = 26, .color = ink, .anchor = TextAnchor::kMiddleRight});
  return pill;
}

// Changes the menu's existing player panel rather than building a new one, so the paths of the
// coin, name and picture objects stay as they were.
void ExtendPlayerPanel(UiBuilder& b, FacebookLogin& f) {
  engine::Device& device = b.device();
  GameObject& panel = Required(device, menu_screen::kPlayerPanel);
  f.profilePanel = panel;
  // The coin balance moves up to make room for the gems and the freezes under it.
  b.Rect(Required(device, "Menu/Player Panel/Coins")).Set({1, 1}, {1, 1}, {1, 1}, {-20, -14}, {240, 66});
  f.playerCoins = TextOf(device, menu_screen::kCoinsText);
  // The pills are placed by their right edges: this one covers 268 to 150 from the panel's right,
  // the next one 138 to 20, leaving 12 between them. The coins end 80 below the top (14 + 66), so
  // a row at 88 clears them by 8.
  AmountPill(b, panel, "Gems", "GEMS", engine::Color(0.45f, 0.95f, 0.85f), {-150, -88}, f.playerGems);
  AmountPill(b, panel, "Freeze", "FREEZE", engine::Color(0.6f, 0.85f, 1.0f), {-20, -88}, f.playerPowerUps);

  // The picture opens the editor; a pencil badge says so.
  GameObject& avatar = Required(device, profile_screen::kEdit);
  // A button only reacts if a graphic on it or under it takes touches, so the ring has to be
  // switched on as a target.
  if (auto* ring = avatar.GetComponent<engine::Image>()) ring->raycastTarget = true;
  avatar.AddComponent<engine::Button>().onClick.AddListener(
      On(f, [](FacebookLogin& l) { l.showEditProfilePanel(); }));
  GameObject& badge = b.Node("Edit Badge", avatar);
  b.Rect(badge).Set({1, 0}, {1, 0}, {0.5f, 0.5f}, {-10, 12}, {56, 30});
  b.AddImage(badge, b.Field(palette::kBlue, palette::kPanelRim)).raycastTarget = false;
  b.FillLabel(badge, "Label", "EDIT", {.size = 16});
  GameObject& picture = Required(device, profile_screen::kPicture);
  // Kept apart from the ring: the ring takes the tap, while this image is the one the component
  // can replace with the player's picture.
  f.uPic = picture.GetComponent<engine::Image>();
  f.playerName = TextOf(device, menu_screen::kPlayerName);
}

// ---- The editor ----

void BuildEditor(UiBuilder& b, GameObject& root, FacebookLogin& f) {
  // The dialog has two separate routes into the component: tapping an avatar reports it at once
  // through OnAvatarClicked, while the typed name is handled by SAVE through savePlayerName.
  UiBuilder::Dialog d = b.MakeDialog(root, "Edit Profile Panel", {660, 940});
  b.Ribbon(d.card, "EDIT PROFILE", palette::kBlue);
  b.CloseButton(d.card, On(f, [](FacebookLogin& l) { l.closeEditProfilePanel(); }));
  f.editProfilePanel = d.panel;

  b.Body(d.card, "Name Caption", "Your name", 130, 44, 30);
  GameObject& name = UiBuilder::BelowTop(b.Node("Name", d.card), 0, 182, {540, 100});
  b.AddImage(name, b.Field(palette::kEntry, palette::kPanelRim));
  auto& field = name.AddComponent<engine::InputField>();
  field.characterLimit = 16;
  GameObject& text = b.Node("Text", name);
  b.Rect(text).Stretch(20, 0, 20, 0);
  field.textComponent = b.Label(text, "", {.size = 42, .color = palette::kEntryInk});
  // Has the same insets and text size as the typed text, so the first letter appears exactly where
  // the example stood.
  GameObject& placeholder = b.Node("Placeholder", name);
  b.Rect(placeholder).Stretch(20, 0, 20, 0);
  field.placeholder = b.Label(placeholder, "Your name", {.size = 42, .color = palette::kPlaceholderInk});
  f.playerNameInput = field;

  b.Body(d.card, "Avatar Caption", "Your picture", 318, 44, 30);
  // The strip: the avatar in focus sits in the middle, larger; a swipe or the arrows page through.
  GameObject& strip = UiBuilder::BelowTop(b.Node("Avatars", d.card), 0, 372, {440, 250});
  // Here the backing leaves touches to the avatar buttons on top of it.
  b.AddImage(strip, engine::Sprite(), engine::Color(0, 0, 0, 0.01f)).raycastTarget = false;
  strip.AddComponent<engine::RectMask2D>();
  auto& pager = strip.AddComponent<menu::Carousel>();
  pager.Spacing = {26, 0};
  f.defaultAvatar = b.Avatar(0);
  // Node name, picture, entry in f.avatars and entry in pager.Elements all share the index i. Keep
  // the two lists filled together, or the avatar in focus and the avatar reported would no longer
  // correspond.
  for (int i = 0; i < art::AvatarCount(); ++i) {
    GameObject& button = UiBuilder::Centre(b.Node("Avatar " + std::to_string(i), strip), {0, 0}, {200, 200});
    b.AddImage(button, b.AvatarFrame(), kOtherRing);
    GameObject& frame = UiBuilder::Centre(b.Node("Frame", button), {0, 0}, {200, 200});
    // A 168 picture centred in a 200 frame leaves 16 of the ring visible on each side.
    b.Decoration(frame, "Picture", b.Avatar(i), {0, 0}, {168, 168});
    auto& control = button.AddComponent<engine::Button>();
    // The ring's colour marks the chosen avatar, so the button must not apply its own pressed or
    // highlighted tint to it.
    control.transition = engine::Selectable::Transition::kNone;
    // Written out instead of using On because the component must be told which avatar was tapped.
    // Both references are checked at the time of the tap, and the tap does nothing if either
    // object is gone.
    control.onClick.AddListener(
        [ref = engine::Ref<FacebookLogin>(&f), object = engine::Ref<GameObject>(&button)] {
          if (FacebookLogin* live = ref.get(); live && object) live->OnAvatarClicked(*object);
        });
    f.avatars.push_back(button);
    pager.Elements.push_back(b.Rect(button));
  }
  f.avatarSelectedColor = kChosenRing;
  f.avatarUnSelectedColor = kOtherRing;
  // The arrows cover 234 to 318 from the card's centre: outside the strip's half width of 220 and
  // inside the card's 330.
  GameObject& previous = UiBuilder::BelowTop(b.Node("Previous", d.card), -276, 454, {84, 84});
  b.RoundButton(previous, b.RoundFace(art::MenuGlyph::kBack, palette::kSlate), "", 0,
                UiBuilder::Calls(pager, [](menu::Carousel& c) { c.Previous(); }));
  GameObject& next = UiBuilder::BelowTop(b.Node("Next", d.card), 276, 454, {84, 84});
  b.RoundButton(next, b.RoundFace(art::MenuGlyph::kPlay, palette::kSlate), "", 0,
                UiBuilder::Calls(pager, [](menu::Carousel& c) { c.Next(); }));
  b.Body(d.card, "Hint", "Swipe to see more, tap one to choose it", 636, 44, 26);

  b.DialogButton(d.card, "Save", "SAVE", palette::kGreen, 0, 320,
                 On(f, [](FacebookLogin& l) { l.savePlayerName(); }));
}

// ---- The upgrade reward, the loader, the settings' social button ----

void BuildUpgradeReward(UiBuilder& b, GameObject& root, FacebookLogin& f) {
  UiBuilder::Dialog d = b.MakeDialog(root, "Upgrade Reward Panel", {600, 640});
  b.Ribbon(d.card, "WELCOME BACK", palette::kOrange);
  b.Decoration(d.card, "Coin", b.Coin(), {0, 130}, {120, 120});
  b.Body(d.card, "Message", "Thanks for playing before! Your gift:", 250, 90, 32);
  GameObject& amount = UiBuilder::BelowTop(b.Node("Amount", d.card), 0, 346, {300, 64});
  // The "0" is only a starting text; the size of the gift is set as rewardCoins in
  // BuildProfileScreen.
  f.rewardCoinsText = b.Label(amount, "0", {.size = 48, .color = palette::kGold});
  GameObject& balance = UiBuilder::BelowTop(b.Node("Balance", d.card), 0, 414, {400, 44});
  f.coinsText = b.Label(balance, "", {.size = 28, .color = palette::kBody, .bold = false});
  b.DialogButton(d.card, "Collect", "COLLECT", palette::kGreen, 0, 320,
                 On(f, [](FacebookLogin& l) { l.CollectRewardCoins(); }));
  f.rewardPanel = d.panel;
}

// A full-screen shade, so while it is shown it also holds back touches on whatever lies below.
void BuildLoader(UiBuilder& b, GameObject& root, FacebookLogin& f) {
  GameObject& loader = b.Shade(root, "Profile Loader");
  b.TextAt(loader, "Text", "Loading your profile...", {0, 0}, {600, 80},
           {.size = 40, .color = palette::kGold});
  loader.SetActive(false);
  f.loader = loader;
}

void BuildSocialButton(UiBuilder& b, FacebookLogin& f) {
  engine::Device& device = b.device();
  GameObject& card = Required(device, "Menu/Settings Panel/Card");
  // One row more than the four switches and the links.
  b.Rect(card).SetSizeDelta({620, 1090});
  auto fonts = art::FontLibrary::Create();
  // The two drawing functions borrow this raw pointer, and the library is released when this
  // function returns. The pictures therefore have to be drawn while fonts is still in scope.
  art::FontLibrary* font = fonts.get();
  f.logInSprite = b.Picture(
      "social.login", [font] { return art::StoreButtonFace(font, "LOG IN", palette::kBlue, 400, 100); });
  f.logOutSprite = b.Picture(
      "social.logout", [font] { return art::StoreButtonFace(font, "LOG OUT", palette::kRed, 400, 100); });
  // The button ends at 934 + 100 = 1034, which leaves 56 of the enlarged card below it. Its size
  // equals that of both faces, so exchanging LOG IN for LOG OUT does not stretch the picture.
  GameObject& button = UiBuilder::BelowTop(b.Node("Social", card), 0, 934, {400, 100});
  // Starts with the LOG IN face; the component keeps the image together with both sprites so that
  // it can switch between them.
  f.facebookButton = b.AddImage(button, f.logInSprite);
  button.AddComponent<engine::Button>().onClick.AddListener(
      On(f, [](FacebookLogin& l) { l.FacebookButtonClick(); }));
}

}  // namespace

// Call once per scene, after BuildMenuScreen: the canvas, the manager object and its MenuManager
// must all be there already.
void BuildProfileScreen(engine::Device& device) {
  UiBuilder b(device);
  GameObject& root = Required(device, menu_screen::kRoot);
  auto* manager = Required(device, menu_screen::kManager).GetComponent<menu::MenuManager>();
  assert(manager);

  auto& f = device.CreateGameObject(std::string(profile_screen::kObject)).AddComponent<FacebookLogin>();
  f.rewardCoins = profile_screen::kUpgradeRewardCoins;
  // These are copies of the controller's references as they stand now, so the controller must be
  // fully set up before this point; a panel assigned to it later would not reach the component.
  f.menuPanel = manager->menuPanel;
  f.helpmenuPanel = manager->menuPanelHelp;
  f.rewardCotainer = manager->rewardContainer;
  f.leaderBoardPanel = manager->leaderBoardPanel;
  f.settingsPanel = manager->settingsPanel;
  f.anim = manager->anim;
  f.masterStrikerAnimator = manager->masterStrikerAnimator;
  f.coinFormat = &menu::MenuManager::getRepresentationcoins;
  // Asks the controller each time it is called instead of storing an answer, and reports false
  // once the controller no longer exists.
  f.masterStrikeReady = [ref = engine::Ref<menu::MenuManager>(manager)] {
    const menu::MenuManager* live = ref.get();
    return live && live->IsMasterStrikeReady();
  };

  ExtendPlayerPanel(b, f);
  BuildSocialButton(b, f);
  // From here on the calls add full-screen panels to the canvas, each over the one before: the
  // welcome screen covers the editor and the reward, and the loader covers the welcome screen.
  BuildEditor(b, root, f);
  BuildUpgradeReward(b, root, f);
  BuildLoginPanel(b, root, f);
  BuildLoader(b, root, f);
  // The update and quit alerts stay over everything, the welcome screen included.
  for (std::string_view alert : {menu_screen::kUpdatePanel, menu_screen::kQuitPanel}) {
    // Each move puts its panel last, so the quit alert, moved second, ends up over the update
    // alert.
    Required(device, alert).transform().SetAsLastSibling();
  }
}

}  // namespace scenes
