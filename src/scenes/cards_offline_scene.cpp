/*
 * Builds the card table and registers it as a scene, together with one template for each card of
 * the deck. BuildCardsOffline places the camera, felt, trick frame, backs, suit areas and sliding
 * container, hands them to a GameManager, then lets BuildCardsScreen add the interface. A card
 * appears in two forms that share a name: an inactive record with suit and value, and a template
 * that BuildCard fills with picture, collider, sound and flight. Pictures come from the device's
 * ArtCache by string key, so a key must stand for one picture only.
 */
#include "scenes/cards_offline_scene.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cards/card.h"
#include "cards/card_flight.h"
#include "cards/card_rules.h"
#include "cards/game_manager.h"
#include "platform/audio.h"
#include "platform/physics2d.h"
#include "platform/render.h"
#include "scenes/art/avatar_art.h"
#include "scenes/art/card_art.h"
#include "scenes/art/font_library.h"
#include "scenes/art_cache.h"
#include "scenes/cards_screen.h"
#include "scenes/ui_builder.h"

namespace scenes {
namespace {

using cards::Card;
using cards::GameManager;
using engine::Color;
using engine::GameObject;

// World units: a card is 1.2 by 1.6; the camera shows at least 5.9 across and 10.67 down, which puts
// 75 pixels in a unit on a 450x800 screen, so the band of each card a column leaves visible is 26 pixels
// high and its rank and suit fill it.
constexpr float kCardWidth = 1.2f;
// The faces are 192 by 256 pixels, the same 3:4 shape as the 1.2 by 1.6 card.
constexpr int kFacePixels = 192;
constexpr float kHalfWidth = 2.95f;
constexpr float kHalfHeight = 5.333f;
constexpr float kCameraZ = -20.0f;
// The bottom card of each column clears the advert strip along the screen's bottom edge.
constexpr float kAreaY = -3.95f;
// Columns are 1.4 apart, which leaves 0.2 between cards 1.2 wide; the outer cards end at 2.7,
// inside kHalfWidth.
constexpr float kAreaX[4] = {-2.1f, -0.7f, 0.7f, 2.1f};
constexpr float kTrickY = 1.9f;
constexpr float kBacksY = 3.75f;
constexpr int kBackCount = 16;
// Sixteen backs at this step span 15 * 0.22 = 3.3 units between the first and last centres, or
// 4.02 with the width of a back (0.72).
constexpr float kBackStep = 0.22f;
constexpr float kBackScale = 0.6f;
constexpr int kTableOrder = -20;
constexpr int kFrameOrder = -10;
constexpr Color kFelt = Color(0.06f, 0.27f, 0.14f);

// The return after the switch covers a value outside the four enumerators.
art::CardSuit ArtSuit(Card::Suit suit) {
  switch (suit) {
    case Card::Suit::SPADE:
      return art::CardSuit::kSpade;
    case Card::Suit::HEART:
      return art::CardSuit::kHeart;
    case Card::Suit::CLUB:
      return art::CardSuit::kClub;
    case Card::Suit::DIAMOND:
      return art::CardSuit::kDiamond;
  }
  return art::CardSuit::kSpade;
}

// Picks the pixels per unit that make the texture `worldWidth` wide; the height follows from its
// shape. A face gets 192 / 1.2 = 160 pixels per unit, so its 256 rows stand 1.6 high.
engine::Sprite SizedSprite(const std::shared_ptr<engine::Texture>& texture, float worldWidth) {
  return engine::Sprite::Create(texture, static_cast<float>(texture->width()) / worldWidth);
}

// DrawFaces stores under this key and FaceTexture reads it back, so both must build it here.
std::string FaceKey(int index) {
  return "cards.face." + std::to_string(index);
}

// The 52 faces, drawn with one set of fonts the first time a device builds the table.
void DrawFaces(engine::Device& device) {
  // The fonts are created inside the drawing callback, so a run that finds the faces in the cache
  // never loads them. The callback holds `fonts` by reference and must not outlive this function.
  // Without fonts a face becomes a plain white card of the same size.
  std::unique_ptr<art::FontLibrary> fonts;
  for (int i = 0; i < cards::rules::DECK_SIZE; ++i) {
    const cards::rules::Face face = cards::rules::StandardDeck()[static_cast<std::size_t>(i)];
    ArtCache::Of(device).Texture(FaceKey(i), [&fonts, face] {
      if (!fonts) fonts = art::FontLibrary::Create();
      return fonts ? art::CardFace(*fonts, ArtSuit(face.suit), static_cast<int>(face.value), kFacePixels)
                   : art::Image(kFacePixels, kFacePixels * 4 / 3, art::colors::kWhite);
    });
  }
}

// DrawFaces has filled the key by the time of the lookup, so the 1x1 image only satisfies the call
// and must not become the first picture stored under it.
std::shared_ptr<engine::Texture> FaceTexture(engine::Device& device, int index) {
  DrawFaces(device);
  return ArtCache::Of(device).Texture(FaceKey(index), [] { return art::Image(1, 1); });
}

std::shared_ptr<engine::Texture> BackTexture(engine::Device& device) {
  return ArtCache::Of(device).Texture("cards.back", [] { return art::CardBack(kFacePixels); });
}

// Fills a fresh object as deck card `index`, which must be 0 to 51 because the deck is indexed
// unchecked. Suit and value come from the same StandardDeck entry as the record of that name, so
// copy and record agree.
void BuildCard(GameObject& root, int index) {
  engine::Device& device = root.device();
  const cards::rules::Face face = cards::rules::StandardDeck()[static_cast<std::size_t>(index)];
  auto& card = root.AddComponent<Card>();
  card.suit = face.suit;
  card.value = face.value;
  root.AddComponent<engine::SpriteRenderer>(SizedSprite(FaceTexture(device, index), kCardWidth));
  auto& collider = root.AddComponent<engine::BoxCollider2D>();
  collider.size = {kCardWidth, kCardWidth / art::CARD_ASPECT};
  collider.isTrigger = true;
  auto& sound = root.AddComponent<engine::AudioSource>();
  sound.clip = ArtCache::Of(device).Clip("hit");
  sound.volume = 0.6f;
  root.AddComponent<cards::CardFlight>();
}

GameObject& Point(engine::Device& device, std::string name, glm::vec3 at) {
  GameObject& point = device.CreateGameObject(std::move(name));
  point.transform().SetPosition(at);
  return point;
}

void FrameTheTable(engine::Device& device, GameObject& cameraObject) {
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.orthographic = true;
  camera.backgroundColor = kFelt;
  camera.nearClipPlane = 0.1f;
  camera.farClipPlane = 60.0f;
  // The floor of 1 on both sides avoids a division by zero while the screen has no size.
  const float aspect = static_cast<float>(std::max(1, device.screen().width)) /
                       static_cast<float>(std::max(1, device.screen().height));
  // The size is half the visible height, and the larger demand wins. At 450x800 the aspect is
  // 0.5625: 2.95 / 0.5625 = 5.24, so 5.333 stays. At 400x800 it is 0.5, and the size grows to 5.9
  // to keep the columns in view.
  camera.orthographicSize = std::max(kHalfWidth / aspect, kHalfHeight);
  cameraObject.transform().SetPosition({0, 0, kCameraZ});
}

// The cleared trick slides off the table's left edge; "Rest" puts the empty container back.
std::shared_ptr<engine::AnimatorController> SlideController() {
  auto slide = std::make_shared<engine::AnimationClip>();
  slide->name = "Slide";
  // Seven units carry even the right-hand trick card, centred at 0.15, to -6.85, well past the
  // left edge at -3 of a 9:16 screen.
  slide->tweens.push_back(engine::Tween::LocalPosition("", glm::vec3(0.0f), {-7.0f, 0.0f, 0.0f}, 0.9f, 0.1f,
                                                       engine::Ease::kInQuad));
  auto rest = std::make_shared<engine::AnimationClip>();
  rest->name = "Rest";
  rest->tweens.push_back(engine::Tween::LocalPosition("", glm::vec3(0.0f), glm::vec3(0.0f), 0.01f));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddBool(std::string(GameManager::SLIDE));
  controller->AddState("Rest", rest);
  controller->AddState("Slide", slide);
  // No transition is added from Slide to Rest, so clearing the flag does not by itself bring the
  // container back.
  controller->AddTransition("Rest", "Slide", {{std::string(GameManager::SLIDE)}});
  return controller;
}

}  // namespace

// Names both the deck record and the registered template; the two must stay equal for a record to
// lead to its template.
std::string CardTemplateName(int index) {
  return "Card " + std::to_string(index);
}

void BuildCardsOffline(engine::Device& device) {
  // The table is seen from the front, so nothing on it should fall.
  engine::Physics2D::Ensure(device).gravity = {0, 0};
  // Draws the faces while the scene is built, so that the first card copied does not have to wait
  // for 52 pictures.
  DrawFaces(device);
  GameObject& cameraObject = device.CreateGameObject("Main Camera");
  cameraObject.tag = "MainCamera";
  FrameTheTable(device, cameraObject);
  ArtCache& art = ArtCache::Of(device);

  GameObject& table = Point(device, "Table", {0, 0, 40});
  table
      .AddComponent<engine::SpriteRenderer>(SizedSprite(
          art.Texture("cards.table", [] { return art::CardTable(360, 640); }), 2 * kHalfWidth + 2.0f))
      .sortingOrder = kTableOrder;
  // The 360x640 picture is 7.9 units wide and so 14.04 high; the stretch makes it 17.56, which
  // still covers the taller view of a narrow screen.
  table.transform().SetLocalScale({1.0f, 1.25f, 1.0f});

  // The frame is centred at -0.6, halfway between the two trick cards at -1.35 and 0.15, and ends
  // at x = 1.0, which leaves the right side to the DEAL button.
  GameObject& holder = Point(device, std::string(cards_objects::kCardHolder), {-0.6f, kTrickY, 1});
  holder
      .AddComponent<engine::SpriteRenderer>(
          SizedSprite(art.Texture("cards.trick", [] { return art::TrickFrame(320, 180); }), 3.2f))
      .sortingOrder = kFrameOrder;
  holder.SetActive(false);

  GameObject& controllerObject = device.CreateGameObject(std::string(cards_objects::kController));
  auto& c = controllerObject.AddComponent<GameManager>();

  // The deck: one inactive record per card, named after the template that copies it.
  GameObject& deck = device.CreateGameObject("Deck");
  // Records are pushed in deck order, so entry i of `cards` matches template i.
  for (int i = 0; i < cards::rules::DECK_SIZE; ++i) {
    GameObject& record = device.CreateGameObject(CardTemplateName(i), &deck.transform());
    const cards::rules::Face face = cards::rules::StandardDeck()[static_cast<std::size_t>(i)];
    auto& card = record.AddComponent<Card>();
    card.suit = face.suit;
    card.value = face.value;
    c.cards.push_back(card);
  }
  deck.SetActive(false);

  c.cardDesitnation = Point(device, "Card Destination", {-1.35f, kTrickY, -1});
  c.computerCardLocation = Point(device, "Computer Card Location", {0.15f, kTrickY, -1});
  // The computer's card starts from the middle of its row of backs.
  c.computerCardStartLocation = Point(device, "Computer Card Start Location", {0, kBacksY, -1});

  GameObject& backs = Point(device, std::string(cards_objects::kComputerBacks), {0, kBacksY, 2});
  const engine::Sprite back = SizedSprite(BackTexture(device), kCardWidth * kBackScale);
  for (int i = 0; i < kBackCount; ++i) {
    GameObject& card = device.CreateGameObject("Back " + std::to_string(i), &backs.transform());
    // Centres the row on its parent: back 0 lands at -7.5 * 0.22 = -1.65 and back 15 at 1.65. The
    // small step in z brings each back nearer the camera than the one before, so they overlap in a
    // fixed order.
    const float x = (static_cast<float>(i) - (kBackCount - 1) / 2.0f) * kBackStep;
    card.transform().SetLocalPosition({x, 0, -0.01f * static_cast<float>(i)});
    card.AddComponent<engine::SpriteRenderer>(back);
    c.defaultCards.push_back(card);
    card.SetActive(false);
  }

  const std::string_view names[4] = {cards_objects::kSpadeArea, cards_objects::kHeartArea,
                                     cards_objects::kClubArea, cards_objects::kDiamondArea};
  // Names, fields and kAreaX are matched by index, so the three must keep the order spade, heart,
  // club, diamond.
  engine::Ref<GameObject>* areas[4] = {&c.spadeContainer, &c.heartContainer, &c.clubesContainer,
                                       &c.diamondContainer};
  for (int i = 0; i < 4; ++i) *areas[i] = Point(device, std::string(names[i]), {kAreaX[i], kAreaY, 0});

  // The container must stand at the origin, because both of its clips give positions that start
  // from zero.
  GameObject& container = Point(device, std::string(cards_objects::kMoveContainer), {0, 0, 0});
  c.moveContainer = container;
  c.animator = container.AddComponent<engine::Animator>(SlideController());
  c.cardHolder = holder;
  c.enabledColor = Color::White();
  c.disabledColor = Color(0.5f, 0.5f, 0.55f, 1.0f);
  UiBuilder b(device);
  for (int i = 0; i < art::AvatarCount(); ++i) c.avatars.push_back(b.Avatar(i));

  BuildCardsScreen(device, c);
}

void RegisterCardsOffline(engine::SceneCatalog& catalog) {
  catalog.RegisterScene(std::string(kCardsScene), BuildCardsOffline);
  // The callback runs after this loop has ended, so it keeps its own copy of `i`.
  for (int i = 0; i < cards::rules::DECK_SIZE; ++i)
    catalog.RegisterTemplate(CardTemplateName(i), [i](GameObject& root) { BuildCard(root, i); });
}

}  // namespace scenes
