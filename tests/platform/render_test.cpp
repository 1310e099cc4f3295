// Drawing: cameras, the 3D pass, textures, animators, particles and screenshots, on the offscreen target.
#include "platform/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using engine::Color;
using engine::Device;
using engine::GameObject;
using engine::Texture;

// Pictures go to the folder named by the environment variable, so they can be kept after a run. An
// unset or empty variable falls back to a "render" folder under gtest's temporary directory. The
// path is only put together here; a test that needs the folder to exist creates it.
std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "render";
}

// Pitch grass: two shades in stripes across z, with a white halfway line.
std::shared_ptr<Texture> PitchTexture() {
  // 256 by 384 has the same proportions as the 10 by 15 scale that Pitch() gives the plane, so a
  // texel is square on the ground: 25.6 texels to a scale unit both ways.
  auto t = std::make_shared<Texture>(256, 384);
  for (int y = 0; y < t->height(); ++y) {
    for (int x = 0; x < t->width(); ++x) {
      // Each stripe is 32 rows deep, which makes 12 stripes over the 384 rows: rows 0 to 31 are
      // light, 32 to 63 dark, and so on.
      const bool stripe = (y / 32) % 2 == 0;
      Color c = stripe ? Color::FromBytes(58, 150, 70) : Color::FromBytes(48, 132, 60);
      // The halfway line takes rows 191 to 193, those less than 2 from row 192. The border is 3
      // texels wide on each side, for instance columns 0 to 2 and 253 to 255.
      if (std::abs(y - t->height() / 2) < 2 || x < 3 || x >= t->width() - 3 || y < 3 ||
          y >= t->height() - 3) {
        c = Color::White();
      }
      t->SetPixel(x, y, c);
    }
  }
  // SetPixel alone does not change what is drawn; the edits wait for Apply.
  t->Apply();
  return t;
}

// A striker design: a coloured disc face with a white ring and a dark centre mark.
std::shared_ptr<Texture> DiscTexture(Color face) {
  auto t = std::make_shared<Texture>(128, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // With 128 texels a side the middle falls between texels 63 and 64, hence 63.5; the radius
      // is counted in texels from there.
      const float r = std::hypot(static_cast<float>(x) - 63.5f, static_cast<float>(y) - 63.5f);
      Color c = face;
      // The face colour is left plain between the dark mark (radius 10) and the ring (radius 50).
      // Tests that look for it step 0.25 sideways from a disc's centre. With the picture spanning
      // the 0.9 wide disc that is about 36 texels out (0.25 / 0.9 * 128), so changing these radii
      // or the disc's scale can move the samples onto another colour.
      if (r > 50 && r < 56) c = Color::White();
      if (r < 10) c = Color::FromBytes(30, 30, 40);
      t->SetPixel(x, y, c);
    }
  }
  t->Apply();
  return t;
}

// A device with an offscreen renderer and one camera looking down at the pitch, to which tests add
// objects before they run a frame and capture it. The device owns the renderer and the camera's
// object, so the two pointers are valid just as long as the scene lives.
struct Scene {
  Device device;
  engine::Renderer* renderer = nullptr;
  engine::Camera* camera = nullptr;

  Scene() {
    renderer = &device.AddSubsystem(std::make_unique<engine::Renderer>(device));
    GameObject& cam = device.CreateGameObject("Main Camera");
    cam.tag = "MainCamera";
    camera = &cam.AddComponent<engine::Camera>();
    camera->fieldOfView = 65;
    // Some checks depend on this colour: the half-transparent card blends its blue of 45, and the
    // huge triangles must stay well above its red of 20.
    camera->backgroundColor = Color::FromBytes(20, 30, 45);
    cam.transform().SetPosition({0, 14, -6});
    cam.transform().LookAt({0, 0, 0.5f});
  }

  GameObject& Pitch() {
    GameObject& pitch = device.CreateGameObject("Pitch");
    pitch.transform().SetLocalScale({10, 1, 15});
    auto& mesh = pitch.AddComponent<engine::MeshRenderer>(
        engine::MeshKind::kPlane,
        std::vector{engine::Material::Create("grass", engine::Material::Shader::kUnlit, Color::White(),
                                             PitchTexture())});
    // A lower order draws first, so the pieces cover the ground whatever their depth. Without it a
    // disc that sinks below the plane would be hidden by it.
    mesh.sortingOrder = -10;
    return pitch;
  }

  // The position is the disc's centre. At 0.18 thick, a disc placed at height 0.09 rests on the
  // ground and has its top at 0.18. The order of the materials matters: the first colours the rim,
  // the second the top face with its picture.
  GameObject& Disc(const std::string& name, glm::vec3 at, Color face) {
    GameObject& disc = device.CreateGameObject(name);
    disc.transform().SetPosition(at);
    disc.transform().SetLocalScale({0.9f, 0.18f, 0.9f});
    disc.AddComponent<engine::MeshRenderer>(
        engine::MeshKind::kCylinder,
        std::vector{
            engine::Material::Create("rim", engine::Material::Shader::kLit, Color::FromBytes(235, 235, 240)),
            engine::Material::Create("face", engine::Material::Shader::kLit, Color::White(),
                                     DiscTexture(face))});
    return disc;
  }
};

// Projects a point on each disc's top to the screen and compares the captured pixel there with the
// face colour. This ties together the camera's projection, the cylinder's material order and the
// texture mapping. The material is lit, so each channel may differ by up to 12.
TEST(Render, DiscTopShowsItsSecondMaterialAtTheProjectedCentre) {
  Scene scene;
  scene.Pitch();
  const Color red = Color::FromBytes(220, 40, 40);
  const Color blue = Color::FromBytes(40, 90, 220);
  GameObject& a = scene.Disc("Disc A", {-2, 0.09f, -3}, red);
  GameObject& b = scene.Disc("Disc B", {2.5f, 0.09f, 2}, blue);
  scene.device.Tick(1.0 / 60);

  auto frame = scene.renderer->Capture();
  ASSERT_TRUE(frame);
  std::filesystem::create_directories(PictureDir());
  // Screenshot returns an error when it fails and nothing when it succeeds, so false is the good
  // outcome.
  ASSERT_FALSE(scene.renderer->Screenshot(PictureDir() / "discs.png"));
  for (auto [disc, face] : {std::pair{&a, red}, std::pair{&b, blue}}) {
    // A little off the centre mark, on the face colour.
    const glm::vec3 top = disc->transform().position() + glm::vec3(0.25f, 0.09f, 0);
    // Screen points and frame pixels both count from the bottom left, so the coordinates need no
    // flip, just the cut to whole pixels.
    const glm::vec3 screen = scene.camera->WorldToScreenPoint(top);
    const engine::Color32 seen = frame->GetPixel32(static_cast<int>(screen.x), static_cast<int>(screen.y));
    const engine::Color32 want = face.To32();
    EXPECT_NEAR(seen.r, want.r, 12) << disc->name;
    EXPECT_NEAR(seen.g, want.g, 12) << disc->name;
    EXPECT_NEAR(seen.b, want.b, 12) << disc->name;
  }
}

