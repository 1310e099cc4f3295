#include "scenes/menu_screen.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "menu/menu_manager.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/avatar_art.h"
#include "scenes/art/icon_art.h"
#include "scenes/art/menu_art.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Sprite;
using engine::TextAnchor;
using menu::MenuManager;
using Action = std::function<void(MenuManager&)>;

// ---- The generated pictures, made once per device ----

class MenuTextures {
 public:
  static MenuTextures& Of(engine::Device& device);

  std::shared_ptr<engine::Texture> Get(const std::string& key, const std::function<art::Image()>& make) {
    auto found = textures_.find(key);
    if (found != textures_.end()) return found->second;
    const art::Image image = make();
    const std::span<const std::uint8_t> bytes(image.data(),
                                              image.pitch() * static_cast<size_t>(image.height()));
    auto texture = engine::Texture::Create(image.width(), image.height(), bytes);
    texture->name = key;
    textures_.emplace(key, texture);
    return texture;
  }

 private:
  std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>> textures_;
};

// A per-device slot, not process-wide state: every reload of the menu reuses the device's pictures.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
engine::PerDevice<std::shared_ptr<MenuTextures>> texturesSlot;

MenuTextures& MenuTextures::Of(engine::Device& device) {
  std::shared_ptr<MenuTextures>& textures = texturesSlot.GetFor(device);
  if (!textures) textures = std::make_shared<MenuTextures>();
  return *textures;
}

// ---- Look ----

constexpr Color kGold = Color(1.0f, 0.84f, 0.31f);
constexpr Color kBody = Color(0.88f, 0.92f, 0.98f);
constexpr Color kShade = Color(0.01f, 0.03f, 0.08f, 0.74f);
constexpr art::Color kPanelFill = art::Color::Hex(0x15284d);
constexpr art::Color kPanelRim = art::Color::Hex(0x4f79c4);
constexpr art::Color kOrange = art::Color::Hex(0xf08a00);
constexpr art::Color kGreen = art::Color::Hex(0x2e9d4f);
constexpr art::Color kBlue = art::Color::Hex(0x1f7fd6);
constexpr art::Color kPurple = art::Color::Hex(0x7b4fc4);
constexpr art::Color kRed = art::Color::Hex(0xd8382f);
constexpr art::Color kTeal = art::Color::Hex(0x12939a);
constexpr art::Color kSlate = art::Color::Hex(0x33466e);

// Faces are drawn at this size and sliced; pixels per canvas unit 1, so a corner keeps 44 units.
constexpr int kFaceSize = 128;

std::string Hex(art::Color c) {
  return std::to_string(c.r) + "." + std::to_string(c.g) + "." + std::to_string(c.b);
}

// ---- The builder ----

class ScreenBuilder {
 public:
  explicit ScreenBuilder(engine::Device& device) : device_(device), textures_(MenuTextures::Of(device)) {}

  engine::Device& device() { return device_; }
  void SetManager(MenuManager& manager) { manager_ = manager; }

