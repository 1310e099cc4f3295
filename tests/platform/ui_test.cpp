// The user interface: layout, drawing of images and texts, hit testing and control events through
// injected pointer events, text entry, scroll lists and the automation driver's view.
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

// Builds small interfaces on a device, injects pointer, key and text events, lets frames run, and
// then checks component state, recorded callbacks and pixels of a captured frame. Injected events
// take effect only when the device ticks or advances. Screen points count from the lower-left
// corner with y upwards, so the middle of the default 720 x 1280 screen is (360, 640); click
// targets alone count from the top. The two demo tests also write pictures, to the directory named
// by the environment or, if that is unset or empty, below the test's temporary directory.
std::filesystem::path PictureDir() {
  if (const char* dir = std::getenv("BREVANTA_PICTURES"); dir && *dir) return dir;
  return std::filesystem::path(::testing::TempDir()) / "render";
}

// A device with a renderer, an event system and one canvas.
struct Ui {
  Device device;
  // These three pointers are borrowed: the subsystems are handed to the device and the canvas
  // belongs to one of its objects, so none may be used after the device is gone.
  engine::Renderer* renderer;
  engine::EventSystem* events;
  Canvas* canvas;

  explicit Ui(int width = 720, int height = 1280) : device(Options(width, height)) {
    renderer = &device.AddSubsystem(std::make_unique<engine::Renderer>(device));
    events = &device.AddSubsystem(std::make_unique<engine::EventSystem>(device));
    GameObject& root = device.CreateGameObject("Canvas");
    canvas = &root.AddComponent<Canvas>();
  }

  // Static because it runs in the initialiser of the device, before the rest of the structure
  // exists; the scene test also calls it without building a Ui.
  static engine::DeviceOptions Options(int width, int height) {
    engine::DeviceOptions o;
    o.screen.width = width;
    o.screen.height = height;
    return o;
  }

  GameObject& Object(const std::string& name, GameObject* parent = nullptr) {
    // With no parent given, the object goes directly under the canvas. Creation order among
    // siblings decides which is drawn on top, so the order of calls in a test is significant.
    GameObject& o = device.CreateGameObject(name, &(parent ? *parent : canvas->gameObject()).transform());
    o.AddComponent<RectTransform>();
    return o;
  }

  // A rectangle anchored at the parent's centre.
  GameObject& Box(const std::string& name, glm::vec2 position, glm::vec2 size, Color color,
                  GameObject* parent = nullptr) {
    GameObject& o = Object(name, parent);
    // The single anchor also serves as the pivot, so with (0.5, 0.5) the position is where the
    // box's centre lies relative to the parent's centre.
    o.GetComponent<RectTransform>()->Place({0.5f, 0.5f}, position, size);
    o.AddComponent<Image>().color = color;
    return o;
  }

  Button& MakeButton(const std::string& name, glm::vec2 position, glm::vec2 size, int& clicks,
                     GameObject* parent = nullptr) {
    GameObject& o = Box(name, position, size, Color::FromBytes(40, 120, 220), parent);
    Button& b = o.AddComponent<Button>();
    // The listener keeps a reference to the caller's counter, which must therefore live as long as
    // the button can be clicked.
    b.onClick.AddListener([&clicks] { ++clicks; });
    GameObject& label = Object("Label", &o);
    // The label covers the whole button and lies over its image, so a touch meets the label first
    // and has to find its way up to the button.
    label.GetComponent<RectTransform>()->Stretch();
    auto& t = label.AddComponent<Text>(name, 34, engine::TextAnchor::kMiddleCenter);
    t.fontStyle = engine::FontStyle::kBold;
    return b;
  }

  // A tap at canvas-centre coordinates (reference units on a 720 x 1280 screen are pixels).
  void Tap(glm::vec2 screen) {
    // Press and release are queued together, and the frames that follow must deliver them in order
    // as one click. The point is in screen pixels.
    device.input().InjectPointer({PointerEvent::Kind::kDown, screen});
    device.input().InjectPointer({PointerEvent::Kind::kUp, screen});
    device.Advance(3.0 / 60);
  }

  glm::vec2 Centre(GameObject& o) { return o.GetComponent<RectTransform>()->screenRect().center(); }
};

// Counts the pixels whose red, green and blue each lie within the tolerance; alpha is not
// compared. The edges are truncated to whole pixels and the upper ones are left out. The area is
// not clipped to the frame, so callers pass rectangles that lie on the screen.
int CountNear(const engine::Texture& frame, const engine::Rect& area, Color32 want, int tolerance) {
  int n = 0;
  for (int y = static_cast<int>(area.yMin()); y < static_cast<int>(area.yMax()); ++y) {
    for (int x = static_cast<int>(area.xMin()); x < static_cast<int>(area.xMax()); ++x) {
      const Color32 c = frame.GetPixel32(x, y);
      // Each channel must match by itself: with a tolerance of 8, a wanted 255 accepts 247 to 255.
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
  // Anchored by its top edge: the panel spans y 190 to 1090, so the title's top is at 1050 and its
  // bottom at 930.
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
  // The screenshot's result converts to true on failure, so a false one means the picture was
  // written.
  ASSERT_FALSE(ui.renderer->Screenshot(PictureDir() / "ui_panel.png"));
  auto frame = ui.renderer->Capture();
  ASSERT_TRUE(frame);
  const engine::Rect titleRect = title.GetComponent<RectTransform>()->screenRect();
  // Letters have soft edges and their shapes depend on the font, so the test asks for a minimum of
  // matching pixels instead of an exact count.
  EXPECT_GT(CountNear(*frame, titleRect, text.color.To32(), 8), 400) << "the title's letters are drawn";
  // The body's markup colour #ff5050 is (255, 80, 80); none of it may turn up in the title.
  EXPECT_EQ(CountNear(*frame, titleRect, Color32{255, 80, 80, 255}, 8), 0);
  const engine::Rect bodyRect = body.GetComponent<RectTransform>()->screenRect();
  EXPECT_GT(CountNear(*frame, bodyRect, Color32{255, 80, 80, 255}, 10), 30) << "the coloured span shows red";
  EXPECT_GT(CountNear(*frame, bodyRect, Color32{255, 255, 255, 255}, 10), 300);
}

TEST(Ui, RectanglesFollowAnchorsPivotsAndTheScreenSize) {
  // The three screens give scales of 1, 1.5 and about 2.13, with different proportions, so an
  // error that cancels out at scale 1 shows up in the others.
  for (auto [width, height] : {std::pair{720, 1280}, std::pair{1080, 2340}, std::pair{1536, 2048}}) {
    Ui ui(width, height);
    const float scale = static_cast<float>(width) / 720.0f;  // the canvas matches the screen's width
    EXPECT_FLOAT_EQ(ui.canvas->scale(), scale);
    GameObject& bar = ui.Object("Top Bar");
    auto* rect = bar.GetComponent<RectTransform>();
    // The arguments are both anchors, the pivot, the position and the size added to the anchored
    // span. On 720 x 1280 the width is 720 - 40 = 680, from x 20 to 700, and the top edge is at
    // 1270. At scale 1.5 on 1080 x 2340 the bar runs from 30 to 1050 with its top at 2325.
    rect->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-40, 100});  // stretched across the top
    const engine::Rect r = rect->screenRect();
    EXPECT_NEAR(r.xMin(), 20 * scale, 1e-3) << width;
    EXPECT_NEAR(r.xMax(), static_cast<float>(width) - 20 * scale, 1e-3);
    EXPECT_NEAR(r.yMax(), static_cast<float>(height) - 10 * scale, 1e-3);
    EXPECT_NEAR(r.height, 100 * scale, 1e-3);
    GameObject& badge = ui.Object("Badge", &bar);
    auto* badgeRect = badge.GetComponent<RectTransform>();
    // With both anchors and the pivot in the same corner, the position is the inset of that
    // corner: 5 units in from the right and 5 up from the bottom, whatever the badge's size.
    badgeRect->Set({1, 0}, {1, 0}, {1, 0}, {-5, 5}, {50, 30});  // bottom-right corner of the bar
    EXPECT_NEAR(badgeRect->screenRect().xMax(), r.xMax() - 5 * scale, 1e-3);
    EXPECT_NEAR(badgeRect->screenRect().yMin(), r.yMin() + 5 * scale, 1e-3);
    // The Transform carries the pivot in screen pixels, and moving it moves the rectangle.
    EXPECT_NEAR(badge.transform().position().x, r.xMax() - 5 * scale, 1e-3);
    // The Transform moves in screen pixels while the rectangle counts in canvas units, so the
    // scale is multiplied in here and divided out again: -5 - 10 = -15. The left edge lies one
    // width of 50 further left, at -65.
    badge.transform().Translate({-10 * scale, 0, 0});
    EXPECT_NEAR(badgeRect->anchoredPosition().x, -15, 1e-3) << "a move of the Transform is adopted";
    EXPECT_NEAR(badgeRect->offsetMin().x, -65, 1e-3);
  }
  Ui tall(720, 1560);
  // A value of 1 scales by height alone: 1560 / 1280 is about 1.22, which leaves the canvas about
  // 591 units wide instead of 720.
  tall.canvas->matchWidthOrHeight = 1;
  EXPECT_FLOAT_EQ(tall.canvas->scale(), 1560.0f / 1280.0f);
  EXPECT_NEAR(tall.canvas->rootRect().width, 720.0f * 1280.0f / 1560.0f, 1e-2);
}

