// Cost of drawing one offscreen frame at 720 x 1280: the pitch (plane, walls, goals with nets, eleven
// discs and the ball) under a full canvas (a dozen panels with texts and images, turn clocks).
#include <benchmark/benchmark.h>

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Texture;

// Times the renderer on a fixed scene that Match builds in its constructor and ticks once. The
// benchmarks then only draw or capture, without further ticks, so scene updates stay out of the
// figures. Each one draws or captures once before its loop, which leaves first-use work untimed.
// The running-clock benchmark also edits the text and fill that Match keeps pointers to. Pattern
// makes the checkerboard textures: where x / cell + y / cell is odd the pixel is a, otherwise b,
// so with cell 64 pixel (70, 10) gives 1 + 0 and is a. The cell must not be 0.
std::shared_ptr<Texture> Pattern(int w, int h, Color a, Color b, int cell) {
  auto t = std::make_shared<Texture>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, ((x / cell + y / cell) % 2) ? a : b);
  }
  t->Apply();
  return t;
}

// The raw pointers refer to objects made through the device, so they must not be used after the
// Match is gone. The clock pointers stay null until BuildCanvas has run.
struct Match {
  engine::Device device;
  engine::Renderer* renderer;
  engine::Text* clock = nullptr;
  engine::Image* clockFill = nullptr;

  Match() {
    // The unique_ptr hands the renderer over to the device; only its address is kept, for the
    // benchmarks to call.
    renderer = &device.AddSubsystem(std::make_unique<engine::Renderer>(device));
    device.AddSubsystem(std::make_unique<engine::EventSystem>(device));
    GameObject& cam = device.CreateGameObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>().fieldOfView = 65;
    cam.transform().SetPosition({0, 14, -6});
    cam.transform().LookAt({0, 0, 0.5f});
    BuildPitch();
    BuildCanvas();
    // Must come after both Build calls, as it is the only update the finished scene gets before
    // drawing.
    device.Tick(1.0 / 60);
  }

  // Takes a list of materials because a mesh can have several: the discs pass a rim and a face,
  // the other meshes one. The list is passed by value and moved into the renderer component.
  void Mesh(const std::string& name, engine::MeshKind kind, glm::vec3 at, glm::vec3 scale,
            std::vector<std::shared_ptr<engine::Material>> materials, int order = 0) {
    GameObject& o = device.CreateGameObject(name);
    o.transform().SetPosition(at);
    o.transform().SetLocalScale(scale);
    o.AddComponent<engine::MeshRenderer>(kind, std::move(materials)).sortingOrder = order;
  }

  void BuildPitch() {
    using engine::Material;
    // The 512 x 768 texture has the same 2:3 proportion as the 10 x 15 plane, so its 8 x 12 cells
    // are not stretched. The order of -10 sorts the pitch before the other meshes, which keep 0.
    Mesh("Pitch", engine::MeshKind::kPlane, {0, 0, 0}, {10, 1, 15},
         {Material::Create("grass", Material::Shader::kUnlit, Color::White(),
                           Pattern(512, 768, Color(0.2f, 0.55f, 0.25f), Color(0.18f, 0.5f, 0.22f), 64))},
         -10);
    // One material is shared by all the wall pieces, unlike the posts and nets, which get a new
    // one at each end.
    auto wall = Material::Create("wall", Material::Shader::kLit, Color(0.15f, 0.3f, 0.55f));
    Mesh("Wall L", engine::MeshKind::kBox, {-5.15f, 0.2f, 0}, {0.3f, 0.4f, 15.6f}, {wall});
    Mesh("Wall R", engine::MeshKind::kBox, {5.15f, 0.2f, 0}, {0.3f, 0.4f, 15.6f}, {wall});
    for (float z : {-7.65f, 7.65f}) {
      // Each piece spans 1.7 to 5 on its side of the centre (3.35 ± 1.65), which leaves a 3.4 wide
      // gap for the goal.
      Mesh("Wall", engine::MeshKind::kBox, {-3.35f, 0.2f, z}, {3.3f, 0.4f, 0.3f}, {wall});
      Mesh("Wall", engine::MeshKind::kBox, {3.35f, 0.2f, z}, {3.3f, 0.4f, 0.3f}, {wall});
      auto post = Material::Create("post", Material::Shader::kLit, Color::White());
      Mesh("Post", engine::MeshKind::kBox, {-1.5f, 0.4f, z}, {0.12f, 0.8f, 0.12f}, {post});
      Mesh("Post", engine::MeshKind::kBox, {1.5f, 0.4f, z}, {0.12f, 0.8f, 0.12f}, {post});
      // The width is the 3 between post centres plus one post thickness of 0.12, so the bar ends
      // flush with the posts' outer sides.
      Mesh("Bar", engine::MeshKind::kBox, {0, 0.8f, z}, {3.12f, 0.12f, 0.12f}, {post});
      // The shift of 0.4 is half the net's depth and points away from the pitch at either end, so
      // the net starts at the goal line and lies behind it.
      Mesh("Net", engine::MeshKind::kNet, {0, 0.4f, z + (z > 0 ? 0.4f : -0.4f)}, {3, 0.8f, 0.8f},
           {Material::Create("net", Material::Shader::kUnlit, Color::White(),
                             Pattern(64, 64, Color(1, 1, 1, 0.8f), Color(0, 0, 0, 0), 4))});
    }
    for (int i = 0; i < 11; ++i) {
      // Four discs to a row: disc 6 has column 2 and row 1, so x = 4.8 - 3.6 = 1.2 and z = 0. The
      // last row holds three.
      const float x = static_cast<float>(i % 4) * 2.4f - 3.6f;
      const float z = static_cast<float>(i / 4) * 4.5f - 4.5f;
      // Every disc makes its own materials, and the cell size 32 + i gives each face a different
      // texture, so the discs share none.
      Mesh("Disc " + std::to_string(i), engine::MeshKind::kCylinder, {x, 0.09f, z}, {0.9f, 0.18f, 0.9f},
           {Material::Create("rim", Material::Shader::kLit, Color(0.9f, 0.9f, 0.92f)),
            Material::Create("face", Material::Shader::kLit, Color::White(),
                             Pattern(256, 256, Color(0.85f, 0.2f, 0.25f), Color(1, 1, 1), 32 + i))});
    }
    Mesh("Ball", engine::MeshKind::kSphere, {0, 0.25f, 0}, glm::vec3(0.5f),
         {Material::Create("ball", Material::Shader::kLit, Color::White(),
                           Pattern(128, 64, Color(0.1f, 0.1f, 0.12f), Color(0.96f, 0.96f, 0.96f), 16))});
  }

