#include "scenes/carrom_offline_scene.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <memory>
#include <string>
#include <vector>

#include "carrom/hole_handler.h"
#include "carrom/offline_game_manager.h"
#include "carrom/offline_striker.h"
#include "carrom/offline_striker_animator.h"
#include "carrom/puck_animator.h"
#include "carrom/puck_color.h"
#include "carrom/striker_mover.h"
#include "core/share_manager.h"
#include "platform/audio.h"
#include "platform/physics2d.h"
#include "platform/render.h"
#include "scenes/art/carrom_art.h"
#include "scenes/art/striker_art.h"
#include "scenes/art_cache.h"
#include "scenes/carrom_screen.h"
#include "scenes/carrom_tuning.h"

namespace scenes {
namespace {

namespace tune = carrom_tuning;
using carrom::PuckColor;
using engine::Color;
using engine::GameObject;

constexpr Color kTable = Color(0.10f, 0.07f, 0.05f);
// Pixel counts set only the sharpness of the pictures on the board: SizedSprite divides by the
// texture's width, so the size in the world stays the same.
constexpr int kPuckPixels = 96;
constexpr int kBoardPixels = 1024;
// Drawing order of the board's layers.
constexpr int kBoardOrder = -20;
constexpr int kStripOrder = -10;
constexpr int kPuckOrder = 0;
// Shared by the strikers and the slider handles. It is above kPuckOrder, so a striker is drawn
// over any puck it passes, while dots and arrow lie above both.
constexpr int kStrikerOrder = 2;
constexpr int kDotOrder = 4;
constexpr int kArrowOrder = 5;
constexpr int kTokenOrder = 6;
// Pointer queries see the lowest z first: touch areas sit in front of everything.
constexpr float kTouchZ = -1.0f;
// With clip planes at 0.1 and 50, a camera here looking along +z covers z from -9.9 to 40, which
// takes in both the board at 0 and the touch areas at kTouchZ.
constexpr float kCameraZ = -10.0f;

// The position is relative to the parent and is therefore affected by its scale, whereas Point
// below places its object in world space. Children are later fetched by index, so the order of the
// calls matters.
GameObject& Child(GameObject& parent, std::string name, glm::vec3 localPosition = glm::vec3(0.0f)) {
  GameObject& child = parent.device().CreateGameObject(std::move(name), &parent.transform());
  child.transform().SetLocalPosition(localPosition);
  return child;
}

GameObject& Point(engine::Device& device, std::string name, glm::vec3 at, GameObject* parent = nullptr) {
  GameObject& point = device.CreateGameObject(std::move(name), parent ? &parent->transform() : nullptr);
  point.transform().SetPosition(at);
  return point;
}

// A sprite of `texture` whose picture spans `worldSize` units at the object's scale `scale`.
engine::Sprite SizedSprite(const std::shared_ptr<engine::Texture>& texture, float worldSize,
                           float scale = 1.0f) {
  // The second argument is pixels per unit. The object's scale is multiplied in to cancel its
  // later effect: a 96-pixel texture, scale 0.5 and size 0.4 give 120 pixels per unit, so the
  // sprite is 0.8 units wide locally and 0.4 once scaled. Only the width is fitted; the height
  // follows the picture's proportions. worldSize must not be zero.
  return engine::Sprite::Create(texture, static_cast<float>(texture->width()) * scale / worldSize);
}

std::shared_ptr<engine::Texture> PuckTexture(engine::Device& device, art::CarromPiece piece) {
  // The key must tell the pieces apart, because the picture is generated only when its key is new.
  // The pixel size is not part of the key, so a second size would need keys of its own.
  const char* key = piece == art::CarromPiece::kWhite   ? "carrom.puck.white"
                    : piece == art::CarromPiece::kBlack ? "carrom.puck.black"
                                                        : "carrom.puck.queen";
  return ArtCache::Of(device).Texture(key, [piece] { return art::CarromPuck(piece, kPuckPixels); });
}

engine::AudioSource& Sound(GameObject& object, std::string_view name, float volume = 1.0f) {
  auto& source = object.AddComponent<engine::AudioSource>();
  // Clip gives null for a name without a sound; the source is still added, just with no clip.
  source.clip = ArtCache::Of(object.device()).Clip(name);
  source.volume = volume;
  return source;
}

// Pucks and strikers share all these settings except mass. With gravity off there is no weight
// pressing a disc onto the table, so the two drags stand in for the rubbing that slows it down,
// and the sleep limits decide when it counts as at rest.
engine::Rigidbody2D& Body(GameObject& object, float mass) {
  auto& body = object.AddComponent<engine::Rigidbody2D>();
  body.mass = mass;
  body.drag = tune::kDrag;
  body.angularDrag = tune::kAngularDrag;
  body.sleepLinearThreshold = tune::kSleepLinear;
  body.sleepAngularThreshold = tune::kSleepAngular;
  body.sleepTime = tune::kSleepTime;
  return body;
}

void BuildPuck(GameObject& root, PuckColor::Color suit, art::CarromPiece piece) {
  engine::Device& device = root.device();
  root.tag = std::string(carrom::HoleHandler::PUCK_TAG);
  root.transform().SetLocalScale(glm::vec3(tune::kPuckScale));
  Body(root, tune::kPuckMass);
  auto& collider = root.AddComponent<engine::CircleCollider2D>();
  // Collider sizes are in the object's own units. Dividing by the scale makes the radius in the
  // world exactly kPuckRadius, matching the sprite below.
  collider.radius = tune::kPuckRadius / tune::kPuckScale;
  collider.material.bounciness = tune::kPuckBounciness;
  collider.material.friction = tune::kPuckFriction;
  root.AddComponent<PuckColor>().suit = suit;
  root.AddComponent<engine::SpriteRenderer>(
          SizedSprite(PuckTexture(device, piece), 2 * tune::kPuckRadius, tune::kPuckScale))
      .sortingOrder = kPuckOrder;
  Sound(root, "hit");
  root.AddComponent<carrom::PuckAnimator>();
}

// The usual layout: the queen in the middle, a ring of six alternating round it, and an outer ring of
// twelve whose corners continue the inner ring's colours, nine of each colour in all.
std::vector<core::CarromCoin> BuildLayout(engine::Device& device) {
  GameObject& layout = device.CreateGameObject("Puck Positions");
  std::vector<core::CarromCoin> placements;
  // Each placement is an empty object that carries only a position and, as its name, the template
  // meant for that spot. No puck is created here.
  const auto place = [&](std::string_view templ, glm::vec2 at) {
    GameObject& placement = Child(layout, std::string(templ), {at.x, at.y, 0});
    placements.push_back(core::CarromCoin{&placement});
  };
  place(kRedPuckTemplate, {0, 0});
  // Distance between neighbouring centres: one diameter plus a small gap, so the pucks don't start
  // in contact.
  const float d = 2 * tune::kPuckRadius + tune::kLayoutGap;
  for (int k = 0; k < 6; ++k) {
    // Starts at 90 degrees and steps by 60, so k = 0 is straight up and white, k = 1 is at 150
    // degrees and black, and so on.
    const float a = glm::half_pi<float>() + static_cast<float>(k) * glm::pi<float>() / 3;
    place(k % 2 == 0 ? kWhitePuckTemplate : kBlackPuckTemplate, d * glm::vec2(std::cos(a), std::sin(a)));
  }
  for (int k = 0; k < 6; ++k) {
    const float a = glm::half_pi<float>() + static_cast<float>(k) * glm::pi<float>() / 3;
    place(k % 2 == 0 ? kWhitePuckTemplate : kBlackPuckTemplate, 2 * d * glm::vec2(std::cos(a), std::sin(a)));
    // The puck halfway between two corners. Corners at distance 2d and 60 degrees apart have their
    // midpoint at 2d * cos(30°) = sqrt(3) * d, and it lies d from each of them, so the outer ring
    // keeps the inner ring's spacing. Its colour is the opposite of corner k and the same as
    // corner k + 1, which adds three of each colour.
    const float b = a + glm::pi<float>() / 6;
    place(k % 2 == 0 ? kBlackPuckTemplate : kWhitePuckTemplate,
          std::sqrt(3.0f) * d * glm::vec2(std::cos(b), std::sin(b)));
  }
  return placements;
}

void BuildBoard(engine::Device& device) {
  ArtCache& art = ArtCache::Of(device);
  const art::CarromBoardGeometry& g = tune::kBoard;
  GameObject& board = device.CreateGameObject("Board");
  auto texture = art.Texture("carrom.board", [&g] { return art::CarromBoard(g, kBoardPixels); });
  board.AddComponent<engine::SpriteRenderer>(SizedSprite(texture, 2 * g.outerHalf)).sortingOrder =
      kBoardOrder;

  // The cushions: four solid blocks just outside the playing surface, within the frame (the sliders
  // beyond it must stay the only colliders under a press there).
  GameObject& cushions = device.CreateGameObject("Cushions");
  // The cushions fill the frame's width. With innerHalf 2.0 and outerHalf 2.3, t is 0.3 and the
  // bottom block is centred at -2.15, covering -2.3 to -2.0. Since reach equals outerHalf, the
  // blocks overlap at the corners and leave no gap for a disc to slip through.
  const float t = g.outerHalf - g.innerHalf;
  const float reach = g.innerHalf + t;
  const struct {
    const char* name;
    glm::vec2 at;
    glm::vec2 size;
  } sides[] = {
      {"Cushion Bottom", {0, -g.innerHalf - t / 2}, {2 * reach, t}},
      {"Cushion Top", {0, g.innerHalf + t / 2}, {2 * reach, t}},
      {"Cushion Left", {-g.innerHalf - t / 2, 0}, {t, 2 * reach}},
      {"Cushion Right", {g.innerHalf + t / 2, 0}, {t, 2 * reach}},
  };
  for (const auto& side : sides) {
    GameObject& cushion = Child(cushions, side.name, {side.at.x, side.at.y, 0});
    auto& box = cushion.AddComponent<engine::BoxCollider2D>();
    box.size = side.size;
    box.material.bounciness = tune::kCushionBounciness;
    box.material.friction = tune::kCushionFriction;
  }

  GameObject& pockets = device.CreateGameObject(std::string(carrom_objects::kPockets));
  // Pocket centres are moved in from the corners of the playing surface by pocketInset along both
  // axes.
  const float c = g.innerHalf - g.pocketInset;
  const struct {
    const char* name;
    glm::vec2 at;
  } corners[] = {{"Pocket Bottom Left", {-c, -c}},
                 {"Pocket Bottom Right", {c, -c}},
                 {"Pocket Top Left", {-c, c}},
                 {"Pocket Top Right", {c, c}}};
  for (const auto& corner : corners) {
    GameObject& pocket = Child(pockets, corner.name, {corner.at.x, corner.at.y, 0});
    auto& trigger = pocket.AddComponent<engine::CircleCollider2D>();
    trigger.radius = tune::kPocketCaptureRadius;
    // A trigger reports the disc without pushing it back, so a disc can travel into the pocket
    // instead of bouncing off its edge.
    trigger.isTrigger = true;
    Sound(pocket, "coin_collect", 0.8f);
    pocket.AddComponent<carrom::HoleHandler>();
    // Holds index 0 so that the next child gets index 1. Removing it or swapping the two would
    // change which point is taken as the centre.
    Child(pocket, "Rim");
    Child(pocket, "Centre");  // the capture point: the pocket's second child
  }
}

engine::Sprite StrikerSprite(engine::Device& device, int design, float scale) {
  return SizedSprite(ArtCache::Of(device).StrikerDesign(design), 2 * tune::kStrikerRadius, scale);
}

GameObject& BuildDots(engine::Device& device, const char* name) {
  GameObject& holder = device.CreateGameObject(name);
  auto texture = ArtCache::Of(device).AimDot();
  const engine::Sprite dot = SizedSprite(texture, 0.07f);
  // Makes as many dots as BuildStrikerBody writes into numberOfDots; both use kDotCount and must
  // stay equal.
  for (int k = 0; k < tune::kDotCount; ++k) {
    GameObject& child = Child(holder, "Dot " + std::to_string(k));
    child.AddComponent<engine::SpriteRenderer>(dot).sortingOrder = kDotOrder;
  }
  return holder;
}

// The striker without its animator, which the scene that uses it chooses.
GameObject& BuildStrikerBody(engine::Device& device, std::string_view name, bool bottom, GameObject& dots,
                             const GameObject& rest, const AddStrikerAim& addAim = {}) {
  GameObject& striker = device.CreateGameObject(std::string(name));
  striker.tag = std::string(carrom::HoleHandler::STRIKER_TAG);
  // Copies the rest point's position once, so the caller must have placed `rest` before this call.
  striker.transform().SetPosition(rest.transform().position());
  striker.transform().SetLocalScale(glm::vec3(tune::kStrikerScale));
  auto& body = Body(striker, tune::kStrikerMass);
  // A fast striker could cross a thin or small collider between two physics steps; continuous
  // collision checks the path in between.
  body.continuousCollision = true;
  auto& collider = striker.AddComponent<engine::CircleCollider2D>();
  collider.radius = tune::kStrikerRadius / tune::kStrikerScale;
  // Starts as a trigger, so it can be slid along the baseline over pucks without pushing them. The
  // bounce and friction set below take effect only once the collider is made solid.
  collider.isTrigger = true;
  collider.material.bounciness = tune::kPuckBounciness;
  collider.material.friction = tune::kPuckFriction;
  striker.AddComponent<engine::SpriteRenderer>(StrikerSprite(device, 0, tune::kStrikerScale)).sortingOrder =
      kStrikerOrder;
  Sound(striker, "kick", 0.8f);

  // Child 0: the touch area, in front of everything and seen by pointer queries only.
  GameObject& touch = Child(striker, "Striker Touch " + std::string(bottom ? "Down" : "Up"), {0, 0, kTouchZ});
  touch.layer = tune::kTouchLayer;
  auto& area = touch.AddComponent<engine::CircleCollider2D>();
  area.radius = tune::kTouchRadius / tune::kStrikerScale;
  area.isTrigger = true;
  // Child 1: the arrow along the shot.
  GameObject& arrow = Child(striker, "Arrow");
  auto arrowTexture = ArtCache::Of(device).Texture("carrom.arrow", [] { return art::AimArrow(256, 64); });
  arrow.AddComponent<engine::SpriteRenderer>(SizedSprite(arrowTexture, 0.6f, tune::kStrikerScale))
      .sortingOrder = kArrowOrder;
  arrow.SetActive(false);

  // An empty function counts as false and selects the standard aim. The callback runs when the
  // body, collider, sprite and both children are in place, and must return the component it added.
  // The values below are then written to that component, replacing any the callback set for the
  // same fields.
  carrom::OfflineStriker& shot = addAim ? addAim(striker) : striker.AddComponent<carrom::OfflineStriker>();
  shot.shootingPowerX = tune::kShootingPower;
  shot.shootingPowerY = tune::kShootingPower;
  shot.numberOfDots = tune::kDotCount;
  shot.dotSeparation = tune::kDotSeparation;
  shot.dotShift = tune::kDotShift;
  shot.trajectoryDots = &dots;
  return striker;
}

GameObject& BuildStriker(engine::Device& device, std::string_view name, bool bottom, GameObject& dots,
                         const GameObject& rest) {
  GameObject& striker = BuildStrikerBody(device, name, bottom, dots, rest);
  auto& animator = striker.AddComponent<carrom::OfflineStrikerAnimator>();
  // The bottom side is the master player; the top striker gets false.
  animator.isMasterPlayer = bottom;
  return striker;
}

// Plain pointers to objects that the device owns; the struct just returns the two parts together.
struct Slider {
  GameObject* handle = nullptr;
  GameObject* strip = nullptr;
};

Slider BuildSlider(engine::Device& device, bool bottom, const AddStrikerMover& addMover = {}) {
  const float y = bottom ? -tune::kSliderY : tune::kSliderY;
  const float half = tune::kBoard.baselineHalfLength;
  const std::string side = bottom ? "Down" : "Up";
  GameObject& rail = device.CreateGameObject("Slider Rail " + side);
  // These three points must be the rail's first children, in this order: the mover's fields are
  // filled from GetChild(0), (1) and (2) further down. The strip is added after them and takes
  // index 3.
  Point(device, "Left End " + side, {-half, y, 0}, &rail);
  Point(device, "Right End " + side, {half, y, 0}, &rail);
  // Lies on the striker's baseline, not at the slider's height like the two ends, because handle
  // and striker move along different lines.
  Point(device, "Striker Position " + side, {0, bottom ? -tune::kBoard.baselineY : tune::kBoard.baselineY, 0},
        &rail);

  GameObject& strip = Child(rail, "Striker Strip " + side, {0, y, 0});
  auto stripTexture = ArtCache::Of(device).Texture("carrom.strip", [] { return art::SliderStrip(512, 40); });
  // The extra 0.5 lets the strip reach a quarter of a unit past each end point, so there is still
  // strip under the handle's centre and beyond it at the end of its travel.
  strip.AddComponent<engine::SpriteRenderer>(SizedSprite(stripTexture, 2 * half + 0.5f)).sortingOrder =
      kStripOrder;

  GameObject& handle =
      device.CreateGameObject(std::string(bottom ? carrom_objects::kSliderDown : carrom_objects::kSliderUp));
  handle.transform().SetPosition({0, y, kTouchZ});
  handle.layer = tune::kTouchLayer;
  handle.transform().SetLocalScale(glm::vec3(tune::kStrikerScale));
  auto& area = handle.AddComponent<engine::CircleCollider2D>();
  // Larger or smaller touch areas need only kSliderRadius, which also sizes the handle's sprite,
  // so picture and touch area stay equal.
  area.radius = tune::kSliderRadius / tune::kStrikerScale;
  area.isTrigger = true;
  handle
      .AddComponent<engine::SpriteRenderer>(
          SizedSprite(ArtCache::Of(device).StrikerDesign(0), 2 * tune::kSliderRadius, tune::kStrikerScale))
      .sortingOrder = kStrikerOrder;
  Sound(handle, "striker_drag", 0.5f);
  // Works like addAim: an empty function gives the standard mover, otherwise the callback adds its
  // own and returns it. The end points are assigned afterwards in either case.
  carrom::StrikerMover& mover = addMover ? addMover(handle) : handle.AddComponent<carrom::StrikerMover>();
  mover.leftEnd = rail.transform().GetChild(0)->gameObject();
  mover.rightEnd = rail.transform().GetChild(1)->gameObject();
  mover.strikerPosition = rail.transform().GetChild(2)->gameObject();
  return {&handle, &strip};
}

}  // namespace

void BuildWhitePuck(GameObject& root) {
  BuildPuck(root, PuckColor::Color::WHITE, art::CarromPiece::kWhite);
}
void BuildBlackPuck(GameObject& root) {
  BuildPuck(root, PuckColor::Color::BLACK, art::CarromPiece::kBlack);
}
void BuildRedPuck(GameObject& root) {
  BuildPuck(root, PuckColor::Color::RED, art::CarromPiece::kQueen);
}

// Has a picture and an animator but no body, collider or tag, so it can be shown over the board
// without disturbing the discs in play.
void BuildQueenToken(GameObject& root) {
  root.transform().SetLocalScale(glm::vec3(tune::kPuckScale));
  // Dimmed until a cover turns it plain white.
  root.AddComponent<engine::SpriteRenderer>(SizedSprite(PuckTexture(root.device(), art::CarromPiece::kQueen),
                                                        2 * tune::kPuckRadius, tune::kPuckScale),
                                            Color(1, 1, 1, 0.55f))
      .sortingOrder = kTokenOrder;
  root.AddComponent<carrom::PuckAnimator>();
}

void FrameTheBoard(engine::Device& device, GameObject& cameraObject) {
  // Reuses a camera already on the object, so the function can be called again for another screen
  // size without adding a second one.
  auto* camera = cameraObject.GetComponent<engine::Camera>();
  if (!camera) camera = &cameraObject.AddComponent<engine::Camera>();
  camera->orthographic = true;
  camera->backgroundColor = kTable;
  camera->nearClipPlane = 0.1f;
  camera->farClipPlane = 50.0f;
  // The lower bound of 1 keeps a screen that reports zero width or height from causing a division
  // by zero here or below.
  const float aspect = static_cast<float>(std::max(1, device.screen().width)) /
                       static_cast<float>(std::max(1, device.screen().height));
  const float halfWidth = tune::kBoard.outerHalf + 0.04f;
  // Room for the sliders and the players' bars above and below the board.
  const float halfHeight = tune::kSliderY + 1.55f;
  // orthographicSize is half the visible height, so the half width is turned into a height by
  // dividing by the aspect; the larger need wins. With halfWidth 2.5 and halfHeight 4.5, an aspect
  // of 0.5 gives max(5.0, 4.5) = 5.0, while an aspect of 1 gives max(2.5, 4.5) = 4.5 and leaves
  // spare room at the sides.
  camera->orthographicSize = std::max(halfWidth / aspect, halfHeight);
  cameraObject.transform().SetPosition({0, 0, kCameraZ});
  cameraObject.transform().SetRotation(glm::quat(1, 0, 0, 0));
}

void BuildCarromTable(engine::Device& device) {
  engine::Physics2D& physics = engine::Physics2D::Ensure(device);
  // The board is seen from above, so gravity in the plane would pull the discs towards one side.
  physics.gravity = {0, 0};
  physics.velocityThreshold = tune::kRestitutionThreshold;
  // Switches off contacts between the touch layer and all 32 layers, its own included. Without
  // this, the touch areas would meet the discs and cushions as ordinary colliders.
  for (int layer = 0; layer < 32; ++layer) physics.IgnoreLayerCollision(tune::kTouchLayer, layer);

  GameObject& cameraObject = device.CreateGameObject("Main Camera");
  cameraObject.tag = "MainCamera";
  FrameTheBoard(device, cameraObject);

  BuildBoard(device);
}

GameObject& BuildCarromStriker(engine::Device& device, std::string_view name, GameObject& dots,
                               const GameObject& rest, const AddStrikerAim& addAim) {
  return BuildStrikerBody(device, name, /*bottom=*/true, dots, rest, addAim);
}

GameObject& BuildCarromDots(engine::Device& device, const char* name) {
  return BuildDots(device, name);
}

GameObject& BuildCarromSlider(engine::Device& device, const AddStrikerMover& addMover) {
  // The strip stays in the scene but is not returned, so callers can't dim it through this
  // function.
  return *BuildSlider(device, /*bottom=*/true, addMover).handle;
}

engine::Sprite CarromStrikerSprite(engine::Device& device, int design) {
  // Sized for an object scaled by kStrikerScale; on another scale the picture would no longer
  // match the collider.
  return StrikerSprite(device, design, tune::kStrikerScale);
}

void BuildCarromOffline(engine::Device& device) {
  BuildCarromTable(device);
  // The share sheet's component of this scene.
  device.CreateGameObject("ShareManager").AddComponent<core::ShareManager>().subject = "Brevanta";
  std::vector<core::CarromCoin> placements = BuildLayout(device);

  GameObject& restBottom = Point(device, std::string(carrom::OfflineStrikerAnimator::REST_POSITION_BOTTOM),
                                 {tune::kRestX, -tune::kBoard.baselineY, 0});
  GameObject& restTop = Point(device, std::string(carrom::OfflineStrikerAnimator::REST_POSITION_TOP),
                              {-tune::kRestX, tune::kBoard.baselineY, 0});
  GameObject& dotsDown = BuildDots(device, "Trajectory Dots Down");
  GameObject& dotsUp = BuildDots(device, "Trajectory Dots Up");
  GameObject& playerStriker =
      BuildStriker(device, carrom_objects::kPlayerStriker, true, dotsDown, restBottom);
  GameObject& opponentStriker =
      BuildStriker(device, carrom_objects::kOpponentStriker, false, dotsUp, restTop);
  const Slider down = BuildSlider(device, true);
  const Slider up = BuildSlider(device, false);

  GameObject& controllerObject = device.CreateGameObject(std::string(carrom_objects::kController));
  auto& c = controllerObject.AddComponent<carrom::OfflineGameManager>();
  c.puckPositions = std::move(placements);
  // A returned puck stays clear of the strikers' baselines.
  c.returnAreaHalf = tune::kBoard.baselineY - tune::kBoard.strikerRadius - tune::kPuckRadius;
  c.playerStriker = playerStriker;
  c.opponentStriker = opponentStriker;
  c.playerStrikerAnimator = playerStriker.GetComponent<carrom::OfflineStrikerAnimator>();
  c.opponentStrikerAnimator = opponentStriker.GetComponent<carrom::OfflineStrikerAnimator>();
  c.strikerMoverDown = *down.handle;
  c.strikerMoverUp = *up.handle;
  c.strikerStripDownRender = down.strip->GetComponent<engine::SpriteRenderer>();
  c.strikerStripUpRender = up.strip->GetComponent<engine::SpriteRenderer>();
  c.enabledColor = Color::White();
  c.disabledColor = Color(1, 1, 1, 0.3f);
  c.whitePuck = std::string(kWhitePuckTemplate);
  c.blackPuck = std::string(kBlackPuckTemplate);
  c.redPuck = std::string(kRedPuckTemplate);
  c.redPuckOffline = std::string(kQueenTokenTemplate);
  for (int i = 0; i < art::StrikerDesignCount(); ++i)
    c.strikerSprites.push_back(StrikerSprite(device, i, tune::kStrikerScale));
  c.whiteCoin = engine::Sprite::Create(PuckTexture(device, art::CarromPiece::kWhite));
  c.blackCoin = engine::Sprite::Create(PuckTexture(device, art::CarromPiece::kBlack));
  // The top side waits with its slider dimmed until its first turn.
  up.handle->GetComponent<engine::SpriteRenderer>()->color = c.disabledColor;
  up.strip->GetComponent<engine::SpriteRenderer>()->color = c.disabledColor;
  up.handle->GetComponent<engine::CircleCollider2D>()->enabled = false;

  BuildCarromScreen(device, c);
}

void RegisterCarromOffline(engine::SceneCatalog& catalog) {
  // The names used here are the same constants the controller's puck fields are filled from, so
  // each of those fields refers to a registered template.
  catalog.RegisterScene(std::string(kCarromOfflineScene), BuildCarromOffline);
  catalog.RegisterTemplate(std::string(kWhitePuckTemplate), BuildWhitePuck);
  catalog.RegisterTemplate(std::string(kBlackPuckTemplate), BuildBlackPuck);
  catalog.RegisterTemplate(std::string(kRedPuckTemplate), BuildRedPuck);
  catalog.RegisterTemplate(std::string(kQueenTokenTemplate), BuildQueenToken);
}

}  // namespace scenes