TEST(Ui, OnlyShownInteractableUncoveredButtonsTakeClicks) {
  // The preparation is a plain function pointer, so the lambdas in the table cannot capture
  // anything and work only on the Ui and the button they are given.
  struct Case {
    const char* name;
    void (*prepare)(Ui& ui, GameObject& button);
    bool clicks;
  };
  const Case cases[] = {
      {"shown and interactable", [](Ui&, GameObject&) {}, true},
      {"hidden", [](Ui&, GameObject& b) { b.SetActive(false); }, false},
      {"parent hidden", [](Ui&, GameObject& b) { b.transform().parent()->gameObject().SetActive(false); },
       false},
      {"not interactable", [](Ui&, GameObject& b) { b.GetComponent<Button>()->interactable = false; }, false},
      {"component disabled", [](Ui&, GameObject& b) { b.GetComponent<Button>()->enabled = false; }, false},
      {"group not interactable",
       [](Ui&, GameObject& b) {
         // The group sits on the holder, not on the button, so this shows that its setting reaches
         // the children.
         b.transform().parent()->gameObject().AddComponent<engine::CanvasGroup>().interactable = false;
       },
       false},
      {"group lets touches through",
       [](Ui&, GameObject& b) {
         b.transform().parent()->gameObject().AddComponent<engine::CanvasGroup>().blocksRaycasts = false;
       },
       false},
      {"covered by a later panel",
       [](Ui& ui, GameObject&) {
         // Made after the holder and beside it, the cover is drawn on top and takes the touch even
         // though it is half transparent and has no handler of its own.
         ui.Box("Cover", {0, 0}, {720, 1280}, Color(0, 0, 0, 0.5f));
       },
       false},
      {"covered by a panel that ignores touches",
       [](Ui& ui, GameObject&) {
         // The same cover with its raycast target switched off is still drawn but lets the touch
         // pass to the button.
         ui.Box("Cover", {0, 0}, {720, 1280}, Color(0, 0, 0, 0.5f)).GetComponent<Image>()->raycastTarget =
             false;
       },
       true},
      {"graphics ignore touches",
       [](Ui&, GameObject& b) {
         // The button itself has no surface to hit; with both its image and its label ignoring
         // touches, nothing is left that could lead to it.
         b.GetComponent<Image>()->raycastTarget = false;
         b.GetComponentInChildren<Text>()->raycastTarget = false;
       },
       false},
      {"label takes the touch for its button",
       [](Ui&, GameObject& b) { b.GetComponent<Image>()->raycastTarget = false; }, true},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh device, since the preparations hide, disable or cover things and
    // would otherwise add up.
    Ui ui;
    int clicks = 0;
    GameObject& holder = ui.Object("Holder");
    holder.GetComponent<RectTransform>()->Stretch();
    Button& button = ui.MakeButton("Play", {0, 0}, {300, 100}, clicks, &holder);
    ui.device.Tick(1.0 / 60);
    // The change is made after a first frame, so it must take effect on an interface that is
    // already laid out and running.
    c.prepare(ui, button.gameObject());
    ui.Tap({360, 640});
    EXPECT_EQ(clicks, c.clicks ? 1 : 0) << c.name;
    // The automation driver's judgement must agree with what a real tap just did, in every case.
    EXPECT_EQ(engine::ClickTarget(button.gameObject()).ok, c.clicks) << c.name;
  }
}

TEST(Ui, ClicksGoToWhatIsDrawnOnTop) {
  Ui ui;
  int under = 0, over = 0, popup = 0;
  ui.MakeButton("Under", {0, 0}, {300, 100}, under);
  ui.MakeButton("Over", {100, 0}, {300, 100}, over);  // a later sibling, drawn over the first
  // A canvas made earlier but ordered higher draws and takes touches over both.
  GameObject& top = ui.device.CreateGameObject("Popup Canvas");
  // The sorting order outranks the order of creation: 5 lies above the main canvas, whose order is
  // left at its default.
  top.AddComponent<Canvas>().sortingOrder = 5;
  GameObject& bottom = ui.device.CreateGameObject("Background Canvas");
  bottom.AddComponent<Canvas>().sortingOrder = -5;
  GameObject& popupButton = ui.Box("Popup", {-250, 0}, {200, 100}, Color::FromBytes(250, 120, 20), &top);
  popupButton.AddComponent<Button>().onClick.AddListener([&popup] { ++popup; });
  // This backdrop fills the screen and is created last. If creation order decided between
  // canvases, it would swallow every tap below.
  ui.Box("Backdrop", {0, 0}, {720, 1280}, Color::FromBytes(10, 10, 10), &bottom);
  ui.device.Tick(1.0 / 60);

  // The first button spans x 210 to 510 and the second 310 to 610, so x 240 meets only the first
  // and x 380 meets both, where the later sibling must win.
  ui.Tap({360 - 120, 640});  // only the first button
  ui.Tap({360 + 20, 640});   // where both overlap
  ui.Tap({360 - 170, 640});  // the popup over the first button
  EXPECT_EQ(under, 1);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(popup, 1);
  ui.device.Advance(0.3);  // the pressed tint fades out
  const auto frame = ui.renderer->Capture();
  EXPECT_EQ(frame->GetPixel32(360 - 170, 640), (Color32{250, 120, 20, 255})) << "drawn over, too";
  // Only the backdrop reaches this corner, so its colour must appear here unchanged.
  EXPECT_EQ(frame->GetPixel32(20, 20), (Color32{10, 10, 10, 255})) << "the low canvas is under the others";
}