  // A rectangle under `parent`.
  GameObject& Node(std::string name, GameObject& parent) {
    GameObject& object = device_.CreateGameObject(std::move(name), &parent.transform());
    object.AddComponent<RectTransform>();
    return object;
  }
  static RectTransform& Rect(GameObject& object) { return *object.GetComponent<RectTransform>(); }
  // Placed with its top edge `top` units below the parent's top, centred `x` from the middle.
  static GameObject& Top(GameObject& object, float x, float top, glm::vec2 size) {
    Rect(object).Set({0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 1.0f}, {x, -top}, size);
    return object;
  }
  // Placed with its centre `bottom` units above the parent's bottom.
  static GameObject& Bottom(GameObject& object, float x, float bottom, glm::vec2 size) {
    Rect(object).Set({0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {x, bottom}, size);
    return object;
  }
  static GameObject& Centre(GameObject& object, glm::vec2 at, glm::vec2 size) {
    Rect(object).Place({0.5f, 0.5f}, at, size);
    return object;
  }

  Sprite Picture(const std::string& key, const std::function<art::Image()>& make) {
    return Sprite::Create(textures_.Get(key, make));
  }
  Sprite Panel() {
    return Sliced("panel", [] { return art::PanelFace(kFaceSize, kPanelFill, kPanelRim); });
  }
  Sprite ButtonFace(art::Color base) {
    return Sliced("button." + Hex(base), [base] { return art::ButtonFace(kFaceSize, base); });
  }
  Sprite Field(art::Color fill, art::Color rim) {
    return Sliced("field." + Hex(fill) + "." + Hex(rim),
                  [fill, rim] { return art::FieldFace(kFaceSize, fill, rim); });
  }
  Sprite Glyph(art::MenuGlyph glyph, int size = 128) {
    return Picture("glyph." + std::to_string(static_cast<int>(glyph)) + "." + std::to_string(size),
                   [glyph, size] { return art::Glyph(glyph, size); });
  }
  Sprite Coin(int size = 96) {
    return Picture("coin." + std::to_string(size), [size] { return art::CoinIcon(size); });
  }

  // Shows `sprite` over the whole of `object` as `columns` x `rows` tiles (children "Tile 0", "Tile 1", ...,
  // row by row from the bottom) that touches pass through. Large pictures are drawn this way because
  // SDL 2.26's software renderer paints parts of a large textured quad in one flat colour once the painter
  // splits it into smaller triangles (windows without a graphics driver, supersampled screenshots); tiles
  // this small are never split.
  void Tiles(GameObject& object, const Sprite& sprite, int columns, int rows) {
    const glm::vec2 size = sprite.size();
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        GameObject& tile = Node("Tile " + std::to_string(row * columns + column), object);
        const glm::vec2 min{static_cast<float>(column) / static_cast<float>(columns),
                            static_cast<float>(row) / static_cast<float>(rows)};
        const glm::vec2 max{static_cast<float>(column + 1) / static_cast<float>(columns),
                            static_cast<float>(row + 1) / static_cast<float>(rows)};
        Rect(tile).Set(min, max, {0.5f, 0.5f}, {0, 0}, {0, 0});
        Sprite part = sprite;
        // Texture rows count from the bottom, as the tiles' anchors do.
        part.rect = engine::Rect::MinMax(min * size, max * size);
        AddImage(tile, part).raycastTarget = false;
      }
    }
  }

  engine::Image& AddImage(GameObject& object, const Sprite& sprite, Color tint = Color::White()) {
    auto& image = object.AddComponent<engine::Image>(sprite, tint);
    if (sprite.border != glm::vec4(0.0f)) image.type = engine::Image::Type::kSliced;
    return image;
  }
  // A picture that only decorates: touches pass through it to the control below.
  engine::Image& Decoration(GameObject& parent, std::string name, const Sprite& sprite, glm::vec2 at,
                            glm::vec2 size) {
    GameObject& object = Centre(Node(std::move(name), parent), at, size);
    auto& image = AddImage(object, sprite);
    image.raycastTarget = false;
    image.preserveAspect = true;
    return image;
  }
  engine::Text& Label(GameObject& object, std::string text, int size,
                      TextAnchor anchor = TextAnchor::kMiddleCenter, Color color = Color::White(),
                      bool bold = true) {
    auto& label = object.AddComponent<engine::Text>(std::move(text), size, anchor);
    label.color = color;
    label.fontStyle = bold ? engine::FontStyle::kBold : engine::FontStyle::kNormal;
    label.raycastTarget = false;
    return label;
  }
  // A text filling `parent` minus margins.
  engine::Text& FillLabel(GameObject& parent, std::string name, std::string text, int size,
                          TextAnchor anchor = TextAnchor::kMiddleCenter, Color color = Color::White(),
                          bool bold = true) {
    GameObject& object = Node(std::move(name), parent);
    Rect(object).Stretch();
    return Label(object, std::move(text), size, anchor, color, bold);
  }

  void Bind(engine::Button& button, Action action) {
    button.onClick.AddListener([manager = manager_, action = std::move(action)] {
      if (manager) action(*manager);
    });
  }
  // A button whose face is `face`, with a centred label and, when given, an icon on its left.
  engine::Button& TextButton(GameObject& object, const Sprite& face, std::string text, int size,
                             Action action, std::optional<Sprite> icon = std::nullopt) {
    AddImage(object, face);
    auto& button = object.AddComponent<engine::Button>();
    Bind(button, std::move(action));
    GameObject& label = Node("Label", object);
    const float height = Rect(object).sizeDelta().y;
    if (icon) {
      Rect(label).Stretch(height * 0.8f, 0, height * 0.2f, height * 0.06f);
      engine::Image& picture = Decoration(object, "Icon", *icon, {0, 0}, {height * 0.62f, height * 0.62f});
      Rect(picture.gameObject())
          .Set({0.0f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.5f}, {height * 0.58f, height * 0.03f},
               {height * 0.62f, height * 0.62f});
    } else {
      Rect(label).Stretch(16, 0, 16, height * 0.06f);
    }
    Label(label, std::move(text), size);
    return button;
  }
  // A round glossy button with a caption under it.
  engine::Button& RoundButton(GameObject& object, const Sprite& face, std::string caption, int captionSize,
                              Action action) {
    AddImage(object, face).preserveAspect = true;
    auto& button = object.AddComponent<engine::Button>();
    Bind(button, std::move(action));
    if (!caption.empty()) {
      const glm::vec2 size = Rect(object).sizeDelta();
      GameObject& label = Node("Label", object);
      Rect(label).Set({0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {0, -6},
                      {size.x + 80, static_cast<float>(captionSize) * 1.5f});
      Label(label, std::move(caption), captionSize);
    }
    return button;
  }

  // A dialog: a full-screen shade that takes every touch, with a card and a ribbon carrying the title.
  struct Dialog {
    GameObject& panel;
    GameObject& card;
  };
  Dialog MakeDialog(GameObject& root, std::string name, std::string title, glm::vec2 cardSize,
                    art::Color ribbon, bool closable, Action close = {}) {
    GameObject& panel = Node(std::move(name), root);
    Rect(panel).Stretch();
    panel.AddComponent<engine::Image>().color = kShade;
    GameObject& card = Centre(Node("Card", panel), {0, 0}, cardSize);
    AddImage(card, Panel());
    GameObject& header = Top(Node("Header", card), 0, 26, {std::min(cardSize.x - 150, 480.0f), 84});
    AddImage(header, ButtonFace(ribbon)).raycastTarget = false;
    GameObject& titleObject = Node("Title", header);
    Rect(titleObject).Stretch(12, 6, 12, 4);
    auto& titleText = Label(titleObject, std::move(title), 38);
    titleText.resizeTextForBestFit = true;
    titleText.resizeTextMinSize = 26;
    titleText.resizeTextMaxSize = 38;
    if (closable) {
      GameObject& closeObject = Node("Close", card);
      Rect(closeObject).Set({1, 1}, {1, 1}, {0.5f, 0.5f}, {-46, -46}, {76, 76});
      RoundButton(closeObject,
                  Picture("round.close", [] { return art::IconButton(art::MenuGlyph::kClose, 128, kRed); }),
                  "", 0, std::move(close));
    }
    panel.SetActive(false);
    return {panel, card};
  }
  // A line of body text in a dialog card, `top` units below the card's top.
  engine::Text& Body(GameObject& card, std::string name, std::string text, float top, float height,
                     int size = 32) {
    const float width = Rect(card).sizeDelta().x - 80;
    GameObject& object = Top(Node(std::move(name), card), 0, top, {width, height});
    auto& body = Label(object, std::move(text), size, TextAnchor::kMiddleCenter, kBody, false);
    body.lineSpacing = 1.1f;
    return body;
  }
  // A button along the bottom of a dialog card.
  engine::Button& DialogButton(GameObject& card, std::string name, std::string text, art::Color colour,
                               float x, float width, Action action) {
    GameObject& object = Node(std::move(name), card);
    Rect(object).Set({0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {x, 40}, {width, 104});
    return TextButton(object, ButtonFace(colour), std::move(text), 36, std::move(action));
  }

 private:
  Sprite Sliced(const std::string& key, const std::function<art::Image()>& make) {
    Sprite sprite = Sprite::Create(textures_.Get(key, make));
    const float border = static_cast<float>(art::SliceBorder(kFaceSize));
    sprite.border = glm::vec4(border);
    return sprite;
  }

  engine::Device& device_;
  MenuTextures& textures_;
  engine::Ref<MenuManager> manager_;
};

using Dialog = ScreenBuilder::Dialog;

std::shared_ptr<engine::AnimatorController> FadeController() {
  auto fade = std::make_shared<engine::AnimationClip>();
  fade->name = "Fade";
  fade->tweens.push_back(engine::Tween::Alpha("", 0.35f, 1.0f, 0.3f, 0.0f, engine::Ease::kOutQuad));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddTrigger(std::string(MenuManager::FADE_TRIGGER));
  controller->AddState("Idle");
  controller->AddState("Fade", fade);
  controller->AddTransition(std::string(engine::AnimatorController::kAnyState), "Fade",
                            {{std::string(MenuManager::FADE_TRIGGER)}});
  controller->AddTransition("Fade", "Idle", {}, /*hasExitTime=*/true);
  return controller;
}

std::shared_ptr<engine::AnimatorController> PulseController() {
  auto pulse = std::make_shared<engine::AnimationClip>();
  pulse->name = "Pulse";
  pulse->loop = true;
  pulse->tweens.push_back(
      engine::Tween::Scale("", glm::vec3(1.0f), glm::vec3(1.09f), 0.55f, 0.0f, engine::Ease::kInOutQuad));
  pulse->tweens.push_back(
      engine::Tween::Scale("", glm::vec3(1.09f), glm::vec3(1.0f), 0.55f, 0.55f, engine::Ease::kInOutQuad));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddState("Pulse", pulse);
  return controller;
}

// ---- The main screen ----

void BuildBackground(ScreenBuilder& b, GameObject& root) {
  GameObject& background = b.Node("Background", root);
  ScreenBuilder::Rect(background).Stretch();
  b.Tiles(background, b.Picture("background", [] { return art::MenuBackground(360, 640); }), 4, 8);
}

void BuildPlayerPanel(ScreenBuilder& b, GameObject& root, MenuManager& m) {
  const engine::Prefs& prefs = b.device().prefs();
  GameObject& panel = b.Node("Player Panel", root);
  b.Rect(panel).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 150});
  auto& strip = panel.AddComponent<engine::Image>();
  strip.color = Color(0.0f, 0.02f, 0.07f, 0.55f);
  strip.raycastTarget = false;
  m.playerPanel = panel;

  // The picture with the name beside it; the profile component replaces both once it knows the player.
  GameObject& avatar = b.Node("Avatar", panel);
  b.Rect(avatar).Set({0, 1}, {0, 1}, {0, 1}, {18, -16}, {118, 118});
  b.AddImage(avatar, b.Picture("avatar.frame", [] { return art::AvatarFrame(128); })).raycastTarget = false;
  int avatarIndex = core::profile::GetInt(prefs, core::profile::AVATAR);
  if (avatarIndex < 0 || avatarIndex >= art::AvatarCount()) avatarIndex = 0;
  b.Decoration(avatar, "Picture",
               b.Picture("avatar." + std::to_string(avatarIndex),
                         [avatarIndex] { return art::Avatar(avatarIndex, 128); }),
               {0, 0}, {98, 98});
  GameObject& name = b.Node("Name", avatar);
  b.Rect(name).Set({1, 1}, {1, 1}, {0, 1}, {16, -4}, {300, 52});
  std::string shownName = core::profile::GetString(prefs, core::profile::NAME);
  if (shownName.empty()) shownName = "Guest";
  auto& nameText = b.Label(name, shownName, 34, TextAnchor::kMiddleLeft);
  nameText.resizeTextForBestFit = true;
  nameText.resizeTextMinSize = 24;
  nameText.resizeTextMaxSize = 34;
  m.playerAvatar = avatar;

  // The level star and the XP towards the next level, kept up to date by the progression.
  GameObject& level = b.Node("Level", panel);
  b.Rect(level).Set({0, 1}, {0, 1}, {0, 1}, {148, -74}, {290, 64});
  m.levelNumberView = level;
  GameObject& star = b.Node("Star", level);
  b.Rect(star).Set({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {64, 64});
  b.AddImage(star, b.Picture("level.star", [] { return art::LevelStar(96); })).raycastTarget = false;
  b.FillLabel(star, "Level Number", "1", 26, TextAnchor::kMiddleCenter, Color(0.35f, 0.16f, 0.0f));
  GameObject& xp = b.Node("XP", level);
  b.Rect(xp).Set({0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {0, 0});
  b.Rect(xp).SetOffsetMin({76, 0});
  b.Rect(xp).SetOffsetMax({0, 0});
  b.Label(xp, "0<color=#ffff00ff>/</color>200", 28, TextAnchor::kMiddleLeft, kBody);

  // The balance.
  GameObject& coins = b.Node("Coins", panel);
  b.Rect(coins).Set({1, 1}, {1, 1}, {1, 1}, {-20, -40}, {240, 72});
  b.AddImage(coins, b.Field(art::Color::Hex(0x0b1730), art::Color::Hex(0x8a6a1c))).raycastTarget = false;
  GameObject& icon = b.Node("Icon", coins);
  b.Rect(icon).Set({0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {8, 0}, {76, 76});
  b.AddImage(icon, b.Coin()).raycastTarget = false;
  GameObject& amount = b.Node("Amount", coins);
  b.Rect(amount).Stretch(56, 0, 22, 0);
  m.coinsText = b.Label(amount, "0", 36, TextAnchor::kMiddleRight, kGold);
}

// One of the main panel's buttons: the label and its icon.
struct Entry {
  const char* name;
  const char* label;
  art::Color colour;
  art::MenuGlyph glyph;
  Action action;
};

GameObject& BuildModePanel(ScreenBuilder& b, GameObject& root, const char* name,
                           std::span<const Entry> entries, float buttonHeight, float gap) {
  GameObject& panel = b.Node(name, root);
  const float height = static_cast<float>(entries.size()) * (buttonHeight + gap) - gap;
  ScreenBuilder::Top(panel, 0, 420, {560, height});
  float top = 0;
  for (const Entry& entry : entries) {
    GameObject& object = ScreenBuilder::Top(b.Node(entry.name, panel), 0, top, {560, buttonHeight});
    b.TextButton(object, b.ButtonFace(entry.colour), entry.label, 34, entry.action, b.Glyph(entry.glyph, 96));
    top += buttonHeight + gap;
  }
  return panel;
}

void BuildMainScreen(ScreenBuilder& b, GameObject& root, MenuManager& m) {
  GameObject& title = ScreenBuilder::Top(b.Node("Title", root), 0, 168, {640, 230});
  b.Tiles(title,
          b.Picture("title",
                    [] {
                      auto fonts = art::FontLibrary::Create();
                      return fonts ? art::MenuTitle(*fonts, 640, 230) : art::Image(1, 1);
                    }),
          4, 1);
  m.gameTitle = title;

  const Entry main[] = {
      {"Play Online", "PLAY ONLINE", kOrange, art::MenuGlyph::kBall,
       [](MenuManager& mm) { mm.OnMultiplyerClicked(); }},
      {"Play With Friends", "PLAY WITH FRIENDS", kGreen, art::MenuGlyph::kFriends,
       [](MenuManager& mm) { mm.OnPlayWithFriendsClicked(); }},
      {"Carrom", "PASS & PLAY CARROM", kPurple, art::MenuGlyph::kCarrom,
       [](MenuManager& mm) { mm.OnOfflineClicked(); }},
  };
  m.menuPanel = BuildModePanel(b, root, "Main Panel", main, 118, 28);
  const Entry tutorial[] = {
      {"Start Tutorial", "LEARN TO PLAY", kOrange, art::MenuGlyph::kPlay,
       [](MenuManager& mm) { mm.HelpItemClicked(); }},
      {"Play Online", "PLAY ONLINE", kBlue, art::MenuGlyph::kBall,
       [](MenuManager& mm) { mm.OnMultiplyerClicked(); }},
      {"Play With Friends", "PLAY WITH FRIENDS", kGreen, art::MenuGlyph::kFriends,
       [](MenuManager& mm) { mm.OnPlayWithFriendsClicked(); }},
      {"Carrom", "PASS & PLAY CARROM", kPurple, art::MenuGlyph::kCarrom,
       [](MenuManager& mm) { mm.OnOfflineClicked(); }},
  };
  m.menuPanelHelp = BuildModePanel(b, root, "Tutorial Panel", tutorial, 100, 18);
  // The profile component picks the variant at start; until it runs, the stored tutorial flag does.
  const bool tutorialPending = core::profile::IsOn(b.device().prefs(), core::profile::SHOW_HELP);
  m.menuPanel->SetActive(!tutorialPending);
  m.menuPanelHelp->SetActive(tutorialPending);

  // The daily challenge: its first child is the ready mark, shown with the pulse when a round is due.
  GameObject& challenge = ScreenBuilder::Bottom(b.Node("Vezodi Zereve", root), -225, 318, {150, 150});
  GameObject& mark = b.Node("Ready Mark", challenge);
  b.Rect(mark).Set({1, 1}, {1, 1}, {0.5f, 0.5f}, {-16, -16}, {50, 50});
  b.AddImage(mark, b.Picture("ready.mark", [] { return art::ReadyMark(64); })).raycastTarget = false;
  mark.SetActive(false);
  b.RoundButton(challenge, b.Picture("challenge", [] { return art::ChallengeIcon(160); }), "", 0,
                [](MenuManager& mm) { mm.LaunchMasterStrike(); });
  auto& pulse = challenge.AddComponent<engine::Animator>(PulseController());
  pulse.enabled = false;
  m.masterStrikeIcon = challenge;
  m.masterStrikerAnimator = pulse;
  GameObject& challengeLabel =
      ScreenBuilder::Bottom(b.Node("Vezodi Zereve Label", root), -225, 218, {300, 40});
  b.Label(challengeLabel, "VEZODI ZEREVE", 26, TextAnchor::kMiddleCenter, kGold);
  m.masterStrikeLable = challengeLabel;

  // The reward offers.
  GameObject& rewards = ScreenBuilder::Bottom(b.Node("Rewards", root), 110, 318, {400, 150});
  m.rewardContainer = rewards;
  GameObject& freeCoins = ScreenBuilder::Centre(b.Node("Free Coins", rewards), {-85, 0}, {150, 150});
  b.RoundButton(freeCoins,
                b.Picture("round.video", [] { return art::IconButton(art::MenuGlyph::kVideo, 160, kGreen); }),
                "FREE COINS", 26, [](MenuManager& mm) { mm.watchAdClicked(); });
  b.Decoration(freeCoins, "Coin", b.Coin(), {52, 52}, {54, 54});
  m.watchAdButton = freeCoins;
  GameObject& invite = ScreenBuilder::Centre(b.Node("Invite", rewards), {125, 0}, {150, 150});
  b.RoundButton(
      invite, b.Picture("round.invite", [] { return art::IconButton(art::MenuGlyph::kInvite, 160, kBlue); }),
      "INVITE", 26, [](MenuManager& mm) { mm.FacebooInviteClicked(); });

  // The icon bar along the bottom.
  GameObject& bar = b.Node("Icon Bar", root);
  b.Rect(bar).Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 178});
  auto& barImage = bar.AddComponent<engine::Image>();
  barImage.color = Color(0.0f, 0.02f, 0.07f, 0.6f);
  barImage.raycastTarget = false;
  struct Icon {
    const char* name;
    const char* caption;
    art::MenuGlyph glyph;
    art::Color colour;
    Action action;
    engine::Ref<GameObject>* field;
  };
  const Icon icons[] = {
      {"Settings", "SETTINGS", art::MenuGlyph::kSettings, kSlate, [](MenuManager& mm) { mm.ShowSettings(); },
       &m.settingsButton},
      {"Leaderboard", "RANKING", art::MenuGlyph::kLeaderboard, kOrange,
       [](MenuManager& mm) { mm.ShowLeaderBoard(); }, &m.leaderBoardButton},
      {"Help", "HELP", art::MenuGlyph::kHelp, kTeal, [](MenuManager& mm) { mm.LaunchHelpMode(); },
       &m.helpButton},
      {"Shop", "SHOP", art::MenuGlyph::kShop, kPurple, [](MenuManager& mm) { mm.OpenStore(); }, &m.shopIcon},
  };
  float x = -270;
  for (const Icon& icon : icons) {
    // Root children, not the bar's: the menu hides and shows each icon on its own.
    GameObject& object = ScreenBuilder::Bottom(b.Node(icon.name, root), x, 106, {104, 104});
    const art::MenuGlyph glyph = icon.glyph;
    const art::Color colour = icon.colour;
    b.RoundButton(object,
                  b.Picture("round." + std::to_string(static_cast<int>(glyph)) + "." + Hex(colour),
                            [glyph, colour] { return art::IconButton(glyph, 128, colour); }),
                  icon.caption, 24, icon.action);
    *icon.field = object;
    x += 180;
  }
}