// A ball: white with dark patches, wrapped around the sphere.
std::shared_ptr<Texture> BallTexture() {
  auto t = std::make_shared<Texture>(128, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      // Cells of 21 by 16 texels, with every third one dark along a row and the pattern shifted by
      // one cell per row. Columns 126 and 127 form a seventh, narrow cell. As 6 % 3 is 0 it gets
      // the same shade as the first cell, so the pattern runs on where the picture's sides meet
      // around the sphere.
      const bool patch = ((x / 21) + (y / 16)) % 3 == 0;
      t->SetPixel(x, y, patch ? Color::FromBytes(35, 35, 45) : Color::FromBytes(245, 245, 245));
    }
  }
  t->Apply();
  return t;
}

// A net: thin white lines on a transparent background.
std::shared_ptr<Texture> NetTexture() {
  auto t = std::make_shared<Texture>(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // A line on each eighth column and row leaves clear holes of 7 by 7 texels. Column 0 has a
      // line and column 63 has none, so copies laid side by side would not double it.
      const bool line = x % 8 == 0 || y % 8 == 0;
      t->SetPixel32(x, y, line ? engine::Color32{255, 255, 255, 220} : engine::Color32{0, 0, 0, 0});
    }
  }
  t->Apply();
  return t;
}

// A round spot whose opacity falls in a straight line from the middle to nothing at 16 texels. For
// a colour with alpha 0.55, a texel 8 away gets 0.275.
std::shared_ptr<Texture> SoftDot(Color c) {
  auto t = std::make_shared<Texture>(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const float r = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f) / 16.0f;
      // The corners lie about 21.9 texels out, where 1 - r is about -0.37; the clamp turns that
      // into a clear texel instead of a negative alpha.
      t->SetPixel(x, y, c.WithAlpha(c.a * std::clamp(1.0f - r, 0.0f, 1.0f)));
    }
  }
  t->Apply();
  return t;
}

// The position is the box's centre and the size its full edge lengths, so a box 0.4 high must be
// placed at 0.2 to stand on the ground.
void AddBox(Scene& scene, const std::string& name, glm::vec3 at, glm::vec3 size, Color color) {
  GameObject& box = scene.device.CreateGameObject(name);
  box.transform().SetPosition(at);
  box.transform().SetLocalScale(size);
  box.AddComponent<engine::MeshRenderer>(
      engine::MeshKind::kBox,
      std::vector{engine::Material::Create(name, engine::Material::Shader::kLit, color)});
}

// The goal line lies at z, and facing is 1 or -1 for the side on which the net hangs. Only its
// sign picks the net's turn, but its value also scales the offset, so other magnitudes would
// detach the net from the posts.
void AddGoal(Scene& scene, const std::string& name, float z, float facing) {
  const Color post = Color::FromBytes(240, 240, 245);
  AddBox(scene, name + " Left Post", {-1.5f, 0.4f, z}, {0.12f, 0.8f, 0.12f}, post);
  AddBox(scene, name + " Right Post", {1.5f, 0.4f, z}, {0.12f, 0.8f, 0.12f}, post);
  // The bar is 3.12 long: 3.0 between the post centres plus one post width of 0.12, so its ends
  // are flush with the outer sides of the posts.
  AddBox(scene, name + " Bar", {0, 0.8f, z}, {3.12f, 0.12f, 0.12f}, post);
  GameObject& net = scene.device.CreateGameObject(name + " Net");
  // The net is 0.8 deep and its centre sits 0.4 past the line, so it starts at the posts. For the
  // far goal at 7.5 it reaches from 7.5 to 8.3, for the near one from -7.5 to -8.3.
  net.transform().SetPosition({0, 0.4f, z + facing * 0.4f});
  net.transform().SetLocalScale({3.0f, 0.8f, 0.8f});
  // The net's shape has a front and a back, so the near goal's net is turned half way round the
  // vertical axis to face the pitch as the far one does.
  net.transform().SetRotation(glm::angleAxis(facing > 0 ? 0.0f : glm::pi<float>(), glm::vec3(0, 1, 0)));
  auto material =
      engine::Material::Create("net", engine::Material::Shader::kUnlit, Color::White(), NetTexture());
  net.AddComponent<engine::MeshRenderer>(engine::MeshKind::kNet, std::vector{material});
}