TEST(Ui, RadialFillStartsAtTheTopAndRunsClockwise) {
  // Which quadrants of the clock are painted, in clockwise order from the top-right.
  struct Case {
    // The share of the full circle, from 0 to 1: 0.2 covers 72 degrees, measured from the top in
    // the chosen direction.
    float amount;
    bool clockwise;
    bool topRight, bottomRight, bottomLeft, topLeft;
  };
  const Case cases[] = {
      {0.0f, true, false, false, false, false}, {0.2f, true, true, false, false, false},
      {0.45f, true, true, true, false, false},  {0.7f, true, true, true, true, false},
      {1.0f, true, true, true, true, true},     {0.2f, false, false, false, false, true},
      {0.7f, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    Ui ui;
    GameObject& clock = ui.Box("Clock", {0, 0}, {400, 400}, Color::FromBytes(60, 220, 90));
    auto* image = clock.GetComponent<Image>();
    image->type = Image::Type::kFilled;
    image->fillMethod = Image::FillMethod::kRadial360;
    image->fillOrigin = Image::FillOrigin::kTop;
    image->fillClockwise = c.clockwise;
    image->fillAmount = c.amount;
    ui.device.Tick(1.0 / 60);
    const auto frame = ui.renderer->Capture();
    // The fill's green is 220, so anything above 200 counts as painted and the bare background
    // does not.
    auto painted = [&](int dx, int dy) { return frame->GetPixel32(360 + dx, 640 + dy).g > 200; };
    // Points at the middle of each quadrant, off the diagonals.
    EXPECT_EQ(painted(120, 60), c.topRight) << c.amount << " clockwise " << c.clockwise;
    // Clockwise from the top, the four sample points lie at about 63, 117, 243 and 297 degrees. A
    // fill of 0.45 ends at 162 degrees and so reaches two of them; 0.7 ends at 252 and reaches
    // three. Counter-clockwise, the same angles apply in mirrored order, starting at the top-left.
    EXPECT_EQ(painted(120, -60), c.bottomRight) << c.amount << " clockwise " << c.clockwise;
    EXPECT_EQ(painted(-120, -60), c.bottomLeft) << c.amount << " clockwise " << c.clockwise;
    EXPECT_EQ(painted(-120, 60), c.topLeft) << c.amount << " clockwise " << c.clockwise;
  }
  // A quarter exactly: the right half of the top edge up to the middle of the right edge.
  Ui ui;
  GameObject& clock = ui.Box("Clock", {0, 0}, {400, 400}, Color::FromBytes(60, 220, 90));
  auto* image = clock.GetComponent<Image>();
  image->type = Image::Type::kFilled;
  // Fill method, origin and direction are not set here, so the defaults have to give the same
  // clockwise sweep from the top.
  image->fillAmount = 0.25f;
  ui.device.Tick(1.0 / 60);
  const auto frame = ui.renderer->Capture();
  // The four points lie 10 pixels to either side of the quarter's two edges: about 87 degrees is
  // painted and 93 is not, 3 degrees is painted and 357 is not.
  EXPECT_GT(frame->GetPixel32(360 + 190, 640 + 10).g, 200);
  EXPECT_LT(frame->GetPixel32(360 + 190, 640 - 10).g, 200);
  EXPECT_GT(frame->GetPixel32(360 + 10, 640 + 190).g, 200);
  EXPECT_LT(frame->GetPixel32(360 - 10, 640 + 190).g, 200);
}

TEST(Ui, ColourMarkupPaintsItsSpansAndIsNotShown) {
  // Known tags vanish from the shown text, even if one is never closed. A stray closing tag, an
  // unknown tag, a malformed colour or a loose angle bracket stays visible exactly as written.
  const std::pair<const char*, const char*> shown[] = {
      {"<color=#ff0000ff>Red</color> text", "Red text"},
      {"<color=#00ff00>green</color>", "green"},
      {"<color=yellow>named</color>", "named"},
      {"<b>bold</b> and <i>slanted</i> <size=40>big</size>", "bold and slanted big"},
      {"open <color=#ff0000>to the end", "open to the end"},
      {"a </color> closes nothing", "a </color> closes nothing"},
      {"<color=#zz0000>bad value</color>", "<color=#zz0000>bad value</color>"},
      {"<unknown>tag", "<unknown>tag"},
      {"1 < 2 > 0", "1 < 2 > 0"},
  };
  Ui ui;
  GameObject& label = ui.Object("Label");
  label.GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {700, 200});
  auto& text = label.AddComponent<Text>("", 80, engine::TextAnchor::kMiddleCenter);
  for (auto [markup, plain] : shown) {
    text.text = markup;
    // Read straight after the assignment with no frame between, so the displayed text must follow
    // the field at once and not wait for a redraw.
    EXPECT_EQ(text.displayedText(), plain) << markup;
    EXPECT_EQ(engine::ShownText(label), plain);
  }
  // With rich text off, even valid tags are ordinary characters.
  text.supportRichText = false;
  text.text = "<b>as typed</b>";
  EXPECT_EQ(text.displayedText(), "<b>as typed</b>");

  text.supportRichText = true;
  text.fontStyle = engine::FontStyle::kBold;
  // Two words of four letters each, centred, part near the middle of the label, so each half of
  // the rectangle should hold one colour only.
  text.text = "<color=#ff0000ff>RRRR</color> <color=#00ff00>GGGG</color>";
  ui.device.Tick(1.0 / 60);
  const auto frame = ui.renderer->Capture();
  const engine::Rect area = label.GetComponent<RectTransform>()->screenRect();
  const engine::Rect left{area.x, area.y, area.width / 2, area.height};
  const engine::Rect right{area.center().x, area.y, area.width / 2, area.height};
  // The zero counts beside these minimums matter most: one misplaced span boundary would colour a
  // letter on the wrong side.
  EXPECT_GT(CountNear(*frame, left, {255, 0, 0, 255}, 30), 500);
  EXPECT_EQ(CountNear(*frame, left, {0, 255, 0, 255}, 30), 0);
  EXPECT_GT(CountNear(*frame, right, {0, 255, 0, 255}, 30), 500);
  EXPECT_EQ(CountNear(*frame, right, {255, 0, 0, 255}, 30), 0);
}

TEST(Ui, TextWrapsAlignsAndFitsItsRectangle) {
  Ui ui;
  GameObject& label = ui.Object("Label");
  label.GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {300, 400});
  auto& text = label.AddComponent<Text>("one two three four five six seven eight nine ten", 40);
  // The preferred width ignores wrapping, while the preferred height below is for the text wrapped
  // to the 300-unit box.
  const float oneLine = text.preferredWidth();
  EXPECT_GT(oneLine, 300) << "unwrapped, the text is wider than its box";
  EXPECT_GT(text.preferredHeight(), 3 * 40) << "wrapped into several lines";
  text.lineSpacing = 2;
  const float spaced = text.preferredHeight();
  text.lineSpacing = 1;
  // Doubling the spacing must make the block clearly taller, but the bound is 1.5 and not 2, so
  // the exact height of a line is left open.
  EXPECT_GT(spaced, text.preferredHeight() * 1.5f);
  // Best fit shrinks a long text until it fits.
  text.text = "Supercalifragilistic expialidocious";
  // Best fit picks a size between the two limits below, so the font size of 40 given at creation
  // no longer decides.
  text.resizeTextForBestFit = true;
  text.resizeTextMinSize = 10;
  text.resizeTextMaxSize = 120;
  // The box shrinks from 400 to 60 units high, which makes height as well as width a constraint on
  // the fitted size.
  label.GetComponent<RectTransform>()->SetSizeDelta({300, 60});
  text.color = Color::White();
  ui.device.Tick(1.0 / 60);
  const auto frame = ui.renderer->Capture();
  const engine::Rect area = label.GetComponent<RectTransform>()->screenRect();
  // A strip of the same height directly under the box: the box spans y 610 to 670 and the strip
  // 550 to 610, where a wrapped or oversized line would show up.
  const engine::Rect below{area.x, area.y - 60, area.width, 60};
  EXPECT_GT(CountNear(*frame, area, {255, 255, 255, 255}, 40), 100);
  EXPECT_EQ(CountNear(*frame, below, {255, 255, 255, 255}, 40), 0) << "nothing spills out of the box";
}