// ---- The city selection ----

void BuildCitySelection(ScreenBuilder& b, GameObject& root, MenuManager& m) {
  GameObject& panel = b.Node("City Selection", root);
  b.Rect(panel).Stretch();
  m.betPanel = panel;

  GameObject& back = b.Node("Back", panel);
  b.Rect(back).Set({0, 1}, {0, 1}, {0.5f, 0.5f}, {78, -75}, {100, 100});
  b.RoundButton(back,
                b.Picture("round.back", [] { return art::IconButton(art::MenuGlyph::kBack, 128, kSlate); }),
                "", 0, [](MenuManager& mm) { mm.GoBackToMenu(); });

  GameObject& title = ScreenBuilder::Top(b.Node("Title", panel), 0, 168, {640, 70});
  b.Label(title, "CHOOSE YOUR CITY", 42, TextAnchor::kMiddleCenter, kGold);
  GameObject& hint = ScreenBuilder::Top(b.Node("Hint", panel), 0, 236, {640, 44});
  b.Label(hint, "The winner takes twice the stake", 28, TextAnchor::kMiddleCenter, kBody, false);

  GameObject& cities = ScreenBuilder::Top(b.Node("Cities", panel), 0, 300, {660, 3 * 290 + 2 * 22});
  const glm::vec2 card{318, 290};
  for (int city = 0; city < art::CityCount(); ++city) {
    const std::string upper(art::CityName(city));
    std::string name;
    for (std::size_t i = 0; i < upper.size(); ++i) {
      const bool wordStart = i == 0 || upper[i - 1] == ' ';
      const char c = upper[i];
      name += !wordStart && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const float x = city % 2 == 0 ? -171.0f : 171.0f;
    const int row = city / 2;
    const float top = static_cast<float>(row) * (card.y + 22);
    GameObject& object = ScreenBuilder::Top(b.Node(name, cities), x, top, card);
    // The card's picture in tiles; the card itself only takes the touches.
    object.AddComponent<engine::Image>().color = Color::Clear();
    b.Tiles(object,
            b.Picture("city." + std::to_string(city),
                      [city, card] {
                        return art::CityCard(city, static_cast<int>(card.x), static_cast<int>(card.y));
                      }),
            2, 2);
    auto& button = object.AddComponent<engine::Button>();
    button.transition = engine::Selectable::Transition::kNone;
    const auto value = static_cast<MenuManager::City>(city);
    b.Bind(button, [value](MenuManager& mm) { mm.OnPlayGameClicked(value); });

    GameObject& label = b.Node("Name", object);
    b.Rect(label).Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 78}, {-24, 50});
    b.Label(label, upper, 36);
    GameObject& stake = b.Node("Stake", object);
    b.Rect(stake).Set({0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 20}, {200, 56});
    b.AddImage(stake, b.Field(art::Color::Hex(0x0b1730), art::Color::Hex(0x8a6a1c))).raycastTarget = false;
    GameObject& coin = b.Node("Coin", stake);
    b.Rect(coin).Set({0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {30, 0}, {48, 48});
    b.AddImage(coin, b.Coin()).raycastTarget = false;
    GameObject& amount = b.Node("Amount", stake);
    b.Rect(amount).Stretch(56, 0, 16, 0);
    b.Label(amount, MenuManager::getRepresentationcoins(MenuManager::GetBetFromCity(value)), 32,
            TextAnchor::kMiddleCenter, kGold);
  }
  panel.SetActive(false);
}