  // The new object has a RectTransform but no position, size or graphic; the caller sets those.
  GameObject& Ui(const std::string& name, GameObject& parent) {
    GameObject& o = device.CreateGameObject(name, &parent.transform());
    o.AddComponent<engine::RectTransform>();
    return o;
  }

  void BuildCanvas() {
    GameObject& root = device.CreateGameObject("Canvas");
    root.AddComponent<engine::Canvas>();
    // Created once before the loop, so all twelve icons use the same sprite and texture.
    auto icon = engine::Sprite::Create(Pattern(64, 64, Color(1, 0.8f, 0.2f), Color(1, 0.6f, 0.1f), 8));
    for (int i = 0; i < 12; ++i) {
      GameObject& panel = Ui("Panel " + std::to_string(i), root);
      // Three columns and four rows: panel 7 has column 1 and row 2, so x = 0 and y = 600 - 450 =
      // 150. Steps of 230 and 300 leave gaps of 20 around panels of 210 x 280.
      const float x = static_cast<float>(i % 3) * 230.0f - 230.0f;
      const float y = static_cast<float>(i / 3) * 300.0f - 450.0f;
      panel.GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {x, y}, {210, 280});
      panel.AddComponent<engine::Image>().color = Color(0.1f, 0.14f, 0.25f, 0.8f);
      GameObject& title = Ui("Title", panel);
      title.GetComponent<engine::RectTransform>()->Place({0.5f, 1.0f}, {0, -20}, {190, 60});
      title.AddComponent<engine::Text>("Player " + std::to_string(i + 1), 28,
                                       engine::TextAnchor::kMiddleCenter);
      GameObject& detail = Ui("Detail", panel);
      detail.GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0, -60}, {190, 90});
      // The colour tag and the line break make the text layout handle two colours and two lines.
      detail.AddComponent<engine::Text>("<color=#ffd050ff>12.50K</color> coins\nLevel 7", 22,
                                        engine::TextAnchor::kMiddleCenter);
      GameObject& image = Ui("Icon", panel);
      image.GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0, 40}, {90, 90});
      image.AddComponent<engine::Image>(icon);
    }
    GameObject& clockObject = Ui("Clock", root);
    clockObject.GetComponent<engine::RectTransform>()->Place({0.5f, 1.0f}, {0, -90}, {140, 140});
    clockFill = &clockObject.AddComponent<engine::Image>();
    // The fill type is what lets the running-clock benchmark change the picture through
    // fillAmount.
    clockFill->type = engine::Image::Type::kFilled;
    clockFill->color = Color(0.3f, 0.9f, 0.4f);
    GameObject& label = Ui("Seconds", clockObject);
    label.GetComponent<engine::RectTransform>()->Stretch();
    clock = &label.AddComponent<engine::Text>("30", 56, engine::TextAnchor::kMiddleCenter);
  }
};

void BM_OffscreenFrame(benchmark::State& state) {
  Match match;
  // Set before the untimed draw, so that draw already runs at the size being measured.
  match.renderer->options.supersample = static_cast<int>(state.range(0));
  match.renderer->DrawOffscreen();
  for (auto _ : state) match.renderer->DrawOffscreen();
  // Read after the loop; the scene does not change between draws, so the last frame stands for all
  // of them.
  const auto& stats = match.renderer->lastFrameStats();
  state.SetLabel(std::to_string(stats.triangles) + " triangles, " + std::to_string(stats.drawCalls) +
                 " draw calls, supersample " + std::to_string(state.range(0)));
}
BENCHMARK(BM_OffscreenFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same frame while the turn clock runs: its text and radial fill change every frame.
void BM_OffscreenFrameWithRunningClock(benchmark::State& state) {
  Match match;
  match.renderer->DrawOffscreen();
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    // Runs from 29 down to 1 and then back to 30, so the text differs from the previous frame
    // every time. The fill goes from 0 to 59/60 and starts again every 60 frames.
    match.clock->text = std::to_string(30 - (frame % 30));
    match.clockFill->fillAmount = static_cast<float>(frame % 60) / 60.0f;
    match.renderer->DrawOffscreen();
  }
}
BENCHMARK(BM_OffscreenFrameWithRunningClock)->Unit(benchmark::kMillisecond);

void BM_CaptureToTexture(benchmark::State& state) {
  Match match;
  match.renderer->Capture();
  // Passing the result on keeps the compiler from treating the capture as unused.
  for (auto _ : state) benchmark::DoNotOptimize(match.renderer->Capture());
}
BENCHMARK(BM_CaptureToTexture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