// A ready input field with its text and hint as children, plus a record of each notification it
// sends. The listeners hold a pointer to this structure, so it must not be copied or moved.
struct Field {
  Ui ui;
  engine::InputField* field;
  std::vector<std::string> changes;
  std::vector<std::string> ends;

  Field() {
    GameObject& box = ui.Box("Room Code", {0, 200}, {400, 90}, Color::FromBytes(240, 240, 240));
    field = &box.AddComponent<engine::InputField>();
    GameObject& shown = ui.Object("Text", &box);
    shown.GetComponent<RectTransform>()->Stretch(10, 0, 10, 0);
    shown.AddComponent<Text>("", 40, engine::TextAnchor::kMiddleLeft).color = Color::Black();
    GameObject& hint = ui.Object("Placeholder", &box);
    hint.GetComponent<RectTransform>()->Stretch(10, 0, 10, 0);
    field->placeholder = hint.AddComponent<Text>("Enter code", 40, engine::TextAnchor::kMiddleLeft);
    field->textComponent = shown.GetComponent<Text>();
    // Changes and ends are kept apart so that tests can check both the order of edits and how many
    // times editing finished.
    field->onValueChanged.AddListener([this](const std::string& v) { changes.push_back(v); });
    field->onEndEdit.AddListener([this](const std::string& v) { ends.push_back(v); });
    ui.device.Tick(1.0 / 60);
  }
  // Text goes to the device, not to the field, so whether it arrives depends on the focus at that
  // moment. One call is one frame's worth of typing.
  void Type(const std::string& text) {
    ui.device.input().InjectText(text);
    ui.device.Tick(1.0 / 60);
  }
  void Key(engine::Key key) {
    ui.device.input().InjectKey(key);
    ui.device.Tick(1.0 / 60);
  }
};

TEST(Ui, InputFieldTakesTypedTextWhileFocused) {
  Field f;
  f.Type("12");
  // The event was delivered in a frame of its own and dropped, not held back until the field gets
  // the focus.
  EXPECT_EQ(f.field->text(), "") << "not focused: typing goes nowhere";
  f.ui.Tap(f.ui.Centre(f.field->gameObject()));
  EXPECT_TRUE(f.field->isFocused());
  f.Type("Zé");
  f.Type("!");
  EXPECT_EQ(f.field->text(), "Zé!");
  // The field copies its value into the child text, which is what is drawn.
  EXPECT_EQ(f.field->textComponent->text, "Zé!");
  EXPECT_FALSE(f.field->placeholder->enabled) << "the hint hides once there is text";
  // The accented letter takes two bytes in UTF-8, so a backspace that removed single bytes would
  // leave a broken character behind.
  f.Key(engine::Key::kBackspace);
  f.Key(engine::Key::kBackspace);
  EXPECT_EQ(f.field->text(), "Z") << "backspace removes whole characters";
  f.Key(engine::Key::kReturn);
  EXPECT_FALSE(f.field->isFocused());
  EXPECT_EQ(f.ends, std::vector<std::string>{"Z"});
  // Two characters typed in one frame make one change, and each backspace makes its own. The text
  // typed before the focus appears nowhere.
  EXPECT_EQ(f.changes, (std::vector<std::string>{"Zé", "Zé!", "Zé", "Z"}));
  f.Type("x");
  EXPECT_EQ(f.field->text(), "Z") << "editing ended";
}

TEST(Ui, InputFieldLimitsItsTextAndEndsEditingWhenThePointerGoesElsewhere) {
  Field f;
  f.field->characterLimit = 4;
  f.field->contentType = engine::InputField::ContentType::kIntegerNumber;
  f.ui.Tap(f.ui.Centre(f.field->gameObject()));
  // Letters, the minus sign and the line break are dropped and the digits 1, 2, 3 and 4 fill the
  // limit, so the 5 and 6 that follow find no room.
  f.Type("1a2-b34\n56");
  EXPECT_EQ(f.field->text(), "1234") << "digits only, four at most";
  // The field spans x 160 to 560 and y 795 to 885, so this point is well outside it and a press
  // there takes the focus away.
  f.ui.Tap({20, 20});  // on nothing
  EXPECT_FALSE(f.field->isFocused());
  EXPECT_EQ(f.ends, std::vector<std::string>{"1234"});
  // The driver types as a user would: focus, text, end of editing.
  EXPECT_EQ(engine::TypeText(f.field->gameObject(), "9876543"), std::nullopt);
  // The driver replaces the old text instead of adding to it, and the limit of four still cuts the
  // seven digits down.
  EXPECT_EQ(f.field->text(), "9876");
  EXPECT_EQ(f.ends.back(), "9876");
  EXPECT_EQ(engine::ShownText(f.field->gameObject()), "9876");
  f.field->interactable = false;
  // An empty result means success; a value is a refusal, here because the field may not be edited
  // and then because the object has no field.
  EXPECT_TRUE(engine::TypeText(f.field->gameObject(), "1").has_value());
  EXPECT_TRUE(engine::TypeText(f.ui.canvas->gameObject(), "1").has_value()) << "no field there";
}

TEST(Ui, ToggleFlipsOnClickAndShowsItsCheckmark) {
  Ui ui;
  GameObject& box = ui.Box("Sound", {0, 0}, {120, 120}, Color::White());
  auto& toggle = box.AddComponent<engine::Toggle>();
  GameObject& mark = ui.Box("Checkmark", {0, 0}, {80, 80}, Color::FromBytes(30, 160, 60), &box);
  // The toggle shows and hides this image through its enabled flag, so the checkmark object itself
  // stays active.
  toggle.graphic = mark.GetComponent<Image>();
  std::vector<bool> values;
  toggle.onValueChanged.AddListener([&values](bool on) { values.push_back(on); });
  ui.device.Tick(1.0 / 60);
  EXPECT_TRUE(toggle.isOn());
  // The checkmark lies over the middle of the box, so the tap lands on the child and must be
  // passed up to the toggle.
  ui.Tap({360, 640});
  EXPECT_FALSE(toggle.isOn());
  EXPECT_FALSE(mark.GetComponent<Image>()->enabled);
  // The value and the drawing are checked separately: the middle pixel must lose the checkmark's
  // colour and regain it after the second tap.
  EXPECT_NE(ui.renderer->Capture()->GetPixel32(360, 640), (Color32{30, 160, 60, 255}));
  ui.Tap({360, 640});
  EXPECT_TRUE(toggle.isOn());
  EXPECT_EQ(ui.renderer->Capture()->GetPixel32(360, 640), (Color32{30, 160, 60, 255}));
  toggle.SetIsOnWithoutNotify(false);
  // The silent change just above leaves no entry, so only the two taps are recorded.
  EXPECT_EQ(values, (std::vector<bool>{false, true}));
}