// ---- Dialogs ----

void BuildPrivateMatch(ScreenBuilder& b, GameObject& root, MenuManager& m) {
  Dialog d = b.MakeDialog(root, "Private Match Panel", "PLAY WITH FRIENDS", {620, 700}, kGreen, true,
                          [](MenuManager& mm) { mm.ClosePrivateMatchPanel(); });
  b.Decoration(d.card, "Icon", b.Glyph(art::MenuGlyph::kFriends), {0, 160}, {110, 110});
  b.Body(d.card, "Message",
         "Create a private room and share its code with a friend, or join a friend's room.", 262, 130);
  GameObject& create = ScreenBuilder::Top(b.Node("Create Room", d.card), 0, 410, {440, 104});
  b.TextButton(create, b.ButtonFace(kOrange), "CREATE ROOM", 36,
               [](MenuManager& mm) { mm.OnCreateRoomClicked(); });
  b.DialogButton(d.card, "Join Room", "JOIN ROOM", kBlue, 0, 440,
                 [](MenuManager& mm) { mm.OnJoinRoomClicked(); });
  m.privateGamePanel = d.panel;
}

void BuildRoomCode(ScreenBuilder& b, GameObject& root, MenuManager& m) {
  Dialog d = b.MakeDialog(root, "Room Code Panel", "JOIN ROOM", {600, 560}, kBlue, true,
                          [](MenuManager& mm) { mm.closeEnterJoinPanel(); });
  b.Body(d.card, "Message", "Enter the 4-digit code of your friend's room.", 130, 90);
  GameObject& code = ScreenBuilder::Top(b.Node("Code", d.card), 0, 236, {360, 120});
  b.AddImage(code, b.Field(art::Color::Hex(0xf4f7fc), art::Color::Hex(0x4f79c4)));
  auto& field = code.AddComponent<engine::InputField>();
  field.contentType = engine::InputField::ContentType::kPin;
  field.characterLimit = 4;
  GameObject& text = b.Node("Text", code);
  b.Rect(text).Stretch(16, 0, 16, 0);
  field.textComponent = b.Label(text, "", 64, TextAnchor::kMiddleCenter, Color(0.08f, 0.14f, 0.27f));
  GameObject& placeholder = b.Node("Placeholder", code);
  b.Rect(placeholder).Stretch(16, 0, 16, 0);
  field.placeholder = b.Label(placeholder, "0000", 64, TextAnchor::kMiddleCenter, Color(0.62f, 0.67f, 0.76f));
  b.DialogButton(d.card, "Join", "JOIN", kGreen, 0, 300, [](MenuManager& mm) { mm.OnJoinUserEnteredRoom(); });
  m.roomIdPanel = d.panel;
  m.roomNameField = field;
}