// A pitch with walls, goals, eleven discs, a ball with its shadow, and confetti.
void BuildPitch(Scene& scene) {
  scene.Pitch();
  const Color wall = Color::FromBytes(30, 70, 130);
  // The inner faces of the side walls lie at 5.15 - 0.15 = 5.0, the edge of the 10 wide pitch.
  // Their length of 15.6 ends at 7.8, level with the outer faces of the end walls (7.65 + 0.15).
  AddBox(scene, "Wall Left", {-5.15f, 0.2f, 0}, {0.3f, 0.4f, 15.6f}, wall);
  AddBox(scene, "Wall Right", {5.15f, 0.2f, 0}, {0.3f, 0.4f, 15.6f}, wall);
  // Each end wall piece runs from 1.7 to 5.0 on its side (3.35 plus or minus 1.65). The gap of 3.4
  // in the middle leaves room for a goal that is 3.12 wide over its posts.
  AddBox(scene, "Wall Near Left", {-3.35f, 0.2f, -7.65f}, {3.3f, 0.4f, 0.3f}, wall);
  AddBox(scene, "Wall Near Right", {3.35f, 0.2f, -7.65f}, {3.3f, 0.4f, 0.3f}, wall);
  AddBox(scene, "Wall Far Left", {-3.35f, 0.2f, 7.65f}, {3.3f, 0.4f, 0.3f}, wall);
  AddBox(scene, "Wall Far Right", {3.35f, 0.2f, 7.65f}, {3.3f, 0.4f, 0.3f}, wall);
  AddGoal(scene, "Near Goal", -7.5f, -1);
  AddGoal(scene, "Far Goal", 7.5f, 1);
  // The order carries the teams: entries 0 to 4 stand in the near half, 5 to 9 mirror them in the
  // far half, and 10 is a single disc off to the side. The colour choice below goes by these index
  // ranges.
  const glm::vec3 home[] = {{0, 0.09f, -6.2f},     {-2.2f, 0.09f, -4.5f}, {2.2f, 0.09f, -4.5f},
                            {-1.2f, 0.09f, -2.2f}, {1.2f, 0.09f, -2.2f},  {0, 0.09f, 6.2f},
                            {-2.2f, 0.09f, 4.5f},  {2.2f, 0.09f, 4.5f},   {-1.2f, 0.09f, 2.2f},
                            {1.2f, 0.09f, 2.2f},   {3.6f, 0.09f, 0.8f}};
  for (int i = 0; i < 11; ++i) {
    const Color face = i < 5 ? Color::FromBytes(220, 50, 60)
                             : (i < 10 ? Color::FromBytes(40, 110, 230) : Color::FromBytes(250, 190, 40));
    scene.Disc("Disc " + std::to_string(i), home[i], face);
  }
  GameObject& shadow = scene.device.CreateGameObject("Ball Shadow");
  // Raised 0.01 so that it does not lie in the same plane as the ground, and shifted a little to
  // one side of the ball.
  shadow.transform().SetPosition({0.06f, 0.01f, -0.06f});
  // A sprite stands upright in the x-y plane; a quarter turn about x lays it flat on the ground.
  shadow.transform().SetRotation(glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0)));
  // 32 texels at 64 to the unit make the shadow 0.5 wide, the same as the ball's scale.
  shadow.AddComponent<engine::SpriteRenderer>(engine::Sprite::Create(SoftDot(Color(0, 0, 0, 0.55f)), 64.0f));
  GameObject& ball = scene.device.CreateGameObject("Ball");
  // Half of the ball's 0.5 size, so it touches the ground and its top is at 0.5, the point that
  // the demo test samples.
  ball.transform().SetPosition({0, 0.25f, 0});
  ball.transform().SetLocalScale(glm::vec3(0.5f));
  ball.AddComponent<engine::MeshRenderer>(
      engine::MeshKind::kSphere, std::vector{engine::Material::Create("ball", engine::Material::Shader::kLit,
                                                                      Color::White(), BallTexture())});
  GameObject& confetti = scene.device.CreateGameObject("Confetti");
  confetti.transform().SetPosition({0, 1.0f, 5.0f});
  auto& particles = confetti.AddComponent<engine::ParticleSystem>();
  particles.startColors = {Color::FromBytes(255, 80, 80), Color::FromBytes(255, 220, 60),
                           Color::FromBytes(80, 200, 255)};
  // With a rate of 0 the confetti comes from this one burst of 60 alone. Its lifetime of 2 seconds
  // means the pieces are still in the air when the demo test takes its picture at 0.3 seconds.
  particles.burstCount = 60;
  particles.rateOverTime = 0;
  particles.startSpeedMin = 2;
  particles.startSpeedMax = 4;
  particles.spreadAngle = 50;
  particles.gravity = {0, -3, 0};
  particles.aspectRatio = 0.5f;
  particles.startSizeMin = 0.12f;
  particles.startSizeMax = 0.18f;
  particles.spinMin = 90;
  particles.spinMax = 360;
  particles.startLifetime = 2;
}

// Draws the full scene with supersampling, saves it for a person to look at, and checks little by
// machine: the colour seen at the ball's top and that a good number of triangles was drawn.
TEST(Render, DemoPitchIsDrawnWithEveryKindOfShape) {
  Scene scene;
  scene.renderer->options.supersample = 2;
  BuildPitch(scene);
  // Time has to pass for the confetti to fly apart before the picture is taken.
  scene.device.Advance(0.3);
  std::filesystem::create_directories(PictureDir());
  ASSERT_FALSE(scene.renderer->Screenshot(PictureDir() / "pitch.png"));
  const auto frame = scene.renderer->Capture();
  ASSERT_TRUE(frame);
  // The ball's top shows its texture's light or dark colour, not the grass under it.
  const glm::vec3 ballTop = scene.camera->WorldToScreenPoint({0, 0.5f, 0});
  const engine::Color32 ballSeen =
      frame->GetPixel32(static_cast<int>(ballTop.x), static_cast<int>(ballTop.y) - 3);
  // Both ball colours have equal red and green (35 and 245), while the two grass shades differ by
  // 92 and 84, so a limit of 20 tells them apart.
  EXPECT_LT(std::abs(ballSeen.r - ballSeen.g), 20) << "a grey of the ball, not green grass";
  EXPECT_GT(scene.renderer->lastFrameStats().triangles, 1000);
}

// Projects each point to the screen and brings it back in two ways: with its depth, which must
// return the point itself, and without, as a ray that must pass through it. Each case builds its
// own scene, so no camera setting carries over to the next.
TEST(Render, CameraRoundTripsBetweenWorldAndScreen) {
  struct Case {
    const char* name;
    bool orthographic;
    glm::vec3 position;
    glm::vec3 lookAt;
    float fov;
  };
  // The cameras that look down aim 0.01 off the point below them. A view exactly along the
  // vertical axis would leave the turn about that axis undetermined.
  const Case cases[] = {
      {"perspective from above and behind", false, {0, 14, -6}, {0, 0, 0.5f}, 65},
      {"perspective straight down", false, {0, 20, 0}, {0, 0, 0.01f}, 76},
      {"perspective turned for the second player", false, {0, 14, 6}, {0, 0, -0.5f}, 71},
      {"orthographic", true, {0, 10, 0}, {0, 0, 0.01f}, 60},
  };
  const glm::vec3 points[] = {{0, 0, 0}, {3, 0.1f, -4}, {-4.5f, 0.25f, 6}, {1, 2, 1}};
  for (const Case& c : cases) {
    Scene scene;
    scene.camera->orthographic = c.orthographic;
    scene.camera->fieldOfView = c.fov;
    scene.camera->transform().SetPosition(c.position);
    scene.camera->transform().LookAt(c.lookAt);
    for (const glm::vec3& p : points) {
      const glm::vec3 screen = scene.camera->WorldToScreenPoint(p);
      EXPECT_GT(screen.z, 0) << c.name;
      // The z of the screen point is its depth and has to be passed back; x and y alone fix a line
      // of points, not one.
      const glm::vec3 back = scene.camera->ScreenToWorldPoint(screen);
      EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-3f) << c.name;
      const engine::Ray ray = scene.camera->ScreenPointToRay(glm::vec2(screen));
      // The dot product below gives a distance along the ray only if the direction has length 1.
      EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
      // The ray passes through the point, beyond the near plane.
      const float along = glm::dot(p - ray.origin, ray.direction);
      EXPECT_GT(along, 0) << c.name;
      EXPECT_NEAR(glm::distance(ray.GetPoint(along), p), 0.0f, 2e-3f) << c.name;
      // The ray starts on the near clip plane.
      const glm::vec3 startView = glm::vec3(scene.camera->worldToCameraMatrix() * glm::vec4(ray.origin, 1));
      // View space looks along positive z here, so the near plane is compared without a change of
      // sign.
      EXPECT_NEAR(startView.z, scene.camera->nearClipPlane, 1e-4f) << c.name;
    }
  }
}