TEST(Ui, ButtonsTintWhilePressedAndWhenDisabled) {
  Ui ui;
  int clicks = 0;
  Button& button = ui.MakeButton("Play", {0, 0}, {300, 100}, clicks);
  // Without a fade the tint jumps to its target, so it can be compared exactly after a frame or
  // two.
  button.colors.fadeDuration = 0;
  ui.device.Tick(1.0 / 60);
  auto* image = button.gameObject().GetComponent<Image>();
  EXPECT_EQ(image->transitionTint(), button.colors.normalColor);
  // Only the press is sent, which holds the button down while its tint is inspected.
  ui.device.input().InjectPointer({PointerEvent::Kind::kDown, {360, 640}});
  ui.device.Advance(2.0 / 60);
  EXPECT_EQ(image->transitionTint(), button.colors.pressedColor);
  // The sample lies 20 pixels below the centre, clear of the white label, where the untinted blue
  // would be 220; a pressed one must be under 176.
  EXPECT_LT(ui.renderer->Capture()->GetPixel32(360, 620).b, 220 * 0.8f) << "a pressed button looks darker";
  ui.device.input().InjectPointer({PointerEvent::Kind::kUp, {360, 640}});
  ui.device.Advance(2.0 / 60);
  EXPECT_EQ(clicks, 1);
  button.interactable = false;
  ui.device.Tick(1.0 / 60);
  // Disabling needs no pointer event: the button notices the flag during a frame and changes its
  // tint.
  EXPECT_EQ(image->transitionTint(), button.colors.disabledColor);
}

// A strip that, like a swipe pager, keeps the pointer's record from the press and reads its movement.
struct Pager : engine::Component, engine::IPointerDownHandler, engine::IPointerUpHandler {
  // Borrowed from the event system and null except between press and release. It relies on the
  // same record being updated while the pointer is down.
  engine::PointerEventData* data = nullptr;
  std::vector<float> deltas;
  void OnPointerDown(engine::PointerEventData& e) override { data = &e; }
  void OnPointerUp(engine::PointerEventData&) override { data = nullptr; }
  void Update() override {
    // Adds one entry for each frame in which the pointer is held, also when it did not move.
    if (data) deltas.push_back(data->delta.x);
  }
};

TEST(Ui, AKeptPointerRecordShowsEachFramesMovement) {
  Ui ui;
  GameObject& strip = ui.Box("Strip", {0, 0}, {720, 300}, Color::FromBytes(50, 50, 50));
  auto& pager = strip.AddComponent<Pager>();
  ui.device.Tick(1.0 / 60);
  ui.device.input().InjectPointer({PointerEvent::Kind::kDown, {300, 640}});
  ui.device.Tick(1.0 / 60);
  // The position 360 comes twice to show that a frame without movement reads as 0 instead of
  // repeating the last step.
  for (float x : {320.0f, 360.0f, 360.0f, 300.0f}) {
    ui.device.input().InjectPointer({PointerEvent::Kind::kMove, {x, 640}});
    ui.device.Tick(1.0 / 60);
  }
  ui.device.input().InjectPointer({PointerEvent::Kind::kUp, {300, 640}});
  ui.device.Tick(1.0 / 60);
  // The first 0 is the frame of the press, then come 320 - 300, 360 - 320, 0 and 300 - 360. The
  // release frame adds nothing, because the record is cleared before the update runs.
  EXPECT_EQ(pager.deltas, (std::vector<float>{0, 20, 40, 0, -60}));
  EXPECT_EQ(pager.data, nullptr);
}

// A scroll list of rows that are buttons.
struct List {
  Ui ui;
  engine::ScrollRect* scroll;
  RectTransform* content;
  // One counter for each of the 20 rows; a row's listener captures its index by value and this
  // structure by pointer, so the list must stay where it was built.
  std::vector<int> clicks = std::vector<int>(20, 0);

  List() {
    GameObject& view = ui.Box("Leaderboard", {0, 0}, {600, 500}, Color::FromBytes(20, 20, 30));
    view.AddComponent<engine::RectMask2D>();
    scroll = &view.AddComponent<engine::ScrollRect>();
    GameObject& rows = ui.Object("Content", &view);
    content = rows.GetComponent<RectTransform>();
    // Hung from the top edge of the view and stretched across it with no height of its own; the
    // layout group sets the height to fit the rows. With the pivot at the top, a positive y
    // position means scrolled down.
    content->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto& layout = rows.AddComponent<engine::VerticalLayoutGroup>();
    layout.spacing = 10;
    layout.fitContent = true;
    scroll->content = content;
    for (int i = 0; i < 20; ++i) {
      GameObject& row =
          ui.Box("Row " + std::to_string(i), {0, 0}, {600, 90}, Color::FromBytes(60, 90, 160), &rows);
      row.AddComponent<Button>().onClick.AddListener([this, i] { ++clicks[static_cast<std::size_t>(i)]; });
    }
    ui.device.Tick(1.0 / 60);
  }

  // Spreads the movement over single frames, as a finger would, because both the drag threshold
  // and the release velocity depend on movement from frame to frame. Fewer steps over the same
  // distance make a faster flick, and the last step lands exactly on the target.
  void Drag(glm::vec2 from, glm::vec2 to, int steps = 6) {
    ui.device.input().InjectPointer({PointerEvent::Kind::kDown, from});
    ui.device.Tick(1.0 / 60);
    for (int s = 1; s <= steps; ++s) {
      ui.device.input().InjectPointer(
          {PointerEvent::Kind::kMove, from + (to - from) * (static_cast<float>(s) / steps)});
      ui.device.Tick(1.0 / 60);
    }
    ui.device.input().InjectPointer({PointerEvent::Kind::kUp, to});
    ui.device.Tick(1.0 / 60);
  }
};

TEST(Ui, ScrollListsDragWithinTheirContentAndClipIt) {
  List list;
  // Twenty rows of 90 and nineteen gaps of 10 make 1990 units.
  EXPECT_NEAR(list.content->rect().height, 20 * 90 + 19 * 10, 1e-3) << "the layout sizes the content";
  EXPECT_FLOAT_EQ(list.scroll->verticalNormalizedPosition(), 1.0f) << "starts at the top";
  // Row 8 lies below the viewport: it is neither drawn nor clickable.
  GameObject* row8 =
      list.content->transform().GetChild(8) ? &list.content->transform().GetChild(8)->gameObject() : nullptr;
  ASSERT_NE(row8, nullptr);
  const glm::vec2 hidden = list.ui.Centre(*row8);
  // The view spans y 390 to 890. Row 8 starts 800 units below the top, so its centre is at 890 -
  // 845 = 45, on the screen but outside the view.
  EXPECT_LT(hidden.y, 640 - 250);
  list.ui.Tap(hidden);
  EXPECT_EQ(list.clicks[8], 0);
  EXPECT_NE(list.ui.renderer->Capture()->GetPixel32(static_cast<int>(hidden.x), static_cast<int>(hidden.y)),
            (Color32{60, 90, 160, 255}));
  EXPECT_FALSE(engine::ClickTarget(*row8)) << "off the list's viewport";

  // Dragging up by 400 pixels scrolls by as much; the press on a row does not click it.
  list.scroll->inertia = false;
  list.Drag({360, 500}, {360, 900});
  EXPECT_EQ(std::count(list.clicks.begin(), list.clicks.end(), 0), 20);
  // The whole distance counts, including the part covered before the drag threshold was passed.
  EXPECT_NEAR(list.content->anchoredPosition().y, 400, 1.0);
  // The centre is read again after scrolling: it has moved from 45 to 445 and now lies inside the
  // view.
  list.ui.Tap(list.ui.Centre(*row8));
  EXPECT_EQ(list.clicks[8], 1) << "scrolled into view, the row takes clicks";
  // A flick glides on after the release and stops at the end of the list.
  list.scroll->inertia = true;
  // From 400, this drag of 600 in three frames reaches about 1000, still short of the end, so the
  // rest of the way has to come from the glide.
  list.Drag({360, 400}, {360, 1000}, 3);
  EXPECT_GT(list.scroll->velocity().y, 0);
  list.ui.device.Advance(1.0);
  // The normalised position is 1 at the top and 0 at the end, where the content has moved by its
  // height less the view's: 1990 - 500 = 1490.
  EXPECT_NEAR(list.scroll->verticalNormalizedPosition(), 0.0f, 1e-3);
  EXPECT_NEAR(list.content->anchoredPosition().y, 20 * 90 + 19 * 10 - 500, 1.0);
  list.scroll->SetVerticalNormalizedPosition(1.0f);
  EXPECT_NEAR(list.content->anchoredPosition().y, 0, 1e-3);
}

