#include "scenes/soccer_gameplay_scene.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/share_manager.h"
#include "match/deterministic_script.h"
#include "match/fake_shadow_handler.h"
#include "match/goal_post_handler.h"
#include "match/goal_post_piller.h"
#include "match/goal_post_player_detector.h"
#include "match/network_room_manager.h"
#include "match/player_animator.h"
#include "match/player_stop_detector.h"
#include "match/soccer_ball_handler.h"
#include "match/soccer_game_manager.h"
#include "match/trajectory_dots_script.h"
#include "match/trajectory_script.h"
#include "menu/ad_manager.h"
#include "platform/multiplayer.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "scenes/art/striker_art.h"
#include "scenes/art_cache.h"
#include "scenes/camera_aligned_sprite.h"
#include "scenes/match_screen.h"
#include "scenes/pitch_tuning.h"

namespace scenes {
namespace {

using core::PlayerType;
using engine::Color;
using engine::GameObject;
using engine::Material;

constexpr Color kStands = Color(0.11f, 0.30f, 0.17f);  // beyond the boards
constexpr Color kBoard = Color(0.95f, 0.96f, 0.98f);
constexpr Color kDiscRim = Color(0.93f, 0.94f, 0.96f);
// The camera's vertical field of view, and the room it leaves around the pitch for the match's bars.
constexpr float kFieldOfView = 45.0f;
constexpr float kSideMargin = 0.35f;
constexpr float kEndMargin = 1.6f;
// The aiming dots' positions reach the other device this often, and glide there this fast: a line
// redrawn ten times a second reads as live without flooding the room with 40 streams.
constexpr float kDotStreamRate = 10.0f;
constexpr float kDotStreamSmoothing = 20.0f;
// The boards are drawn this thick at their inner faces; their colliders are kWallThickness thick.
constexpr float kBoardThickness = 0.2f;

glm::quat QuarterTurnX(float sign) {
  return glm::angleAxis(sign * glm::half_pi<float>(), glm::vec3(1, 0, 0));
}

engine::PhysicMaterial Surface(float friction, float bounciness) {
  engine::PhysicMaterial m;
  m.friction = friction;
  m.bounciness = bounciness;
  return m;
}

GameObject& Child(GameObject& parent, std::string name, glm::vec3 localPosition = glm::vec3(0.0f)) {
  GameObject& child = parent.device().CreateGameObject(std::move(name), &parent.transform());
  child.transform().SetLocalPosition(localPosition);
  return child;
}

// A solid box collider from `min` to `max` in world space, on its own object below `parent`.
GameObject& Block(GameObject& parent, std::string name, glm::vec3 min, glm::vec3 max) {
  GameObject& block = Child(parent, std::move(name));
  block.transform().SetPosition((min + max) * 0.5f);
  auto& box = block.AddComponent<engine::BoxCollider>();
  box.size = max - min;
  box.material = Surface(pitch::kWallFriction, pitch::kWallBounciness);
  return block;
}

// A solid board whose inner face runs from `a` to `b` on the pitch (y = 0), `thickness` deep on the side
// away from the pitch's centre and reaching `overhang` past both ends, where it sinks into the boards it
// joins: a slanted board leaves no seam there for a body to catch on.
GameObject& SlantedBlock(GameObject& parent, std::string name, glm::vec3 a, glm::vec3 b, float height,
                         float thickness, float overhang) {
  const glm::vec3 along = glm::normalize(b - a);
  glm::vec3 outwards(along.z, 0.0f, -along.x);
  const glm::vec3 middle = (a + b) * 0.5f;
  if (glm::dot(outwards, middle) < 0.0f) outwards = -outwards;
  GameObject& block = Child(parent, std::move(name));
  block.transform().SetPosition(middle + outwards * (thickness * 0.5f) + glm::vec3(0, height * 0.5f, 0));
  // Turned about the vertical so that the box's own z points outwards and its x runs along the board.
  block.transform().SetRotation(glm::angleAxis(std::atan2(outwards.x, outwards.z), glm::vec3(0, 1, 0)));
  auto& box = block.AddComponent<engine::BoxCollider>();
  box.size = {glm::length(b - a) + 2.0f * overhang, height, thickness};
  box.material = Surface(pitch::kWallFriction, pitch::kWallBounciness);
  return block;
}

// A trigger box from `min` to `max` in world space.
GameObject& Volume(GameObject& parent, std::string name, glm::vec3 min, glm::vec3 max) {
  GameObject& volume = Child(parent, std::move(name));
  volume.transform().SetPosition((min + max) * 0.5f);
  auto& box = volume.AddComponent<engine::BoxCollider>();
  box.size = max - min;
  box.isTrigger = true;
  return volume;
}

// A board as it is drawn: a white box from `min` to `max`.
void Board(GameObject& parent, std::string name, glm::vec3 min, glm::vec3 max,
           const std::shared_ptr<Material>& material) {
  GameObject& board = Child(parent, std::move(name));
  board.transform().SetPosition((min + max) * 0.5f);
  board.transform().SetLocalScale(max - min);
  board.AddComponent<engine::MeshRenderer>(engine::MeshKind::kBox, std::vector{material});
}

// A rounded corner as it is drawn: the white top of everything between its boards (whose meeting points,
// from the side board round to the end board, are `outline`) and the outer edges of the straight boards
// at `outer`, and the faces of its boards towards the pitch. The straight boards stop where it starts.
void CornerBoards(GameObject& parent, std::string name, const std::vector<glm::vec2>& outline,
                  glm::vec2 outer, float height, const std::shared_ptr<Material>& material) {
  engine::Mesh mesh;
  mesh.submeshes.resize(1);
  const glm::vec3 up(0, 1, 0);
  // The top, fanned out from the outer corner, from which every part of it is in plain view.
  std::vector<glm::vec2> rim;
  rim.emplace_back(outer.x, outline.front().y);
  rim.insert(rim.end(), outline.begin(), outline.end());
  rim.emplace_back(outline.back().x, outer.y);
  const std::uint32_t corner = mesh.AddVertex({{outer.x, height, outer.y}, up, {0, 0}});
  std::vector<std::uint32_t> top;
  for (const glm::vec2& p : rim) top.push_back(mesh.AddVertex({{p.x, height, p.y}, up, {0, 0}}));
  for (std::size_t k = 0; k + 1 < top.size(); ++k) mesh.AddTriangle(0, corner, top[k], top[k + 1]);
  // Each board's face towards the pitch.
  for (std::size_t k = 0; k + 1 < outline.size(); ++k) {
    const glm::vec2 a = outline[k];
    const glm::vec2 b = outline[k + 1];
    glm::vec3 inwards = glm::normalize(glm::vec3(a.y - b.y, 0, b.x - a.x));
    if (inwards.x * a.x + inwards.z * a.y > 0) inwards = -inwards;
    const std::uint32_t lowA = mesh.AddVertex({{a.x, 0, a.y}, inwards, {0, 0}});
    const std::uint32_t lowB = mesh.AddVertex({{b.x, 0, b.y}, inwards, {1, 0}});
    const std::uint32_t highB = mesh.AddVertex({{b.x, height, b.y}, inwards, {1, 1}});
    const std::uint32_t highA = mesh.AddVertex({{a.x, height, a.y}, inwards, {0, 1}});
    mesh.AddTriangle(0, lowA, lowB, highB);
    mesh.AddTriangle(0, lowA, highB, highA);
  }
  Child(parent, std::move(name)).AddComponent<engine::MeshRenderer>(std::move(mesh), std::vector{material});
}

// The meeting points of the boards of the corner towards (sx, sz), each -1 or +1, in world space.
std::vector<glm::vec2> CornerOutline(float sx, float sz) {
  std::vector<glm::vec2> points;
  for (const glm::vec2& p : match::pitch::CornerOutline()) points.emplace_back(sx * p.x, sz * p.y);
  return points;
}

// A flat picture lying on the ground (or at `height` above it) covering `width` x `depth` units, its top
// towards +z.
GameObject& Decal(GameObject& parent, std::string name, glm::vec3 centre, float width, float depth,
                  std::shared_ptr<engine::Texture> texture, int sortingOrder) {
  GameObject& decal = Child(parent, std::move(name));
  decal.transform().SetPosition(centre);
  decal.transform().SetLocalScale({width, 1.0f, depth});
  auto material = Material::Create(decal.name, Material::Shader::kUnlit, Color::White(), std::move(texture));
  decal.AddComponent<engine::MeshRenderer>(engine::MeshKind::kPlane, std::vector{material}).sortingOrder =
      sortingOrder;
  return decal;
}

void BuildPitch(engine::Device& device) {
  ArtCache& art = ArtCache::Of(device);
  GameObject& pitchObject = device.CreateGameObject("Pitch");
  pitchObject.layer = pitch::kGroundLayer;
  auto& ground = pitchObject.AddComponent<engine::PlaneCollider>();
  // Nothing bounces off the grass, whatever it is made of: the highest-ranked combine rule wins.
  ground.material = Surface(pitch::kGrassFriction, 0.0f);
  ground.material.bounceCombine = engine::PhysicMaterial::Combine::kMinimum;
  // The grass ends under the outer edges of the boards.
  const float margin = kBoardThickness;
  GameObject& grass = Decal(pitchObject, "Grass", glm::vec3(0.0f), 2 * (pitch::kHalfWidth + margin),
                            2 * (pitch::kHalfLength + margin), art.Pitch(margin), -20);
  grass.layer = pitch::kGroundLayer;

  const float w = pitch::kHalfWidth;
  const float l = pitch::kHalfLength;
  const float t = pitch::kWallThickness;
  const float h = pitch::kWallHeight;
  const float g = pitch::kGoalHalfWidth;
  const float d = pitch::kGoalDepth;
  GameObject& walls = device.CreateGameObject("Walls");
  Block(walls, "Wall Left", {-w - t, 0, -l - d - t}, {-w, h, l + d + t});
  Block(walls, "Wall Right", {w, 0, -l - d - t}, {w + t, h, l + d + t});
  for (float end : {-1.0f, 1.0f}) {
    const std::string side = end < 0 ? "Near" : "Far";
    // The end boards run from the posts to the corners; their inner sides are the goal's side walls.
    const float z0 = end < 0 ? -l - d - t : l;
    const float z1 = end < 0 ? -l : l + d + t;
    Block(walls, "Wall " + side + " Left", {-w - t, 0, z0}, {-g, h, z1});
    Block(walls, "Wall " + side + " Right", {g, 0, z0}, {w + t, h, z1});
  }
  const float r = pitch::kCornerRadius;
  for (float sx : {-1.0f, 1.0f}) {
    for (float sz : {-1.0f, 1.0f}) {
      const std::string corner = std::string(sz < 0 ? "Near" : "Far") + (sx < 0 ? " Left" : " Right");
      const std::vector<glm::vec2> outline = CornerOutline(sx, sz);
      for (std::size_t k = 0; k + 1 < outline.size(); ++k) {
        SlantedBlock(walls, "Corner " + corner + " " + std::to_string(k), {outline[k].x, 0, outline[k].y},
                     {outline[k + 1].x, 0, outline[k + 1].y}, h, t, t);
      }
    }
  }
  // An unseen lid over the pitch: a ball knocked upwards by a hard hit stays in play instead of flying
  // over the boards. Its underside is low enough that a ball under it cannot clear a board, and high
  // enough that a ball lying on top of a disc (dropped there when it is put back on an occupied centre
  // spot) rests clear of it: wedged between the two, the pair never came to rest and the shot never
  // ended. The aiming ray's layers leave it out.
  const float lid = pitch::kDiscHeight + 2.0f * pitch::kBallRadius + 0.1f;
  assert(lid - pitch::kBallRadius < h + pitch::kBallRadius);
  Block(walls, "Lid", {-w - t, lid, -l - d - t}, {w + t, lid + t, l + d + t});
  auto board = Material::Create("Board", Material::Shader::kLit, kBoard);
  const float b = kBoardThickness;
  const float p = pitch::kPostRadius;
  Board(walls, "Board Left", {-w - b, 0, -l + r}, {-w, h, l - r}, board);
  Board(walls, "Board Right", {w, 0, -l + r}, {w + b, h, l - r}, board);
  Board(walls, "Board Near Left", {-w + r, 0, -l - b}, {-g - p, h, -l}, board);
  Board(walls, "Board Near Right", {g + p, 0, -l - b}, {w - r, h, -l}, board);
  Board(walls, "Board Far Left", {-w + r, 0, l}, {-g - p, h, l + b}, board);
  Board(walls, "Board Far Right", {g + p, 0, l}, {w - r, h, l + b}, board);
  for (float sx : {-1.0f, 1.0f}) {
    for (float sz : {-1.0f, 1.0f}) {
      const std::string corner = std::string(sz < 0 ? "Near" : "Far") + (sx < 0 ? " Left" : " Right");
      CornerBoards(walls, "Board Corner " + corner, CornerOutline(sx, sz), {sx * (w + b), sz * (l + b)}, h,
                   board);
    }
  }
}

// A goal at the end `end` (-1: the first player's, at -z; +1: the second player's, at +z).
void BuildGoal(engine::Device& device, float end) {
  const PlayerType defender = end < 0 ? PlayerType::FIRSTPLAYER : PlayerType::SECONDPLAYER;
  const float l = pitch::kHalfLength;
  const float g = pitch::kGoalHalfWidth;
  const float d = pitch::kGoalDepth;
  const float h = pitch::kWallHeight;
  GameObject& goal = device.CreateGameObject(end < 0 ? "Goal FIRSTPLAYER" : "Goal SECONDPLAYER");
  // World z of a point `depth` behind the goal line.
  auto behind = [&](float depth) { return end * (l + depth); };
  auto span = [&](float a, float b2) {
    return std::pair{std::min(behind(a), behind(b2)), std::max(behind(a), behind(b2))};
  };

  {
    // The net: it takes the ball's pace instead of bouncing it back onto the pitch.
    auto [z0, z1] = span(d, d + pitch::kWallThickness);
    auto& net = *Block(goal, "Back Wall", {-g, 0, z0}, {g, h, z1}).GetComponent<engine::BoxCollider>();
    net.material = Surface(pitch::kNetFriction, 0.0f);
    net.material.bounceCombine = engine::PhysicMaterial::Combine::kMinimum;
  }
  {
    auto [z0, z1] = span(pitch::kGoalTriggerStart, d);
    GameObject& trigger = Volume(goal, "Goal Trigger", {-g, 0, z0}, {g, h, z1});
    trigger.AddComponent<match::GoalPostHandler>().goalPostType = defender;
  }
  {
    auto [z0, z1] = span(0, d);
    GameObject& mouth = Volume(goal, "Goal Mouth", {-g, 0, z0}, {g, h, z1});
    mouth.AddComponent<match::GoalPostPlayerDetector>().goalposttype = defender;
  }
  for (float x : {-g, g}) {
    GameObject& post = Child(goal, x < 0 ? "Post Left" : "Post Right");
    post.transform().SetPosition({x, h * 0.5f, behind(0)});
    auto& solid = post.AddComponent<engine::CylinderCollider>();
    solid.radius = pitch::kPostRadius;
    solid.height = h;
    solid.material = Surface(pitch::kWallFriction, pitch::kWallBounciness);
    auto& trigger = post.AddComponent<engine::CylinderCollider>();
    trigger.radius = pitch::kPostTriggerRadius;
    trigger.height = h;
    trigger.isTrigger = true;
    post.AddComponent<match::GoalPostPiller>();
  }
  // The goal seen from above (frame and net), its mouth towards the pitch, just above the crossbar height
  // so the ball shows through the net.
  GameObject& net = Decal(goal, "Net", {0, h + 0.02f, behind(d * 0.5f)}, 2 * (g + 0.15f), d + 0.1f,
                          ArtCache::Of(device).GoalTop(), 5);
  if (end < 0) net.transform().SetRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
}

std::vector<core::CarromCoin> BuildFormation(engine::Device& device) {
  GameObject& formation = device.CreateGameObject("Formation");
  std::vector<core::CarromCoin> placements;
  for (PlayerType side : {PlayerType::FIRSTPLAYER, PlayerType::SECONDPLAYER}) {
    // The second player's formation is the first player's turned half round the centre spot.
    const float flip = side == PlayerType::FIRSTPLAYER ? 1.0f : -1.0f;
    for (const auto& home : pitch::kFormation) {
      GameObject& placement = Child(
          formation, std::string(side == PlayerType::FIRSTPLAYER ? kFirstPlayerDisc : kSecondPlayerDisc));
      placement.transform().SetPosition({flip * home[0], pitch::kDiscHeight * 0.5f, flip * home[1]});
      placements.push_back(core::CarromCoin{placement});
    }
  }
  return placements;
}

match::FakeShadowHandler& BuildBallShadow(engine::Device& device, float ballHeight) {
  GameObject& shadow = device.CreateGameObject("Ball Shadow");
  shadow.transform().SetPosition(glm::vec3(0, ballHeight, 0) + pitch::kShadowOffset);
  shadow.transform().SetRotation(QuarterTurnX(1));
  const float size = 2.4f * pitch::kBallRadius;
  auto texture = ArtCache::Of(device).BallShadow();
  auto& sprite = shadow.AddComponent<engine::SpriteRenderer>(
      engine::Sprite::Create(texture, static_cast<float>(texture->width()) / size));
  sprite.sortingOrder = -10;
  auto& handler = shadow.AddComponent<match::FakeShadowHandler>();
  handler.offset = pitch::kShadowOffset;
  return handler;
}

// The standard cylinder stands along y with its top picture upright from above (+z at the picture's
// top). A disc is created turned -90 degrees about x, so its mesh stands along local z instead; its
// picture is laid with its top towards -z of the pitch, which is how the second player, looking from the
// +z end, sees it upright. The first player's device turns every design by 180 degrees to match.
engine::Mesh DiscMesh() {
  const glm::quat toLocal(0.0f, 0.0f, glm::one_over_root_two<float>(), glm::one_over_root_two<float>());
  glm::mat4 shape = glm::mat4_cast(toLocal);
  shape = glm::scale(shape, glm::vec3(2 * pitch::kDiscRadius, pitch::kDiscHeight, 2 * pitch::kDiscRadius));
  return engine::Mesh::Cylinder(48).Transformed(shape);
}

}  // namespace

void BuildDiscBody(GameObject& root) {
  ArtCache& art = ArtCache::Of(root.device());
  root.tag = std::string(match::SoccerGameManager::PLAYER_TAG);
  root.layer = pitch::kPlayerLayer;

  auto& body = root.AddComponent<engine::Rigidbody>();
  body.mass = pitch::kDiscMass;
  body.drag = pitch::kDiscDrag;
  body.angularDrag = pitch::kDiscAngularDrag;
  body.constraints =
      engine::RigidbodyConstraints::kFreezeRotationX | engine::RigidbodyConstraints::kFreezeRotationZ;
  body.sleepLinearThreshold = pitch::kSleepLinear;
  body.sleepAngularThreshold = pitch::kSleepAngular;
  body.sleepTime = pitch::kSleepTime;
  auto& collider = root.AddComponent<engine::CylinderCollider>();
  collider.radius = pitch::kDiscRadius;
  collider.height = pitch::kDiscHeight;
  collider.direction = 2;  // local z stands up once the disc is turned onto the pitch
  collider.material = Surface(pitch::kDiscFriction, pitch::kDiscBounciness);

  // Submesh 0 is the rim, submesh 1 the top; each disc has its own top material, since the registration
  // paints the design of the disc's side on it.
  auto rim = Material::Create("Disc Rim", Material::Shader::kLit, kDiscRim);
  auto top = Material::Create("Disc Top", Material::Shader::kUnlit, Color::White(), art.StrikerDesign(0));
  root.AddComponent<engine::MeshRenderer>(DiscMesh(), std::vector{rim, top});
}

namespace {

void BuildDisc(GameObject& root, PlayerType side) {
  ArtCache& art = ArtCache::Of(root.device());
  BuildDiscBody(root);
  auto& shot = root.AddComponent<match::trajectoryScript>();
  shot.playerType = side;
  shot.numberOfDots = pitch::kNumberOfDots;
  shot.dotSeparation = pitch::kDotSeparation;
  shot.dotShift = pitch::kDotShift;
  shot.shootingPower = pitch::kShootingPower;
  shot.shootingPowerX = pitch::kShootingPreview;
  shot.shootingPowerY = pitch::kShootingPreview;
  shot.layerMask = (1u << pitch::kGroundLayer) | (1u << pitch::kPlayerLayer);
  root.AddComponent<match::PlayerStopDetector>();
  root.AddComponent<match::PlayerAnimator>();
  root.AddComponent<match::DeterministicScript>();
  // One view shared by the disc's components; its position is not streamed but set by the shot, the
  // local simulation and the end-of-shot corrections.
  root.AddComponent<engine::net::NetworkView>();

  // Child 0: the turn indicator, a ring on the grass around the disc. The disc's turn makes the child's
  // xy plane the pitch, and local -z points down.
  GameObject& indicator = Child(root, "Turn Indicator", {0, 0, -pitch::kDiscHeight * 0.5f + 0.01f});
  auto ring = art.TurnRing();
  const float ringSize = 2.9f * pitch::kDiscRadius;
  indicator
      .AddComponent<engine::SpriteRenderer>(
          engine::Sprite::Create(ring, static_cast<float>(ring->width()) / ringSize))
      .sortingOrder = -5;
  indicator.SetActive(false);
}

}  // namespace

void BuildFirstPlayerDisc(GameObject& root) {
  BuildDisc(root, PlayerType::FIRSTPLAYER);
}

void BuildSecondPlayerDisc(GameObject& root) {
  BuildDisc(root, PlayerType::SECONDPLAYER);
}

void BuildBallBody(GameObject& root) {
  engine::Device& device = root.device();
  root.tag = std::string(match::SoccerGameManager::SOCCER_BALL_TAG);
  root.layer = pitch::kBallLayer;
  auto& body = root.AddComponent<engine::Rigidbody>();
  body.mass = pitch::kBallMass;
  body.drag = pitch::kBallDrag;
  body.angularDrag = pitch::kBallAngularDrag;
  body.constraints = engine::RigidbodyConstraints::kFreezeRotation;
  body.sleepLinearThreshold = pitch::kSleepLinear;
  body.sleepAngularThreshold = pitch::kSleepAngular;
  body.sleepTime = pitch::kSleepTime;
  auto& collider = root.AddComponent<engine::SphereCollider>();
  collider.radius = pitch::kBallRadius;
  collider.material = Surface(pitch::kBallFriction, pitch::kBallBounciness);
  GameObject& view = Child(root, "Ball View", {0, pitch::kBallRadius, 0});
  auto texture = ArtCache::Of(device).Ball();
  view.AddComponent<engine::SpriteRenderer>(
      engine::Sprite::Create(texture, static_cast<float>(texture->width()) / (2 * pitch::kBallRadius)));
  view.AddComponent<CameraAlignedSprite>();
}

void BuildSoccerBall(GameObject& root) {
  BuildBallBody(root);
  // Registration only: its side matches neither player and its layer is outside the aiming ray's.
  root.AddComponent<match::trajectoryScript>().playerType = match::trajectoryScript::NO_SIDE;
  root.AddComponent<match::PlayerAnimator>();
  root.AddComponent<match::SoccerBallHandler>();
  root.AddComponent<match::DeterministicScript>();
  root.AddComponent<engine::net::NetworkView>();
}

void BuildTrajectoryDots(GameObject& root) {
  root.tag = std::string(match::SoccerGameManager::TRAJECTORY_DOTS);
  root.AddComponent<match::TrajectoryDotsScript>();
  auto texture = ArtCache::Of(root.device()).AimDot();
  const engine::Sprite dot = engine::Sprite::Create(texture, static_cast<float>(texture->width()) / 0.16f);
  for (int k = 0; k < pitch::kDotCount; ++k) {
    GameObject& child = Child(root, "Dot " + std::to_string(k));
    child.transform().SetLocalRotation(QuarterTurnX(1));
    child.AddComponent<engine::SpriteRenderer>(dot).sortingOrder = -4;
    // Each dot has its own view, whose owner (the player aiming) streams its position to the other
    // device: the aim is seen on both screens.
    child.AddComponent<engine::net::NetworkView>();
    auto& stream = child.AddComponent<engine::net::TransformStreamer>();
    stream.sendRate = kDotStreamRate;
    stream.smoothing = kDotStreamSmoothing;
  }
}

void FrameThePitch(engine::Device& device, GameObject& cameraObject) {
  auto* camera = cameraObject.GetComponent<engine::Camera>();
  if (!camera) camera = &cameraObject.AddComponent<engine::Camera>();
  camera->fieldOfView = kFieldOfView;
  camera->backgroundColor = kStands;
  camera->nearClipPlane = 1.0f;
  camera->farClipPlane = 100.0f;
  const float aspect = static_cast<float>(std::max(1, device.screen().width)) /
                       static_cast<float>(std::max(1, device.screen().height));
  const float tanHalf = std::tan(glm::radians(kFieldOfView) * 0.5f);
  // What must fit, measured at the top of the boards (nearer the camera than the grass).
  const float halfAcross = pitch::kHalfWidth + kBoardThickness + kSideMargin;
  const float halfAlong = pitch::kHalfLength + pitch::kGoalDepth + kEndMargin;
  const float distance = std::max(halfAcross / (tanHalf * aspect), halfAlong / tanHalf);
  cameraObject.transform().SetPosition({0, pitch::kWallHeight + distance, 0});
  // Straight down, the +z end at the top of the screen: the first player defends the goal at the bottom.
  cameraObject.transform().SetRotation(QuarterTurnX(1));
}

void BuildPitchWithGoals(engine::Device& device) {
  // Contacts slower than this do not bounce, so resting bodies never jitter awake.
  engine::Physics3D& physics = engine::Physics3D::Ensure(device);
  physics.gravity = {0.0f, -9.81f, 0.0f};
  physics.bounceThreshold = 0.5f;

  GameObject& cameraObject = device.CreateGameObject("Main Camera");
  cameraObject.tag = "MainCamera";
  FrameThePitch(device, cameraObject);

  BuildPitch(device);
  BuildGoal(device, -1);
  BuildGoal(device, 1);
}

void BuildSoccerGameplay(engine::Device& device) {
  BuildPitchWithGoals(device);
  // The share sheet's component of this scene.
  device.CreateGameObject("ShareManager").AddComponent<core::ShareManager>().subject = "Brevanta";
  std::vector<core::CarromCoin> placements = BuildFormation(device);

  GameObject& controllerObject = device.CreateGameObject("SoccerGameManager");
  // Set during the scene build, before the view wakes and registers its id.
  controllerObject.AddComponent<engine::net::NetworkView>().sceneViewId =
      match::SoccerGameManager::NETWORK_VIEW_ID;
  auto& controller = controllerObject.AddComponent<match::SoccerGameManager>();
  controller.puckPositions = std::move(placements);
  ArtCache& art = ArtCache::Of(device);
  for (int i = 0; i < art::StrikerDesignCount(); ++i)
    controller.strikerTextures.push_back(art.StrikerDesign(i));
  controller.ballShadowHandler = BuildBallShadow(device, controller.soccerYPosition);

  GameObject& roomObject = device.CreateGameObject("NetworkRoomManager");
  auto& rooms = roomObject.AddComponent<match::NetworkRoomManager>();
  BuildMatchScreen(device, controller, rooms);
  // Hands this match's controller to the surviving advert manager, for the rewarded videos' outcome.
  device.CreateGameObject("AdManager").AddComponent<menu::AdManager>();
}

void RegisterSoccerGameplay(engine::SceneCatalog& catalog) {
  catalog.RegisterScene(std::string(kSoccerGameplayScene), BuildSoccerGameplay);
  catalog.RegisterTemplate(std::string(match::SoccerGameManager::TRAJECTORY_DOTS), BuildTrajectoryDots);
  catalog.RegisterTemplate(std::string(kFirstPlayerDisc), BuildFirstPlayerDisc);
  catalog.RegisterTemplate(std::string(kSecondPlayerDisc), BuildSecondPlayerDisc);
  catalog.RegisterTemplate(std::string(match::SoccerGameManager::SOCCER_BALL_TEMPLATE), BuildSoccerBall);
}

}  // namespace scenes