void BuildSettings(ScreenBuilder& b, GameObject& root, MenuManager& m) {
  Dialog d = b.MakeDialog(root, "Settings Panel", "SETTINGS", {620, 720}, kSlate, true,
                          [](MenuManager& mm) { mm.CloseSettings(); });
  m.enabledAudio = b.Picture("switch.on", [] { return art::SwitchFace(true, 64); });
  m.diabledAudio = b.Picture("switch.off", [] { return art::SwitchFace(false, 64); });
  struct Row {
    const char* name;
    const char* label;
    art::MenuGlyph glyph;
    Action action;
    engine::Ref<engine::Image>* icon;
  };
  const Row rows[] = {
      {"Sound", "SOUND", art::MenuGlyph::kSound, [](MenuManager& mm) { mm.ToggleAudio(); }, &m.audioToggle},
      {"Music", "MUSIC", art::MenuGlyph::kMusic, [](MenuManager& mm) { mm.ToggleMusic(); }, &m.musicToggle},
      {"Vibration", "VIBRATION", art::MenuGlyph::kVibration, [](MenuManager& mm) { mm.ToggleVibration(); },
       &m.vibrationToggle},
      {"Chat", "QUICK CHAT", art::MenuGlyph::kChat, [](MenuManager& mm) { mm.ToggleCustomMessage(); },
       &m.messageToggle},
  };
  float top = 140;
  for (const Row& row : rows) {
    GameObject& line = ScreenBuilder::Top(b.Node(row.name, d.card), 0, top, {520, 120});
    b.AddImage(line, b.Field(art::Color::Hex(0x0f1f3d), art::Color::Hex(0x2c4a80))).raycastTarget = false;
    GameObject& glyph = b.Node("Icon", line);
    b.Rect(glyph).Set({0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {56, 0}, {64, 64});
    b.AddImage(glyph, b.Glyph(row.glyph)).raycastTarget = false;
    GameObject& label = b.Node("Label", line);
    b.Rect(label).Stretch(104, 0, 170, 0);
    b.Label(label, row.label, 32, TextAnchor::kMiddleLeft);
    GameObject& toggle = b.Node("Switch", line);
    b.Rect(toggle).Set({1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-24, 0}, {128, 64});
    *row.icon = b.AddImage(toggle, m.enabledAudio);
    b.Bind(toggle.AddComponent<engine::Button>(), row.action);
    top += 140;
  }
  m.settingsPanel = d.panel;
}

void BuildLeaderboard(ScreenBuilder& b, GameObject& root, MenuManager& m) {
  Dialog d = b.MakeDialog(root, "Leaderboard Panel", "LEADERBOARD", {660, 1000}, kOrange, true,
                          [](MenuManager& mm) { mm.HideLeaderBoard(); });
  GameObject& tabs = ScreenBuilder::Top(b.Node("Tabs", d.card), 0, 134, {600, 84});
  struct Tab {
    const char* name;
    const char* label;
    Action action;
  };
  const Tab entries[] = {
      {"All Time", "ALL TIME", [](MenuManager& mm) { mm.OnClickAllTimeLeaderBoard(); }},
      {"Month", "MONTH", [](MenuManager& mm) { mm.OnClickTodaysLeaderBoard(); }},
      {"Week", "WEEK", [](MenuManager& mm) { mm.OnClickWeeksLeaderBoard(); }},
  };
  float x = -200;
  for (const Tab& tab : entries) {
    GameObject& object = ScreenBuilder::Centre(b.Node(tab.name, tabs), {x, 0}, {190, 80});
    b.TextButton(object, b.ButtonFace(kSlate), tab.label, 28, tab.action);
    x += 200;
  }
  // The rows of the listing go here.
  GameObject& list = ScreenBuilder::Top(b.Node("List", d.card), 0, 236, {600, 720});
  b.AddImage(list, b.Field(art::Color::Hex(0x0b1730), art::Color::Hex(0x2c4a80))).raycastTarget = false;
  m.leaderBoardPanel = d.panel;
}

void BuildRewards(ScreenBuilder& b, GameObject& root, MenuManager& m) {
  {
    Dialog d = b.MakeDialog(root, "Watch Ad Panel", "FREE COINS", {600, 620}, kGreen, true,
                            [](MenuManager& mm) { mm.watchAdCloseClicked(); });
    b.Decoration(d.card, "Icon", b.Glyph(art::MenuGlyph::kVideo), {-60, 120}, {120, 120});
    b.Decoration(d.card, "Coin", b.Coin(), {60, 120}, {110, 110});
    m.watchAddMessage = b.Body(d.card, "Message", "Watch a short video to get free coins.", 290, 100, 34);
    GameObject& xp = ScreenBuilder::Top(b.Node("XP", d.card), 0, 396, {200, 56});
    b.AddImage(xp, b.Field(art::Color::Hex(0x0b1730), art::Color::Hex(0x8a6a1c))).raycastTarget = false;
    m.watchApXp = b.FillLabel(xp, "Amount", "20 XP", 30, TextAnchor::kMiddleCenter, kGold);
    // The XP pill's label is its own text so the menu can write it.
    b.DialogButton(d.card, "Watch", "WATCH", kGreen, 0, 320, [](MenuManager& mm) { mm.WatchVideoClicked(); });
    m.watchAdPanel = d.panel;
  }
  {
    Dialog d = b.MakeDialog(root, "Reward Panel", "REWARD", {580, 540}, kOrange, false);
    b.Decoration(d.card, "Coin", b.Coin(), {0, 80}, {120, 120});
    m.rewardMessage = b.Body(d.card, "Message", "You have received coins.", 300, 90, 34);
    b.DialogButton(d.card, "OK", "OK", kGreen, 0, 260, [](MenuManager& mm) { mm.rewardedDialogOkClicked(); });
    m.adRewardedPanel = d.panel;
  }
  {
    Dialog d = b.MakeDialog(root, "Video Retry Panel", "VIDEO FAILED", {580, 500}, kRed, false);
    b.Body(d.card, "Message", "The video could not be loaded. Try loading another one.", 150, 150, 32);
    b.DialogButton(d.card, "Retry", "RETRY", kOrange, 0, 280,
                   [](MenuManager& mm) { mm.rewardedDialogRetryClicked(); });
    m.adRewardedRetryPanel = d.panel;
  }
  {
    Dialog d = b.MakeDialog(root, "No Video Panel", "NO VIDEO", {580, 500}, kSlate, false);
    b.Body(d.card, "Message", "No video is ready right now. Please try again later.", 150, 150, 32);
    b.DialogButton(d.card, "OK", "OK", kGreen, 0, 260, [](MenuManager& mm) { mm.CloseRewardNotAvailable(); });
    m.adRewardedNotAvailablePanel = d.panel;
  }
  {
    Dialog d = b.MakeDialog(root, "Invite Panel", "INVITE FRIENDS", {640, 700}, kBlue, true,
                            [](MenuManager& mm) { mm.FacebookInviteCloseClicked(); });
    struct Offer {
      const char* name;
      const char* title;
      const char* coins;
      const char* button;
      art::MenuGlyph glyph;
      Action action;
      engine::Ref<engine::Text>* xp;
    };
    const Offer offers[] = {
        {"Invite", "Invite friends", "+2000 coins a friend", "INVITE", art::MenuGlyph::kInvite,
         [](MenuManager& mm) { mm.InviteFacebookFriends(); }, &m.inviteXp},
        {"Share", "Share the game", "+500 coins", "SHARE", art::MenuGlyph::kShare,
         [](MenuManager& mm) { mm.ShareFacebook(); }, &m.facebookXp},
    };
    float top = 140;
    for (const Offer& offer : offers) {
      GameObject& row = ScreenBuilder::Top(b.Node(offer.name, d.card), 0, top, {560, 230});
      b.AddImage(row, b.Field(art::Color::Hex(0x0f1f3d), art::Color::Hex(0x2c4a80))).raycastTarget = false;
      GameObject& glyph = b.Node("Icon", row);
      b.Rect(glyph).Set({0, 1}, {0, 1}, {0.5f, 0.5f}, {62, -62}, {76, 76});
      b.AddImage(glyph, b.Glyph(offer.glyph)).raycastTarget = false;
      GameObject& title = b.Node("Title", row);
      b.Rect(title).Set({0, 1}, {1, 1}, {0, 1}, {120, -24}, {-140, 44});
      b.Label(title, offer.title, 32, TextAnchor::kMiddleLeft);
      GameObject& coins = b.Node("Coins", row);
      b.Rect(coins).Set({0, 1}, {1, 1}, {0, 1}, {120, -72}, {-140, 40});
      b.Label(coins, offer.coins, 28, TextAnchor::kMiddleLeft, kGold, false);
      GameObject& xp = b.Node("XP", row);
      b.Rect(xp).Set({0, 0}, {0, 0}, {0, 0}, {24, 26}, {200, 70});
      *offer.xp = b.Label(xp, "30 XP", 30, TextAnchor::kMiddleLeft, kBody);
      GameObject& send = b.Node("Send", row);
      b.Rect(send).Set({1, 0}, {1, 0}, {1, 0}, {-20, 20}, {220, 86});
      b.TextButton(send, b.ButtonFace(kBlue), offer.button, 32, offer.action);
      top += 250;
    }
    m.invitePanel = d.panel;
  }
}

void BuildLevelUp(ScreenBuilder& b, GameObject& root, MenuManager& m) {
  Dialog d = b.MakeDialog(root, "Level Up Panel", "LEVEL UP!", {580, 700}, kOrange, false);
  GameObject& star = ScreenBuilder::Top(b.Node("Star", d.card), 0, 124, {230, 230});
  b.AddImage(star, b.Picture("level.star", [] { return art::LevelStar(96); })).raycastTarget = false;
  GameObject& level = b.Node("Level", star);
  b.Rect(level).Stretch(0, 16, 0, 0);
  m.levelNumber = b.Label(level, "2", 80, TextAnchor::kMiddleCenter, Color(0.35f, 0.16f, 0.0f));
  b.Body(d.card, "Message", "You reached a new level!", 370, 50, 32);
  GameObject& bonus = ScreenBuilder::Top(b.Node("Bonus", d.card), 0, 432, {240, 60});
  b.Decoration(bonus, "Coin", b.Coin(), {-70, 0}, {58, 58});
  GameObject& amount = b.Node("Amount", bonus);
  b.Rect(amount).Stretch(80, 0, 0, 0);
  b.Label(amount, "+" + std::to_string(MenuManager::LEVEL_UP_COINS), 40, TextAnchor::kMiddleLeft, kGold);
  b.DialogButton(d.card, "Collect", "COLLECT", kGreen, 0, 320,
                 [](MenuManager& mm) { mm.CollectLevelUpCoins(); });
  m.levelUpPanel = d.panel;
}

void BuildAlerts(ScreenBuilder& b, GameObject& root, MenuManager& m) {
  {
    Dialog d = b.MakeDialog(root, "No Coins Panel", "NOT ENOUGH COINS", {600, 520}, kRed, false);
    b.Decoration(d.card, "Coin", b.Coin(), {0, 80}, {120, 120});
    m.noCoinsDetail = b.Body(d.card, "Detail", "You need more coins.", 290, 80, 34);
    b.DialogButton(d.card, "OK", "OK", kGreen, 0, 260, [](MenuManager& mm) { mm.closeNoCoinsAlert(); });
    m.noCoinsPanel = d.panel;
  }
  {
    Dialog d = b.MakeDialog(root, "Update Panel", "UPDATE", {600, 580}, kBlue, false);
    b.Decoration(d.card, "Icon", b.Glyph(art::MenuGlyph::kUpdate), {0, 110}, {110, 110});
    m.forceUpdateText = b.Body(d.card, "Message", "", 260, 150, 32);
    b.DialogButton(d.card, "Update", "UPDATE", kGreen, 0, 320, [](MenuManager& mm) { mm.UpdateApp(); });
    m.forceUpdatePanel = d.panel;
  }
  {
    // Last, so it shows over everything, the update panel included.
    Dialog d = b.MakeDialog(root, "Quit Panel", "QUIT", {580, 460}, kRed, false);
    b.Body(d.card, "Message", "Do you really want to quit the game?", 140, 110, 34);
    b.DialogButton(d.card, "Yes", "YES", kRed, -130, 220, [](MenuManager& mm) { mm.QuitGame(); });
    b.DialogButton(d.card, "No", "NO", kGreen, 130, 220, [](MenuManager& mm) { mm.CancelQuit(); });
    m.quitPanel = d.panel;
  }
}

}  // namespace

void BuildMenuScreen(engine::Device& device) {
  ScreenBuilder b(device);
  auto& manager = device.CreateGameObject(std::string(menu_screen::kManager)).AddComponent<MenuManager>();
  b.SetManager(manager);
  manager.forceUpdateMessage = std::string(menu_screen::kForceUpdateMessage);

  GameObject& root = device.CreateGameObject(std::string(menu_screen::kRoot));
  root.AddComponent<engine::Canvas>();
  root.AddComponent<engine::CanvasGroup>();
  manager.anim = root.AddComponent<engine::Animator>(FadeController());

  BuildBackground(b, root);

  BuildMainScreen(b, root, manager);
  BuildPlayerPanel(b, root, manager);
  BuildCitySelection(b, root, manager);
  BuildLeaderboard(b, root, manager);
  BuildSettings(b, root, manager);
  BuildPrivateMatch(b, root, manager);
  BuildRoomCode(b, root, manager);
  BuildRewards(b, root, manager);
  BuildLevelUp(b, root, manager);
  BuildAlerts(b, root, manager);
}

}  // namespace scenes