TEST(Ui, ClickTargetsAreInScreenshotPixelsAndRefusalsSayWhy) {
  Ui ui;
  int clicks = 0;
  // The button's centre is at x 360 + 100 = 460 and y 640 + 300 = 940 from below, which is 340
  // from the top.
  Button& button = ui.MakeButton("Play", {100, 300}, {200, 100}, clicks);
  ui.device.Tick(1.0 / 60);
  engine::ClickPoint click = engine::ClickTarget(button.gameObject());
  ASSERT_TRUE(click) << click.refusal;
  EXPECT_FLOAT_EQ(click.x, 460);
  EXPECT_FLOAT_EQ(click.y, 1280 - 940) << "origin at the top-left";
  EXPECT_EQ(click.refusal, "");
  // The label is a way to the same button.
  click = engine::ClickTarget(button.transform().Find("Label")->gameObject());
  ASSERT_TRUE(click) << click.refusal;
  EXPECT_FLOAT_EQ(click.x, 460);
  EXPECT_EQ(engine::ShownText(button.gameObject()), "Play") << "a button shows its label's text";

  // Checks that the target is refused and returns the reason, so that each case below only has to
  // look for its key words.
  auto refusal = [](GameObject& o) {
    const engine::ClickPoint refused = engine::ClickTarget(o);
    EXPECT_FALSE(refused.ok) << o.path();
    return refused.refusal;
  };
  button.interactable = false;
  EXPECT_NE(refusal(button.gameObject()).find("not interactable"), std::string::npos);
  button.interactable = true;
  // The dialog is a later sibling of the button and covers the screen. The refusal names it by its
  // full path, which tells a script what to close.
  GameObject& cover = ui.Box("Dialog", {0, 0}, {720, 1280}, Color(0, 0, 0, 0.6f));
  EXPECT_NE(refusal(button.gameObject()).find("covered by 'Canvas/Dialog'"), std::string::npos)
      << refusal(button.gameObject());
  // The cover goes first, so that the next refusal can only be about the hidden button.
  cover.SetActive(false);
  button.gameObject().SetActive(false);
  EXPECT_NE(refusal(button.gameObject()).find("hidden"), std::string::npos);
  GameObject& plain = ui.Box("Decoration", {0, 0}, {50, 50}, Color::White());
  EXPECT_NE(refusal(plain).find("not a control"), std::string::npos);
  // An object without any text gives no value, which differs from one that shows an empty text.
  EXPECT_EQ(engine::ShownText(plain), std::nullopt);

  // A drawn 3D object is clicked where the main camera shows it.
  GameObject& camera = ui.device.CreateGameObject("Main Camera");
  // The tag marks the camera that screen positions of 3D objects are computed with.
  camera.tag = "MainCamera";
  camera.AddComponent<engine::Camera>();
  camera.transform().SetPosition({0, 0, -10});
  GameObject& disc = ui.device.CreateGameObject("Disc");
  disc.transform().SetPosition({0, 0, 0});
  disc.AddComponent<engine::MeshRenderer>(engine::MeshKind::kCylinder);
  click = engine::ClickTarget(disc);
  ASSERT_TRUE(click) << click.refusal;
  // The disc lies straight ahead of the camera and therefore in the middle of the screen, which
  // has the same y from either edge.
  EXPECT_NEAR(click.x, 360, 1e-3);
  EXPECT_NEAR(click.y, 640, 1e-3);
  // At z -20 the disc is behind the camera, which stands at -10. It still lies on the viewing
  // axis, so a projection that ignored the depth's sign would wrongly report the middle of the
  // screen.
  disc.transform().SetPosition({0, 0, -20});
  EXPECT_NE(refusal(disc).find("off the screen"), std::string::npos) << "behind the camera";
}

// Accepts touches only while a flag is set, as a scene's raycast filter would.
struct Gate : engine::Component, engine::ICanvasRaycastFilter {
  bool open = true;
  bool IsRaycastLocationValid(glm::vec2) const override { return open; }
};

TEST(Ui, RaycastFiltersOnAnObjectOrItsParentsRefuseTouches) {
  Ui ui;
  int clicks = 0;
  // The holder has no image of its own; its filter counts only because touches on its children
  // also ask their parents.
  GameObject& holder = ui.Object("Holder");
  holder.GetComponent<RectTransform>()->Stretch();
  auto& gate = holder.AddComponent<Gate>();
  ui.MakeButton("Play", {0, 0}, {300, 100}, clicks, &holder);
  ui.device.Tick(1.0 / 60);
  ui.Tap({360, 640});
  gate.open = false;
  ui.Tap({360, 640});
  // The first tap counted and the second, with the gate closed, did not.
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(ui.events->IsPointerOverGameObject());
  gate.open = true;
  // A new pointer event makes the event system look again at what lies under the pointer now that
  // the gate is open.
  ui.device.input().InjectPointer({PointerEvent::Kind::kMove, {360, 640}});
  ui.device.Tick(1.0 / 60);
  EXPECT_TRUE(ui.events->IsPointerOverGameObject());
  EXPECT_EQ(ui.events->RaycastAll({360, 640}).size(), 2u) << "the label and the button's image";
}

// A parent that takes drags: a press on a child button that turns into a drag ends without a click.
struct DragCounter : engine::Component,
                     engine::IBeginDragHandler,
                     engine::IDragHandler,
                     engine::IEndDragHandler {
  std::vector<std::string> events;
  void OnBeginDrag(engine::PointerEventData&) override { events.push_back("begin"); }
  // The question mark would show up in the comparison if a drag were ever reported without its
  // flag set.
  void OnDrag(engine::PointerEventData& e) override { events.push_back(e.dragging ? "drag" : "drag?"); }
  void OnEndDrag(engine::PointerEventData&) override { events.push_back("end"); }
};

