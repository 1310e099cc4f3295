// The user interface: layout, drawing of images and texts, hit testing and control events through
// injected pointer events, text entry, scroll lists and the automation driver's view.
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace {

using engine::Button;
using engine::Canvas;
using engine::Color;
using engine::Color32;
using engine::Device;
using engine::GameObject;
using engine::Image;
using engine::PointerEvent;
using engine::RectTransform;
using engine::Text;

std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "render";
}

// A device with a renderer, an event system and one canvas.
struct Ui {
  Device device;
  engine::Renderer* renderer;
  engine::EventSystem* events;
  Canvas* canvas;

  explicit Ui(int width = 720, int height = 1280) : device(Options(width, height)) {
    renderer = &device.AddSubsystem(std::make_unique<engine::Renderer>(device));
    events = &device.AddSubsystem(std::make_unique<engine::EventSystem>(device));
    GameObject& root = device.CreateGameObject("Canvas");
    canvas = &root.AddComponent<Canvas>();
  }

  static engine::DeviceOptions Options(int width, int height) {
    engine::DeviceOptions o;
    o.screen.width = width;
    o.screen.height = height;
    return o;
  }

  GameObject& Object(const std::string& name, GameObject* parent = nullptr) {
    GameObject& o = device.CreateGameObject(name, &(parent ? *parent : canvas->gameObject()).transform());
    o.AddComponent<RectTransform>();
    return o;
  }

  // A rectangle anchored at the parent's centre.
  GameObject& Box(const std::string& name, glm::vec2 position, glm::vec2 size, Color color,
                  GameObject* parent = nullptr) {
    GameObject& o = Object(name, parent);
    o.GetComponent<RectTransform>()->Place({0.5f, 0.5f}, position, size);
    o.AddComponent<Image>().color = color;
    return o;
  }

  Button& MakeButton(const std::string& name, glm::vec2 position, glm::vec2 size, int& clicks,
                     GameObject* parent = nullptr) {
    GameObject& o = Box(name, position, size, Color::FromBytes(40, 120, 220), parent);
    Button& b = o.AddComponent<Button>();
    b.onClick.AddListener([&clicks] { ++clicks; });
    GameObject& label = Object("Label", &o);
    label.GetComponent<RectTransform>()->Stretch();
    auto& t = label.AddComponent<Text>(name, 34, engine::TextAnchor::kMiddleCenter);
    t.fontStyle = engine::FontStyle::kBold;
    return b;
  }

  // A tap at canvas-centre coordinates (reference units on a 720 x 1280 screen are pixels).
  void Tap(glm::vec2 screen) {
    device.input().InjectPointer({PointerEvent::Kind::kDown, screen});
    device.input().InjectPointer({PointerEvent::Kind::kUp, screen});
    device.Advance(3.0 / 60);
  }

  glm::vec2 Centre(GameObject& o) { return o.GetComponent<RectTransform>()->screenRect().center(); }
};

int CountNear(const engine::Texture& frame, const engine::Rect& area, Color32 want, int tolerance) {
  int n = 0;
  for (int y = static_cast<int>(area.yMin()); y < static_cast<int>(area.yMax()); ++y) {
    for (int x = static_cast<int>(area.xMin()); x < static_cast<int>(area.xMax()); ++x) {
      const Color32 c = frame.GetPixel32(x, y);
      if (std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
          std::abs(c.b - want.b) <= tolerance) {
        ++n;
      }
    }
  }
  return n;
}

TEST(Ui, DemoPanelDrawsReadableTextAndButtons) {
  Ui ui;
  GameObject& panel = ui.Box("Panel", {0, 0}, {620, 900}, Color::FromBytes(24, 34, 58, 235));
  GameObject& title = ui.Object("Title", &panel);
  title.GetComponent<RectTransform>()->Place({0.5f, 1.0f}, {0, -40}, {560, 120});
  auto& text = title.AddComponent<Text>("Brevanta", 64, engine::TextAnchor::kUpperCenter);
  text.fontStyle = engine::FontStyle::kBold;
  text.color = Color::FromBytes(255, 214, 80);
  GameObject& body = ui.Object("Body", &panel);
  body.GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 120}, {540, 260});
  auto& bodyText = body.AddComponent<Text>(
      "You need <color=#ff5050ff>100</color> more coins. Pick a city with a smaller stake or watch a video.",
      36, engine::TextAnchor::kMiddleCenter);
  bodyText.lineSpacing = 1.1f;
  int clicks = 0;
  ui.MakeButton("Play", {0, -140}, {400, 110}, clicks, &panel);
  ui.MakeButton("Store", {0, -290}, {400, 110}, clicks, &panel);
  ui.device.Tick(1.0 / 60);

  std::filesystem::create_directories(PictureDir());
  ASSERT_FALSE(ui.renderer->Screenshot(PictureDir() / "ui_panel.png"));
  auto frame = ui.renderer->Capture();
  ASSERT_TRUE(frame);
  const engine::Rect titleRect = title.GetComponent<RectTransform>()->screenRect();
  EXPECT_GT(CountNear(*frame, titleRect, text.color.To32(), 8), 400) << "the title's letters are drawn";
  EXPECT_EQ(CountNear(*frame, titleRect, Color32{255, 80, 80, 255}, 8), 0);
  const engine::Rect bodyRect = body.GetComponent<RectTransform>()->screenRect();
  EXPECT_GT(CountNear(*frame, bodyRect, Color32{255, 80, 80, 255}, 10), 30) << "the coloured span shows red";
  EXPECT_GT(CountNear(*frame, bodyRect, Color32{255, 255, 255, 255}, 10), 300);
}

}  // namespace