TEST(Render, ScreenSpaceHasItsOriginBottomLeftAndTheCameraAspectFollowsTheScreen) {
  Scene scene;
  scene.camera->transform().SetPosition({0, 0, -10});
  // The glm constructor takes w first, so this is the identity: the camera looks straight along
  // positive z at the origin.
  scene.camera->transform().SetRotation(glm::quat(1, 0, 0, 0));
  const glm::vec3 above = scene.camera->WorldToScreenPoint({0, 1, 0});
  const glm::vec3 right = scene.camera->WorldToScreenPoint({1, 0, 0});
  // The origin is straight ahead, so it lands in the middle of the 720 by 1280 screen.
  EXPECT_NEAR(scene.camera->WorldToScreenPoint({0, 0, 0}).x, 360, 1e-3);
  EXPECT_NEAR(scene.camera->WorldToScreenPoint({0, 0, 0}).y, 640, 1e-3);
  EXPECT_GT(above.y, 640) << "up in the world is up on the screen";
  EXPECT_GT(right.x, 360);
  EXPECT_FLOAT_EQ(scene.camera->aspect(), 720.0f / 1280.0f);
  // The aspect is read again without a frame in between, so it has to come from the current screen
  // size and not from a value stored earlier.
  scene.device.screen().width = 1080;
  scene.device.screen().height = 2340;
  EXPECT_FLOAT_EQ(scene.camera->aspect(), 1080.0f / 2340.0f);
  EXPECT_EQ(engine::Camera::main(scene.device), scene.camera);
}