TEST(Ui, DragsPastTheThresholdGoToTheDragHandlerAndCancelTheClick) {
  Ui ui;
  int clicks = 0;
  GameObject& panel = ui.Box("Panel", {0, 0}, {700, 700}, Color::FromBytes(30, 30, 30));
  auto& drags = panel.AddComponent<DragCounter>();
  ui.MakeButton("Play", {0, 0}, {300, 100}, clicks, &panel);
  ui.device.Tick(1.0 / 60);
  // Small jitter under the threshold keeps the click.
  ui.device.input().InjectPointer({PointerEvent::Kind::kDown, {360, 640}});
  ui.device.input().InjectPointer({PointerEvent::Kind::kMove, {364, 642}});
  ui.device.input().InjectPointer({PointerEvent::Kind::kUp, {364, 642}});
  ui.device.Advance(3.0 / 60);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(drags.events.empty());
  ui.device.input().InjectPointer({PointerEvent::Kind::kDown, {360, 640}});
  ui.device.Tick(1.0 / 60);
  // A move of 20 pixels passes the threshold. The button does not handle drags, so the press is
  // taken over by the nearest parent that does, the panel.
  ui.device.input().InjectPointer({PointerEvent::Kind::kMove, {380, 640}});
  ui.device.Tick(1.0 / 60);
  ui.device.input().InjectPointer({PointerEvent::Kind::kMove, {400, 640}});
  ui.device.Tick(1.0 / 60);
  ui.device.input().InjectPointer({PointerEvent::Kind::kUp, {400, 640}});
  ui.device.Tick(1.0 / 60);
  EXPECT_EQ(clicks, 1) << "the drag took the press";
  // Two moves give one begin and two drags; the release ends the drag and sends no click.
  EXPECT_EQ(drags.events, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
}

// Makes horizontal bands: rows 0 to band - 1 take the second colour, the next band the first, and
// so on. The band height must not be zero.
std::shared_ptr<engine::Texture> Stripes(int w, int h, Color a, Color b, int band) {
  auto t = std::make_shared<engine::Texture>(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, (y / band) % 2 ? a : b);
  }
  t->Apply();
  return t;
}

std::shared_ptr<engine::Texture> Face(Color c) {
  auto t = std::make_shared<engine::Texture>(128, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // The centre of a 128-pixel square lies between pixels 63 and 64, hence 63.5. A white ring
      // from 48 to 55 pixels out marks the disc's face; everything else, corners included, has the
      // given colour.
      const float r = std::hypot(static_cast<float>(x) - 63.5f, static_cast<float>(y) - 63.5f);
      t->SetPixel(x, y, r > 48 && r < 55 ? Color::White() : c);
    }
  }
  t->Apply();
  return t;
}

TEST(Ui, DemoMatchScreenDrawsTheInterfaceOverThePitch) {
  Ui ui;
  // Drawn at twice the resolution and reduced, which smooths the edges of the 3D shapes.
  ui.renderer->options.supersample = 2;
  GameObject& cam = ui.device.CreateGameObject("Main Camera");
  cam.tag = "MainCamera";
  auto& camera = cam.AddComponent<engine::Camera>();
  camera.fieldOfView = 65;
  cam.transform().SetPosition({0, 13, -5.5f});
  cam.transform().LookAt({0, 0, 0.8f});
  using engine::Material;
  GameObject& pitch = ui.device.CreateGameObject("Pitch");
  pitch.transform().SetLocalScale({10, 1, 15});
  pitch
      .AddComponent<engine::MeshRenderer>(
          engine::MeshKind::kPlane,
          std::vector{Material::Create(
              "grass", Material::Shader::kUnlit, Color::White(),
              Stripes(64, 96, Color::FromBytes(58, 150, 70), Color::FromBytes(48, 132, 60), 8))})
      .sortingOrder = -10;
  const Color red = Color::FromBytes(225, 50, 60);
  // Each disc is 0.18 high, so a centre at 0.09 rests it on the pitch at height 0 and puts its top
  // at 0.18.
  const glm::vec3 spots[] = {{-2, 0.09f, -3}, {2, 0.09f, -3}, {-1.5f, 0.09f, 3}, {1.5f, 0.09f, 3}};
  for (int i = 0; i < 4; ++i) {
    GameObject& disc = ui.device.CreateGameObject("Disc " + std::to_string(i));
    disc.transform().SetPosition(spots[i]);
    disc.transform().SetLocalScale({1.0f, 0.18f, 1.0f});
    disc.AddComponent<engine::MeshRenderer>(
        engine::MeshKind::kCylinder,
        std::vector{Material::Create("rim", Material::Shader::kLit, Color::FromBytes(235, 235, 240)),
                    Material::Create("face", Material::Shader::kLit, Color::White(),
                                     Face(i < 2 ? red : Color::FromBytes(40, 110, 230)))});
  }
  GameObject& ball = ui.device.CreateGameObject("Ball");
  // Half a unit across with its centre at 0.25, so the ball also touches the pitch.
  ball.transform().SetPosition({0, 0.25f, 0});
  ball.transform().SetLocalScale(glm::vec3(0.5f));
  ball.AddComponent<engine::MeshRenderer>(
      engine::MeshKind::kSphere,
      std::vector{Material::Create("ball", Material::Shader::kLit, Color::White())});

  // The match's interface: a score bar with both names and the turn clock, a chat button, a panel.
  GameObject& bar = ui.Object("Score Bar");
  bar.GetComponent<RectTransform>()->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-40, 150});
  bar.AddComponent<Image>().color = Color::FromBytes(18, 26, 48, 230);
  // Anchor and pivot coincide in this helper's placement: an anchor of 1 with x -30 puts the
  // text's right edge 30 units inside the bar, whatever its width.
  auto label = [&](GameObject& parent, const std::string& name, const std::string& shown, glm::vec2 anchor,
                   glm::vec2 at, glm::vec2 size, int fontSize, engine::TextAnchor align) -> Text& {
    GameObject& o = ui.Object(name, &parent);
    o.GetComponent<RectTransform>()->Place(anchor, at, size);
    auto& t = o.AddComponent<Text>(shown, fontSize, align);
    return t;
  };
  label(bar, "You", "Ayla", {0, 0.5f}, {30, 18}, {220, 60}, 38, engine::TextAnchor::kMiddleLeft).fontStyle =
      engine::FontStyle::kBold;
  label(bar, "Coins", "<color=#ffd24dff>12.50K</color> coins", {0, 0.5f}, {30, -32}, {260, 40}, 26,
        engine::TextAnchor::kMiddleLeft);
  label(bar, "Them", "Marek", {1, 0.5f}, {-30, 18}, {220, 60}, 38, engine::TextAnchor::kMiddleRight)
      .fontStyle = engine::FontStyle::kBold;
  Text& score =
      label(bar, "Score", "1 : 0", {0.5f, 0.5f}, {0, 0}, {160, 80}, 54, engine::TextAnchor::kMiddleCenter);
  score.fontStyle = engine::FontStyle::kBold;
  GameObject& clock = ui.Box("Turn Clock", {0, -140}, {110, 110}, Color::FromBytes(70, 220, 110), &bar);
  // Replaces the placement the box was made with. The clock now hangs from the bar's lower edge:
  // its bottom is 70 units below that edge and its top 40 above it.
  clock.GetComponent<RectTransform>()->Place({0.5f, 0}, {0, -70}, {110, 110});
  auto* fill = clock.GetComponent<Image>();
  auto disc = std::make_shared<engine::Texture>(128, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const float r = std::hypot(static_cast<float>(x) - 63.5f, static_cast<float>(y) - 63.5f);
      // The alpha falls from 1 to 0 over the last pixel of the radius: 62 pixels out it is 1, at
      // 63 it is 0.5. This gives the square image a smooth round edge.
      disc->SetPixel(x, y, Color(1, 1, 1, std::clamp(63.5f - r, 0.0f, 1.0f)));
    }
  }
  disc->Apply();
  fill->sprite = engine::Sprite::Create(disc);
  fill->type = Image::Type::kFilled;
  // Covers 0.65 of 360 degrees, which is 234, leaving a gap at the upper left.
  fill->fillAmount = 0.65f;
  label(clock, "Seconds", "19", {0.5f, 0.5f}, {0, 0}, {110, 110}, 44, engine::TextAnchor::kMiddleCenter)
      .color = Color::FromBytes(18, 26, 48);
  int clicks = 0;
  GameObject& chat = ui.MakeButton("Chat", {0, 0}, {150, 80}, clicks).gameObject();
  // Moves the button from the centre to the lower right corner, 30 units from both edges; the
  // freeze button below gets the mirrored place.
  chat.GetComponent<RectTransform>()->Place({1, 0}, {-30, 30}, {150, 80});
  GameObject& freeze = ui.MakeButton("Freeze", {0, 0}, {150, 80}, clicks).gameObject();
  freeze.GetComponent<RectTransform>()->Place({0, 0}, {30, 30}, {150, 80});
  freeze.GetComponent<Button>()->interactable = false;
  // Runs for a while instead of a single frame, so that the disabled button's tint has time to
  // fade in.
  ui.device.Advance(0.2);

  std::filesystem::create_directories(PictureDir());
  ASSERT_FALSE(ui.renderer->Screenshot(PictureDir() / "match.png"));
  const auto frame = ui.renderer->Capture();
  const engine::Rect scoreArea = score.gameObject().GetComponent<RectTransform>()->screenRect();
  EXPECT_GT(CountNear(*frame, scoreArea, {255, 255, 255, 255}, 30), 200) << "the score is written";
  const engine::Rect coins =
      bar.transform().Find("Coins")->gameObject().GetComponent<RectTransform>()->screenRect();
  // The markup colour #ffd24d is (255, 210, 77).
  EXPECT_GT(CountNear(*frame, coins, {255, 210, 77, 255}, 30), 40) << "the amount in its colour";
  // The first disc's top shows its face colour where nothing covers it.
  const glm::vec3 top = camera.WorldToScreenPoint(spots[0] + glm::vec3(0.25f, 0.09f, 0));
  const Color32 seen = frame->GetPixel32(static_cast<int>(top.x), static_cast<int>(top.y));
  // The face is lit, so its colour may differ slightly from the plain one; the tolerance of 12
  // allows for that.
  EXPECT_NEAR(seen.r, red.To32().r, 12);
  EXPECT_NEAR(seen.g, red.To32().g, 12);
  // The disabled freeze button is drawn dimmed: its blue shows through at half strength.
  const glm::vec2 f = ui.Centre(freeze);
  // The sample lies 60 pixels left of and 30 below the centre, inside the 150 x 80 button but away
  // from its label.
  EXPECT_LT(frame->GetPixel32(static_cast<int>(f.x) - 60, static_cast<int>(f.y) - 30).b, 200);
}

