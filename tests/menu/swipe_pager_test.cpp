// The menu's three swipe strips driven through injected pointer events on a manual clock: the welcome
// pager (a drag anywhere), the touch strip (a drag inside it) and the pointer-event strip (a flick). Each
// edge of the paging rule is one row of the table, run on every strip that it applies to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "menu/carousel.h"
#include "menu/carousel2.h"
#include "menu/create_profile.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

constexpr double kFrame = 1.0 / 60;

enum class Kind { kWelcome, kTouch, kFlick };

const char* NameOf(Kind kind) {
  switch (kind) {
    case Kind::kWelcome:
      return "CreateProfile";
    case Kind::kTouch:
      return "Carousel";
    case Kind::kFlick:
      return "Carousel2";
  }
  return "";
}

// A 450 x 800 screen with one strip of pictures centred on it; the canvas's 720 units are 450 pixels.
class Strip {
 public:
  Strip(Kind kind, const std::vector<float>& widths) : kind_(kind), device_(Options()) {
    device_.AddSubsystem(std::make_unique<engine::Renderer>(device_));
    device_.AddSubsystem(std::make_unique<engine::EventSystem>(device_));
    engine::GameObject& canvas = device_.CreateGameObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    strip_ = &device_.CreateGameObject("Strip", &canvas.transform());
    auto& rect = strip_->AddComponent<engine::RectTransform>();
    rect.Place({0.5f, 0.5f}, {0, 0}, {600, 300});
    strip_->AddComponent<engine::Image>().color = engine::Color(0, 0, 0, 0.1f);
    std::vector<engine::Ref<engine::RectTransform>> pictures;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      engine::GameObject& picture =
          device_.CreateGameObject("Picture " + std::to_string(i), &strip_->transform());
      auto& r = picture.AddComponent<engine::RectTransform>();
      r.Place({0.5f, 0.5f}, {0, 0}, {widths[i], 200});
      picture.AddComponent<engine::Image>();
      pictures.push_back(&r);
    }
    switch (kind) {
      case Kind::kWelcome: {
        auto& pager = strip_->AddComponent<menu::CreateProfile>();
        pager.introImages = pictures;
        pager.cartoonWindow = &rect;
        break;
      }
      case Kind::kTouch:
        strip_->AddComponent<menu::Carousel>().Elements = pictures;
        break;
      case Kind::kFlick:
        strip_->AddComponent<menu::Carousel2>().Elements = pictures;
        break;
    }
    device_.Tick(kFrame);
    device_.Tick(kFrame);
  }

  menu::SwipePaging& paging() {
    if (auto* p = strip_->GetComponent<menu::CreateProfile>()) return p->paging;
    if (auto* p = strip_->GetComponent<menu::Carousel>()) return p->paging;
    return strip_->GetComponent<menu::Carousel2>()->paging;
  }
  int Focused() { return paging().Focused(); }
  float Position() { return paging().position; }
  // Where picture `i` lies from the strip's origin, in canvas units.
  float PictureX(int i) {
    return strip_->transform()
        .GetChild(static_cast<std::size_t>(i))
        ->gameObject()
        .GetComponent<engine::RectTransform>()
        ->anchoredPosition()
        .x;
  }

  // A drag of `pixels` along x from the strip's centre: in `frames` equal moves for the strips that
  // follow the finger, or for the flick strip in one frame's movement (a slow drag when `frames` > 1).
  void Drag(float pixels, int frames) {
    const glm::vec2 start{225, 400};
    Inject(engine::PointerEvent::Kind::kDown, start);
    for (int f = 1; f <= frames; ++f)
      Inject(engine::PointerEvent::Kind::kMove, start + glm::vec2{pixels * f / frames, 0});
    Inject(engine::PointerEvent::Kind::kUp, start + glm::vec2{pixels, 0});
  }
  void Advance(double seconds) { device_.Advance(seconds); }

 private:
  void Inject(engine::PointerEvent::Kind kind, glm::vec2 at) {
    device_.input().InjectPointer({kind, at});
    device_.Tick(kFrame);
  }
  static engine::DeviceOptions Options() {
    engine::DeviceOptions options;
    options.name = "pager-test";
    options.screen.width = 450;
    options.screen.height = 800;
    return options;
  }

  Kind kind_;
  engine::Device device_;
  engine::GameObject* strip_ = nullptr;
};

TEST(SwipePagers, TheEdgesOfThePagingRuleOnEveryStrip) {
  const std::vector<float> even(5, 200.0f);
  const std::vector<float> uneven = {120, 260, 180, 90, 300};
  struct Case {
    const char* what;
    std::vector<float> widths;
    int startFocus;  // pages stepped by swipes before the drag
    float pixels;
    int frames;
    int focus;  // expected afterwards
  };
  const std::vector<Case> cases = {
      {"a right swipe on the first picture makes no step", even, 0, 120, 4, 0},
      {"a long left drag moves the focus by exactly one picture", even, 0, -400, 12, 1},
      {"a left swipe on the last picture leaves it focused", even, 4, -120, 4, 4},
      {"a drag of 20 pixels returns to the rest shift", even, 2, -20, 4, 2},
      {"with pictures of different widths the focused one rests at the origin", uneven, 2, -120, 4, 3},
  };
  for (const Kind kind : {Kind::kWelcome, Kind::kTouch, Kind::kFlick}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(NameOf(kind)) + ": " + c.what);
      // The welcome pager's pages all have its window's width.
      if (kind == Kind::kWelcome && c.widths != even) continue;
      Strip strip(kind, c.widths);
      for (int i = 0; i < c.startFocus; ++i) {
        strip.Drag(-120, kind == Kind::kFlick ? 1 : 4);
        strip.Advance(0.5);
      }
      ASSERT_EQ(strip.Focused(), c.startFocus);
      strip.Drag(c.pixels, kind == Kind::kFlick && c.frames <= 4 ? 1 : c.frames);
      // Every glide is over within a third of a second.
      strip.Advance(0.34);
      EXPECT_EQ(strip.Focused(), c.focus);
      const float widthsBefore = [&] {
        float along = 0;
        for (int j = 0; j < c.focus; ++j)
          along += (kind == Kind::kWelcome ? 600.0f : c.widths[static_cast<std::size_t>(j)]) + 30;
        return along;
      }();
      EXPECT_NEAR(strip.Position(), -widthsBefore, 0.01f);
      EXPECT_NEAR(strip.PictureX(c.focus), 0.0f, 0.01f) << "the focused picture sits at the strip's origin";
    }
  }
}

TEST(SwipePagers, AFlickStripStepsOnlyForAMovementPastTheThresholdWithinOneFrame) {
  Strip strip(Kind::kFlick, std::vector<float>(5, 200.0f));
  strip.Drag(-200, 20);  // 10 pixels a frame: slow, however far
  strip.Advance(0.34);
  EXPECT_EQ(strip.Focused(), 0);
  strip.Drag(-40, 1);
  strip.Advance(0.34);
  EXPECT_EQ(strip.Focused(), 1);
}

}  // namespace