TEST(Render, TexturePixelsAreAddressedFromTheBottomLeftAndReachTheScreenOnApply) {
  // Bytes come top row first: the first pixel is the top-left one.
  const std::vector<std::uint8_t> bytes = {255, 0, 0,   255, 0,   255, 0,   255,   // top: red, green
                                           0,   0, 255, 255, 255, 255, 255, 255};  // bottom: blue, white
  auto t = Texture::Create(2, 2, bytes);
  // The first pixel in the bytes is the top-left one, which is row 1 when rows count from the
  // bottom.
  EXPECT_EQ(t->GetPixel32(0, 1), (engine::Color32{255, 0, 0, 255}));
  EXPECT_EQ(t->GetPixel32(0, 0), (engine::Color32{0, 0, 255, 255}));
  // Each coordinate clamps on its own: 5 becomes 1 and -3 becomes 0.
  EXPECT_EQ(t->GetPixel32(5, -3), t->GetPixel32(1, 0)) << "reads outside clamp to the edge";
  EXPECT_FALSE(t->SetPixels32(std::vector<engine::Color32>(3))) << "a wrong count is refused";
  EXPECT_EQ(t->GetPixels32()[1], (engine::Color32{255, 255, 255, 255})) << "rows bottom first";

  Scene scene;
  scene.camera->transform().SetPosition({0, 0, -5});
  scene.camera->transform().SetRotation(glm::quat(1, 0, 0, 0));
  auto picture = Texture::Create(8, 8, Color::FromBytes(200, 30, 30));
  GameObject& card = scene.device.CreateGameObject("Card");
  // 8 texels at 4 to the unit give a card 2 units wide, centred at the origin, so the middle of
  // the screen is inside it.
  card.AddComponent<engine::SpriteRenderer>(engine::Sprite::Create(picture, 4.0f));
  scene.device.Tick(1.0 / 60);
  // Each call captures a new frame, so changes to the texture or the sprite show up without
  // another Tick.
  auto centre = [&] { return scene.renderer->Capture()->GetPixel32(360, 640); };
  EXPECT_EQ(centre(), (engine::Color32{200, 30, 30, 255}));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) picture->SetPixel(x, y, Color::FromBytes(20, 40, 220));
  }
  EXPECT_EQ(centre(), (engine::Color32{200, 30, 30, 255})) << "edits wait for Apply";
  picture->Apply();
  EXPECT_EQ(centre(), (engine::Color32{20, 40, 220, 255}));
  card.GetComponent<engine::SpriteRenderer>()->color = Color(1, 1, 1, 0.5f);
  const engine::Color32 blended = centre();
  // Half of the card's blue of 220 plus half of the background's 45 gives about 132.
  EXPECT_NEAR(blended.b, (220 + 45) / 2, 3) << "a half-transparent tint blends with the background";

  // Tiled: a two-colour sprite repeats over the whole area instead of stretching.
  const std::vector<std::uint8_t> halves = {255, 0, 0, 255, 0, 0, 255, 255};  // left red, right blue
  auto renderer = card.GetComponent<engine::SpriteRenderer>();
  renderer->sprite = engine::Sprite::Create(Texture::Create(2, 1, halves), 2.0f);  // one unit wide
  // With smoothing on, two neighbouring texels would mix across the tile, and the checks for a
  // full 255 could fail.
  renderer->sprite.texture->smooth = false;
  renderer->color = Color::White();
  renderer->drawMode = engine::SpriteRenderer::DrawMode::kTiled;
  // The area spans -1.25 to 1.25 and tiling starts at its left edge. The tiles therefore begin at
  // -1.25, -0.25 and 0.75, each red for its first half unit and blue for the next. So -1, 0 and 1
  // are red, -0.5 and 0.5 are blue, and the third tile stops after its red half.
  renderer->size = {2.5f, 0.5f};  // two tiles and half of a third
  const auto frame = scene.renderer->Capture();
  auto at = [&](float x) {
    const glm::vec3 p = scene.camera->WorldToScreenPoint({x, 0, 0});
    return frame->GetPixel32(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  for (float x : {-1.0f, 0.0f, 1.0f}) EXPECT_EQ(at(x).r, 255) << "left half of a tile at " << x;
  for (float x : {-0.5f, 0.5f}) EXPECT_EQ(at(x).b, 255) << "right half of a tile at " << x;
  // 1.5 lies past the area's right edge at 1.25, so it must match a pixel near the screen's
  // corner, where the background shows.
  EXPECT_EQ(at(1.5f), frame->GetPixel32(10, 10)) << "the last tile is cut at the area's edge";
}

// Paints a huge triangle with a large texture and colours that vary across it, the case SDL's software
// filler cannot take in one piece.
struct HugeTriangle : engine::ScreenOverlay {
  // Plain white, so the colours seen on the screen come from the vertices, while the large size
  // still makes the filler deal with a big texture.
  std::shared_ptr<Texture> texture = Texture::Create(2048, 2048, Color::White());
  int overlayOrder() const override { return 0; }
  void DrawOverlay(engine::Painter& painter) override {
    // Triangles covering the screen in both windings, as SDL 2.26 crashed on them drawn in one piece.
    const engine::Color32 light{255, 255, 255, 255};
    const engine::Color32 dark{100, 100, 100, 255};
    // The two triangles share the edge from (0, 1280) to (720, 0) and together fill the 720 by
    // 1280 screen. The shared corners have the same colours in both, so the shading runs on across
    // the edge. One corner is partly transparent, which brings blending into the case.
    const engine::PaintVertex triangles[6] = {{{0, 1280}, light, {0, 1}},
                                              {{720, 0}, dark, {0.999f, 0.001f}},
                                              {{0, 0}, light, {0, 0.001f}},
                                              {{0, 1280}, light, {0, 1}},
                                              {{720, 1280}, {255, 90, 90, 200}, {0.999f, 1}},
                                              {{720, 0}, dark, {0.999f, 0.001f}}};
    painter.DrawTriangles(texture.get(), triangles, 0);
  }
};

TEST(Render, LargeShadedTexturedTrianglesArePaintedWhole) {
  Scene scene;
  scene.device.CreateGameObject("Overlay").AddComponent<HugeTriangle>();
  scene.device.Tick(1.0 / 60);
  const auto frame = scene.renderer->Capture();
  ASSERT_TRUE(frame);
  // Every corner of the screen lies inside the triangle, so nothing of the background shows.
  for (glm::ivec2 p : {glm::ivec2(1, 1), glm::ivec2(718, 1), glm::ivec2(1, 1278), glm::ivec2(500, 600)}) {
    const engine::Color32 c = frame->GetPixel32(p.x, p.y);
    // 60 lies between the background's red of 20 and the darkest vertex's 100, so a piece left
    // unpainted fails here.
    EXPECT_GT(c.r, 60) << p.x << "," << p.y;
  }
}

// A large picture of coloured blocks, painted as one quad (the way images and texts reach the painter) or
// as two triangles split along either diagonal.
struct BlockPicture : engine::ScreenOverlay {
  static constexpr int kColumns = 6;
  static constexpr int kRows = 10;
  engine::Rect area;
  int diagonal = -1;  // -1: a quad; 0 or 1: triangles split along the diagonal from that corner
  std::shared_ptr<Texture> texture = Blocks();
  int overlayOrder() const override { return 0; }
  void DrawOverlay(engine::Painter& painter) override {
    // Corners run bottom left, bottom right, top right, top left. The texture coordinates below
    // keep the same order, as both are looked up with one index.
    const glm::vec2 corners[4] = {
        area.min(), {area.xMax(), area.yMin()}, area.max(), {area.xMin(), area.yMax()}};
    const glm::vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const engine::Color32 white{255, 255, 255, 255};
    if (diagonal < 0) {
      painter.DrawQuad(texture.get(), corners, uvs, white);
      return;
    }
    std::vector<engine::PaintVertex> triangles;
    // The six numbers split the quad along corners 0 and 2, and adding the diagonal turns the
    // split. With 0 the triangles are 0-1-2 and 0-2-3; with 1 they are 1-2-3 and 1-3-0, split
    // along 1 and 3.
    for (int k : {0, 1, 2, 0, 2, 3}) {
      const int corner = (diagonal + k) % 4;
      triangles.push_back({corners[corner], white, uvs[corner]});
    }
    painter.DrawTriangles(texture.get(), triangles);
  }
  // Every block its own colour, so a part painted with another block's colour shows.
  static engine::Color32 BlockColour(int column, int row) {
    // Red tells the column (40 to 240) and green the row (20 to 218), so no two blocks match and
    // the values fit in a byte. More columns or rows would need smaller steps. Blue alternates so
    // that neighbours differ strongly.
    return {static_cast<std::uint8_t>(40 + column * 40), static_cast<std::uint8_t>(20 + row * 22),
            static_cast<std::uint8_t>((column + row) % 2 ? 220 : 60), 255};
  }
  // Blocks are 60 by 64 texels, found by integer division: column 359 gives 359 * 6 / 360 = 5, the
  // last one. The literals 360 and 640 must stay equal to the texture's size.
  static std::shared_ptr<Texture> Blocks() {
    auto t = std::make_shared<Texture>(360, 640);
    for (int y = 0; y < t->height(); ++y) {
      for (int x = 0; x < t->width(); ++x)
        t->SetPixel32(x, y, BlockColour(x * kColumns / 360, y * kRows / 640));
    }
    // The test compares colours exactly, so texels of neighbouring blocks must not be mixed.
    t->smooth = false;
    t->Apply();
    return t;
  }
};

// Samples three points in each of the 60 blocks and looks up which colour belongs there, so a
// piece that is missing, shifted or painted twice from the wrong part of the picture shows as a
// wrong block.
TEST(Render, LargeTexturedQuadsShowEveryPartOfTheirPicture) {
  struct Case {
    const char* name;
    engine::Rect area;
    int supersample;
    int diagonal = -1;
  };
  // The last two values are the supersampling factor and the diagonal; where the diagonal is left
  // out it stays -1 and a quad is painted. The card's width of 530 does not divide evenly into 6
  // columns, so block edges fall between whole pixels.
  const Case cases[] = {
      {"the whole screen", {0, 0, 720, 1280}, 1},
      {"the whole screen, supersampled", {0, 0, 720, 1280}, 2},
      {"a card off the centre", {37, 101, 530, 950}, 1},
      {"a card off the centre, supersampled", {37, 101, 530, 950}, 3},
      {"triangles split from the bottom-left", {37, 101, 530, 950}, 2, 0},
      {"triangles split from the bottom-right", {0, 0, 720, 1280}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.renderer->options.supersample = c.supersample;
    auto& picture = scene.device.CreateGameObject("Picture").AddComponent<BlockPicture>();
    // Set before the first frame, since DrawOverlay reads the area and the diagonal when it
    // paints.
    picture.area = c.area;
    picture.diagonal = c.diagonal;
    scene.device.Tick(1.0 / 60);
    const auto frame = scene.renderer->Capture();
    ASSERT_TRUE(frame);
    ASSERT_FALSE(
        scene.renderer->Screenshot(PictureDir() / ("large_quad_" + std::to_string(&c - cases) + ".png")));
    // Failures are collected and compared once at the end, so a single message lists each wrong
    // block instead of stopping at the first.
    std::vector<std::string> wrong;
    for (int row = 0; row < BlockPicture::kRows; ++row) {
      for (int column = 0; column < BlockPicture::kColumns; ++column) {
        // Points spread over the block, clear of its edges.
        for (const glm::vec2 at : {glm::vec2(0.5f, 0.5f), glm::vec2(0.2f, 0.25f), glm::vec2(0.8f, 0.75f)}) {
          // From block to picture fraction to screen pixel. For the card at 37, 101, the middle of
          // column 2, row 3 has u = 2.5 / 6 and v = 3.5 / 10, which gives pixel 257, 433.
          const float u = (static_cast<float>(column) + at.x) / BlockPicture::kColumns;
          const float v = (static_cast<float>(row) + at.y) / BlockPicture::kRows;
          const int x = static_cast<int>(c.area.xMin() + u * c.area.width);
          const int y = static_cast<int>(c.area.yMin() + v * c.area.height);
          if (frame->GetPixel32(x, y) != BlockPicture::BlockColour(column, row)) {
            wrong.push_back("block " + std::to_string(column) + "," + std::to_string(row) + " at " +
                            std::to_string(x) + "," + std::to_string(y));
          }
        }
      }
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
  }
}

// Looks straight down, so height decides what is nearer, and goes through depth, layers, sorting
// order and camera order in one scene. Each step builds on the state the earlier ones left behind.
TEST(Render, OrderDepthAndLayersDecideWhatCovers) {
  Scene scene;
  scene.camera->transform().SetPosition({0, 10, 0});
  scene.camera->transform().LookAt({0, 0, 0.01f});
  GameObject& ground = scene.Pitch();
  // Two discs on top of each other: the higher one is nearer the camera and covers the lower.
  const Color red = Color::FromBytes(220, 40, 40);
  const Color blue = Color::FromBytes(40, 90, 220);
  scene.Disc("Low", {0, 0.09f, 0}, red);
  GameObject& high = scene.Disc("High", {0, 0.6f, 0}, blue);
  scene.device.Tick(1.0 / 60);
  // The higher disc's top is at 0.69, just under this point. The line of sight goes on to meet the
  // lower disc about 0.26 from its centre, which is also plain face colour, so one pixel serves
  // for both discs.
  const glm::vec3 at = scene.camera->WorldToScreenPoint({0.25f, 0.7f, 0});
  auto seen = [&] {
    return scene.renderer->Capture()->GetPixel32(static_cast<int>(at.x), static_cast<int>(at.y));
  };
  EXPECT_NEAR(seen().b, blue.To32().b, 12);
  // On its own layer, left out of the camera's mask, the high disc disappears.
  high.layer = 5;
  // One bit per layer: everything but layer 5 remains visible.
  scene.camera->cullingMask = ~(1u << 5);
  EXPECT_NEAR(seen().r, red.To32().r, 12);
  // The ground never covers what stands on it, even when a disc sinks below it.
  high.layer = 0;
  // The disc's top is now at -0.41, under the ground plane. By depth alone the ground would win,
  // so the blue seen below depends on the sorting order.
  high.transform().SetPosition({2, -0.5f, 0});
  ground.GetComponent<engine::MeshRenderer>()->sortingOrder = -10;
  const glm::vec3 sunk = scene.camera->WorldToScreenPoint({2.25f, -0.4f, 0});
  EXPECT_NEAR(scene.renderer->Capture()->GetPixel32(static_cast<int>(sunk.x), static_cast<int>(sunk.y)).b,
              blue.To32().b, 12)
      << "a lower sorting order draws first";
  // A second camera that does not clear draws over the first.
  GameObject& overlayCamera = scene.device.CreateGameObject("Overlay Camera");
  auto& second = overlayCamera.AddComponent<engine::Camera>();
  // Greater than the first camera's depth, so this one draws after it and ends up on top.
  second.depth = 1;
  second.clearFlags = engine::Camera::ClearFlags::kNothing;
  // This camera draws layer 6 alone. The first camera's mask lets that layer through too, but its
  // eye lies in the flag's own plane (z = 0) and sees it edge on, so the yellow must come from
  // this camera.
  second.cullingMask = 1u << 6;
  overlayCamera.transform().SetPosition({0, 0, -5});
  GameObject& flag = scene.device.CreateGameObject("Flag");
  flag.layer = 6;
  // Large enough to fill the view from 5 units away, so the pixel sampled earlier is covered as
  // well.
  flag.transform().SetLocalScale({20, 20, 1});
  flag.AddComponent<engine::MeshRenderer>(
      engine::MeshKind::kQuad, std::vector{engine::Material::Create("flag", engine::Material::Shader::kUnlit,
                                                                    Color::FromBytes(250, 200, 0))});
  EXPECT_EQ(seen(), (engine::Color32{250, 200, 0, 255}));
  EXPECT_EQ(scene.renderer->lastFrameStats().cameras, 2);
}

TEST(Render, GradientMaterialsShowTheirTwoNamedColours) {
  Scene scene;
  scene.camera->transform().SetPosition({0, 0, -5});
  scene.camera->transform().SetRotation(glm::quat(1, 0, 0, 0));
  auto shared = engine::Material::Create("background", engine::Material::Shader::kGradient);
  shared->SetColor("_ColorA", Color::FromBytes(200, 0, 0));
  shared->SetColor("_ColorB", Color::FromBytes(0, 0, 200));
  GameObject& back = scene.device.CreateGameObject("Background");
  // The quad reaches beyond the screen, so its pure end colours are out of view. The checks
  // therefore compare a low pixel with a high one instead of expecting exact values.
  back.transform().SetLocalScale({20, 20, 1});
  back.AddComponent<engine::MeshRenderer>(engine::MeshKind::kQuad, std::vector{shared});
  scene.device.Tick(1.0 / 60);
  auto frame = scene.renderer->Capture();
  EXPECT_GT(frame->GetPixel32(360, 100).r, frame->GetPixel32(360, 1180).r) << "_ColorA at the bottom";
  EXPECT_GT(frame->GetPixel32(360, 1180).b, frame->GetPixel32(360, 100).b) << "_ColorB at the top";
  // The material is shared: changing it changes every object drawn with it.
  shared->SetColor("_ColorA", Color::FromBytes(0, 200, 0));
  // With both ends the same green the gradient is flat, so the middle of the screen can be
  // compared exactly.
  shared->SetColor("_ColorB", Color::FromBytes(0, 200, 0));
  EXPECT_EQ(scene.renderer->Capture()->GetPixel32(360, 640), (engine::Color32{0, 200, 0, 255}));
  // A name that was not set reads as black, and setting the named colours leaves the main colour
  // white.
  EXPECT_EQ(shared->GetColor("_Missing"), Color::Black());
  EXPECT_EQ(shared->color(), Color::White());
}

// Follows one frame through the file and back: read by SDL_image, decoded by Texture, written on a
// worker thread, and then the ways in which writing can fail.
TEST(Render, ScreenshotsArePngFilesOfTheFrame) {
  Scene scene;
  scene.Disc("Disc", {0, 0.09f, 0}, Color::FromBytes(220, 40, 40));
  scene.device.Tick(1.0 / 60);
  std::filesystem::create_directories(PictureDir());
  // The test does not create the "shot" folder, so saving has to make missing parent folders
  // itself.
  const auto file = PictureDir() / "shot" / "frame.png";
  ASSERT_EQ(engine::TakeScreenshot(scene.device, file.string()), std::nullopt);
  SDL_Surface* loaded = IMG_Load(file.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // RGBA32 puts the bytes in memory in the order red, green, blue, alpha on any platform, which
  // lets the pixel be read byte by byte below.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  EXPECT_EQ(rgba->w, 720);
  EXPECT_EQ(rgba->h, 1280);
  const auto frame = scene.renderer->Capture();
  const glm::vec3 disc = scene.camera->WorldToScreenPoint({0.25f, 0.18f, 0});
  const int x = static_cast<int>(disc.x);
  const int y = static_cast<int>(disc.y);
  // Rows in the surface start at the top, while y counts from the bottom: y = 0 is row 1279. The
  // pitch is the length of a row in bytes and each pixel takes 4.
  const auto* pixel = static_cast<const std::uint8_t*>(rgba->pixels) + (1279 - y) * rgba->pitch + x * 4;
  const engine::Color32 inFrame = frame->GetPixel32(x, y);
  EXPECT_EQ((engine::Color32{pixel[0], pixel[1], pixel[2], 255}), inFrame)
      << "the file's top row is the screen's top";
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(loaded);

  // The file decodes back into a texture with the frame's pixels.
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Texture decoded(1, 1);
  ASSERT_TRUE(decoded.LoadImage(png));
  EXPECT_EQ(decoded.width(), 720);
  EXPECT_EQ(decoded.GetPixel32(x, y), inFrame);
  // Every pixel, not one: the file is lossless however fast it was packed.
  const auto framePixels = frame->rgbaTopDown();
  const auto filePixels = decoded.rgbaTopDown();
  // Given both ends, std::equal also fails when the two pictures differ in length.
  EXPECT_TRUE(std::equal(framePixels.begin(), framePixels.end(), filePixels.begin(), filePixels.end()));
  const std::vector<std::uint8_t> garbage(64, 7);
  EXPECT_FALSE(decoded.LoadImage(garbage)) << "what does not decode is refused";
  EXPECT_EQ(decoded.width(), 720) << "and leaves the texture as it was";

  // Written on a worker: the same file once finished, and a failure there is reported by the wait.
  const auto later = PictureDir() / "shot" / "later.png";
  ASSERT_EQ(scene.renderer->ScreenshotInBackground(later), std::nullopt);
  // The path is a folder and cannot be written as a file. The call itself still returns no error,
  // as the writing happens later.
  ASSERT_EQ(scene.renderer->ScreenshotInBackground(PictureDir()), std::nullopt) << "found out on the worker";
  // Waits for both pictures and returns the one failure. It has to come before the file is read
  // below, which might otherwise be unfinished.
  EXPECT_EQ(scene.renderer->FinishScreenshots().size(), 1u);
  std::ifstream laterIn(later, std::ios::binary);
  const std::vector<std::uint8_t> laterPng((std::istreambuf_iterator<char>(laterIn)),
                                           std::istreambuf_iterator<char>());
  EXPECT_EQ(laterPng, png);
  // A failure is handed over once; the next call starts with an empty list.
  EXPECT_TRUE(scene.renderer->FinishScreenshots().empty());

  // A folder in the way of the file is reported, not a crash.
  EXPECT_TRUE(engine::TakeScreenshot(scene.device, PictureDir().string()).has_value());
  Device bare;
  EXPECT_TRUE(engine::TakeScreenshot(bare, file.string()).has_value()) << "no renderer, no picture";
}

// Animation: a curtain that closes on a trigger and reports at the end of its clip.
struct CurtainScene {
  // The device owns the objects and the animator that the pointers name. The clip's end call holds
  // this scene's address, so a scene must stay where it was built.
  Device device;
  GameObject* curtain;
  GameObject* left;
  engine::Animator* animator;
  int closed = 0;

  CurtainScene() {
    curtain = &device.CreateGameObject("Curtain");
    left = &device.CreateGameObject("Left", &curtain->transform());
    left->transform().SetLocalPosition({-10, 0, 0});
    left->AddComponent<engine::SpriteRenderer>().color = Color(1, 1, 1, 0);
    auto close = std::make_shared<engine::AnimationClip>();
    close->name = "Close";
    // No start value is given, unlike for the alpha below; the tests see the move set out from the
    // -10 where the object was placed. At 0.5 seconds this is the longer tween and so sets the
    // clip's length.
    close->tweens.push_back(engine::Tween::LocalPosition("Left", std::nullopt, {-2, 0, 0}, 0.5f));
    close->tweens.push_back(engine::Tween::Alpha("Left", 0.0f, 1.0f, 0.25f));
    close->onEnd = [this](GameObject& object) {
      EXPECT_EQ(&object, curtain);
      ++closed;
    };
    auto controller = std::make_shared<engine::AnimatorController>();
    // The flag starts as true, and the way back to Open needs it to be true. Tests that want the
    // curtain to stay closed must clear it first.
    controller->AddTrigger("close").AddBool("open", true);
    // Open has no clip and is the state in which the tests find the animator before a trigger.
    controller->AddState("Open").AddState("Close", close);
    controller->AddTransition("Open", "Close", {{"close"}});
    // The final true makes this an exit-time transition: it waits for the clip to finish as well
    // as for the flag.
    controller->AddTransition("Close", "Open", {{"open", engine::AnimatorCondition::Mode::kIf}}, true);
    animator = &curtain->AddComponent<engine::Animator>(controller);
  }
};

// Steps through the 0.5 second clip after the trigger: at 0.1 it is on its way, at 0.3 it has not
// ended, at 0.55 it has. Then it checks that neither the end call nor the movement is repeated.
TEST(Render, AnimatorTriggerPlaysItsClipAndCallsTheEndOnce) {
  CurtainScene s;
  // Keeps the animator in Close after the clip ends, so the later checks can see the finished
  // state.
  s.animator->SetBool("open", false);
  s.device.Advance(0.2);
  EXPECT_TRUE(s.animator->IsInState("Open"));
  EXPECT_EQ(s.left->transform().localPosition().x, -10) << "nothing moves before the trigger";
  s.animator->SetTrigger("close");
  s.device.Advance(0.1);
  EXPECT_TRUE(s.animator->IsInState("Close"));
  const float partway = s.left->transform().localPosition().x;
  EXPECT_GT(partway, -10);
  EXPECT_LT(partway, -2);
  EXPECT_GT(s.left->GetComponent<engine::SpriteRenderer>()->color.a, 0.0f);
  s.device.Advance(0.2);
  EXPECT_EQ(s.closed, 0) << "not before the clip's length";
  s.device.Advance(0.25);
  EXPECT_EQ(s.closed, 1);
  EXPECT_FLOAT_EQ(s.left->transform().localPosition().x, -2);
  EXPECT_FLOAT_EQ(s.left->GetComponent<engine::SpriteRenderer>()->color.a, 1.0f);
  s.device.Advance(1.0);
  EXPECT_EQ(s.closed, 1) << "a clip that does not loop ends once";
  // The trigger was consumed; a finished clip stops writing, so game code may move the object again.
  s.left->transform().SetLocalPosition({5, 0, 0});
  s.device.Advance(0.1);
  EXPECT_EQ(s.left->transform().localPosition().x, 5);
  // The exit-time transition waits for the flag; then the next trigger plays the clip from its start.
  s.animator->SetBool("open", true);
  s.device.Advance(0.05);
  EXPECT_TRUE(s.animator->IsInState("Open"));
  s.animator->SetTrigger("close");
  // 0.6 seconds is longer than the whole clip, so a second end shows that it was played again.
  s.device.Advance(0.6);
  EXPECT_EQ(s.closed, 2);
}

TEST(Render, AnimatorIgnoresUnknownParametersAndRestartsWhenShownAgain) {
  CurtainScene s;
  s.animator->SetTrigger("no such trigger");
  s.animator->SetBool("no such flag", true);
  EXPECT_FALSE(s.animator->GetBool("no such flag"));
  EXPECT_TRUE(s.animator->GetBool("open")) << "a flag reads its default until set";
  s.animator->SetBool("open", false);
  s.animator->SetTrigger("close");
  s.device.Advance(0.1);
  EXPECT_TRUE(s.animator->IsInState("Close"));
  // Hidden 0.1 seconds into the clip, so its end is not reached; the count of 0 at the bottom
  // confirms that hiding does not call it.
  s.curtain->SetActive(false);
  s.device.Advance(0.1);
  s.curtain->SetActive(true);
  s.device.Advance(1.0 / 60);
  EXPECT_TRUE(s.animator->IsInState("Open")) << "shown again, the animator starts over";
  EXPECT_FALSE(s.animator->GetBool("open")) << "parameters are kept";
  EXPECT_EQ(s.closed, 0);
}

TEST(Render, AClipCallMayDestroyTheAnimatedObject) {
  Device device;
  GameObject& object = device.CreateGameObject("Popup");
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->tweens.push_back(engine::Tween::Scale("", glm::vec3(0), glm::vec3(1), 0.2f));
  int calls = 0;
  // The event comes at 0.1, half way through the 0.2 second clip, and destroys the object together
  // with the animator that is calling it. The animator must touch nothing of its own afterwards;
  // going on to the end call would make the count 2.
  clip->events.push_back({0.1f, [&](GameObject& o) {
                            ++calls;
                            o.device().DestroyImmediate(o);
                          }});
  clip->onEnd = [&](GameObject&) { ++calls; };
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddState("Pop", clip);
  // The plain reference is no longer usable once the object is gone, so the test asks this Ref,
  // which then reads as empty.
  engine::Ref<GameObject> ref = object;
  object.AddComponent<engine::Animator>(controller);
  device.Advance(0.5);
  EXPECT_FALSE(ref);
  EXPECT_EQ(calls, 1) << "nothing runs after the call destroyed the animator";
}

TEST(Render, ParticleSystemsPlayStopAndRestartWhenShown) {
  Scene scene;
  GameObject& effect = scene.device.CreateGameObject("Break");
  auto& particles = effect.AddComponent<engine::ParticleSystem>();
  // Must be set before the first frame, since an effect otherwise starts by itself, as the rain
  // below does.
  particles.playOnAwake = false;
  particles.duration = 0.5f;
  particles.burstCount = 20;
  particles.rateOverTime = 10;
  particles.startLifetime = 0.4f;
  particles.startColors = {Color::FromBytes(120, 200, 255)};
  scene.device.Tick(1.0 / 60);
  EXPECT_FALSE(particles.isPlaying());
  EXPECT_EQ(particles.particleCount(), 0);
  particles.Play();
  EXPECT_TRUE(particles.isPlaying());
  // The burst appears within Play itself; no frame has run since.
  EXPECT_EQ(particles.particleCount(), 20);
  scene.device.Advance(0.3);
  EXPECT_TRUE(particles.isEmitting());
  // One second after Play. Emission stops at 0.5 and the last particle lives 0.4 longer, so by 0.9
  // nothing is left.
  scene.device.Advance(0.7);
  EXPECT_FALSE(particles.isPlaying()) << "a single cycle ends with its last particle";
  EXPECT_EQ(particles.particleCount(), 0);

  particles.looping = true;
  particles.Play();
  scene.device.Advance(2.0);
  EXPECT_TRUE(particles.isPlaying()) << "a looping effect goes on";
  EXPECT_GT(particles.particleCount(), 0);
  particles.Stop();
  // Playing turns false at once although particles remain, so it cannot be used to tell whether
  // the effect is still visible. They are gone after the 0.5 seconds below, more than one lifetime
  // of 0.4.
  EXPECT_FALSE(particles.isPlaying());
  EXPECT_GT(particles.particleCount(), 0) << "living particles finish their lives";
  scene.device.Advance(0.5);
  EXPECT_EQ(particles.particleCount(), 0);

  // An effect that plays on awake starts again when its object is shown again (rain).
  GameObject& rain = scene.device.CreateGameObject("Rain");
  auto& drops = rain.AddComponent<engine::ParticleSystem>();
  drops.looping = true;
  drops.rateOverTime = 100;
  scene.device.Advance(0.2);
  EXPECT_TRUE(drops.isPlaying());
  rain.SetActive(false);
  // Stopped while hidden, so if it plays afterwards that must come from being shown again.
  drops.Stop(true);
  scene.device.Advance(0.2);
  rain.SetActive(true);
  scene.device.Advance(0.1);
  EXPECT_TRUE(drops.isPlaying());
  EXPECT_GT(drops.particleCount(), 0);
}

// Draws the scene into a software window backed by a surface, so that the window's pixels can be
// read directly and compared with the expected disc colour.
TEST(Render, WindowRenderersGetTheFrameScaledToTheirOutput) {
  Scene scene;
  const Color red = Color::FromBytes(220, 40, 40);
  scene.Disc("Disc", {0, 0.09f, 0}, red);
  scene.device.Tick(1.0 / 60);
  // A high-density window: twice as many output pixels as screen pixels.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1440, 2560, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* window = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(window, nullptr);
  scene.renderer->DrawInto(window);
  // SDL may queue drawing commands; without the flush the surface could be read before they are
  // carried out.
  SDL_RenderFlush(window);
  const glm::vec3 at = scene.camera->WorldToScreenPoint({0.25f, 0.18f, 0});
  const int x = static_cast<int>(at.x * 2);
  // Window rows count from the top and there are two for each screen pixel. The screen's middle,
  // 360, 640, lands at 720, 1280.
  const int y = static_cast<int>((1280 - at.y) * 2);
  const std::uint32_t pixel =
      static_cast<const std::uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x];
  // In ARGB8888 red sits in bits 16 to 23 and blue in the lowest 8.
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xff), red.To32().r, 12);
  EXPECT_NEAR(static_cast<int>(pixel & 0xff), red.To32().b, 12);
  // Comes before the window's renderer is destroyed, as SDL frees a renderer's textures with it
  // and nothing kept for that window may be used later. The surface goes last because the software
  // renderer draws into it.
  scene.renderer->ForgetTarget(window);
  SDL_DestroyRenderer(window);
  SDL_FreeSurface(surface);
  scene.device.Tick(1.0 / 60);
  EXPECT_TRUE(scene.renderer->Capture()) << "the offscreen target is unaffected";
}

}  // namespace