TEST(Ui, ImagesShowExactlyTheirSpriteRegion) {
  // A sheet whose 2 x 2 region at (10, 20) holds four colours; the sprite shows only that region, whole.
  auto sheet = std::make_shared<engine::Texture>(64, 64);
  const Color32 quadrant[4] = {
      {220, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 220, 255}, {230, 210, 20, 255}};
  for (int y = 0; y < 64; ++y) {
    // Everything around the region is grey, so a sprite rectangle that is off by one pixel would
    // bring grey into the samples.
    for (int x = 0; x < 64; ++x) sheet->SetPixel32(x, y, {128, 128, 128, 255});
  }
  sheet->SetPixel32(10, 21, quadrant[0]);  // top-left
  sheet->SetPixel32(11, 21, quadrant[1]);
  sheet->SetPixel32(10, 20, quadrant[2]);  // bottom-left
  sheet->SetPixel32(11, 20, quadrant[3]);
  // Without smoothing each pixel of the sheet becomes a flat block, which allows exact comparison
  // below.
  sheet->smooth = false;
  sheet->Apply();
  Ui ui;
  GameObject& icon = ui.Box("Icon", {0, 0}, {300, 200}, Color::White());
  engine::Sprite sprite = engine::Sprite::Create(sheet);
  // The rectangle counts from the sheet's lower left corner, so row 21 is the upper row of the
  // icon.
  sprite.rect = {10, 20, 2, 2};
  icon.GetComponent<Image>()->sprite = sprite;
  ui.device.Tick(1.0 / 60);
  const auto frame = ui.renderer->Capture();
  // Each sheet pixel fills 150 x 100 screen pixels of the 300 x 200 icon, and the samples are at
  // the middle of these blocks.
  EXPECT_EQ(frame->GetPixel32(360 - 75, 640 + 50), quadrant[0]);
  EXPECT_EQ(frame->GetPixel32(360 + 75, 640 + 50), quadrant[1]);
  EXPECT_EQ(frame->GetPixel32(360 - 75, 640 - 50), quadrant[2]);
  EXPECT_EQ(frame->GetPixel32(360 + 75, 640 - 50), quadrant[3]);
}

// Records where its rectangle is when it wakes, as game components read their layout in Awake.
struct Probe : engine::Component {
  // Starts at a point off the screen, which tells a wake that never happened from a wrong layout.
  glm::vec2 centre{-1.0f};
  void Awake() override { centre = gameObject().GetComponent<RectTransform>()->screenRect().center(); }
};

TEST(Ui, InterfacesBuiltByASceneAreLaidOutWhenTheirComponentsWake) {
  // No renderer is added: layout and clicks have to work without one.
  Device device{Ui::Options(1080, 1920)};
  device.AddSubsystem(std::make_unique<engine::EventSystem>(device));
  int clicks = 0;
  // The builder runs when the scene is loaded, not here, so the counter it refers to must still
  // exist then.
  device.catalog().RegisterScene("menu", [&clicks](Device& d) {
    GameObject& canvas = d.CreateGameObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& play = d.CreateGameObject("Play", &canvas.transform());
    play.AddComponent<RectTransform>().Place({0.5f, 0}, {0, 200}, {400, 110});
    play.AddComponent<Image>();
    play.AddComponent<Button>().onClick.AddListener([&clicks] { ++clicks; });
    // The probe looks up the rectangle when it wakes without checking for null, so the object
    // needs its RectTransform by then.
    play.AddComponent<Probe>();
  });
  ASSERT_TRUE(device.LoadScene("menu"));
  device.Tick(1.0 / 60);
  GameObject* play = device.Find("Canvas/Play");
  ASSERT_NE(play, nullptr);
  // 1.5 screen pixels per canvas unit; the button's bottom edge sits 200 units above the screen's bottom.
  EXPECT_NEAR(play->GetComponent<Probe>()->centre.x, 540, 1e-3);
  // The pivot is at the bottom edge, so the centre is half of 110 above 200: 255 units, or 382.5
  // pixels.
  EXPECT_NEAR(play->GetComponent<Probe>()->centre.y, (200 + 55) * 1.5f, 1e-3);
  // The button spans y 300 to 465 on this screen, so 380 is close to its middle.
  device.input().InjectPointer({PointerEvent::Kind::kDown, {540, 380}});
  device.input().InjectPointer({PointerEvent::Kind::kUp, {540, 380}});
  device.Advance(3.0 / 60);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
