#pragma once
// The words every screen is built with: rectangles placed in their parent, the generated pictures (from
// the device's art cache, so a picture is drawn once per device whichever screen asks first), labels in
// one text style, buttons, shades and dialog cards. Colours come from scenes/palette.h.
//
// A screen's builder makes one UiBuilder for the device and builds its canvas with it:
//
//   UiBuilder b(device);
//   GameObject& root = device.CreateGameObject("Carrom");
//   root.AddComponent<engine::Canvas>();
//   GameObject& title = UiBuilder::FromTop(b.Node("Title", root), {0, -80}, {600, 90});
//   b.Label(title, "CARROM", {.size = 64, .color = palette::kGold});
//   GameObject& home = UiBuilder::Centre(b.Node("Home", root), {0, -400}, {300, 96});
//   b.TextButton(home, b.ButtonFace(palette::kGreen), "HOME", 34, UiBuilder::Calls(controller, [](Game& g) {
//     g.OnHomeClicked();
//   }));
//   UiBuilder::Dialog quit = b.MakeDialog(root, "Quit Panel", {580, 460});  // hidden until shown
//
// Sizes are canvas units: the canvas is 720 units wide at its reference size (1280 high on a 9:16 screen).
// Later siblings draw over earlier ones, so a screen adds its layers from the bottom up.

#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/art/color.h"
#include "scenes/art/image.h"
#include "scenes/art/menu_art.h"
#include "scenes/art_cache.h"
#include "scenes/palette.h"

namespace scenes {

// How a label shows its text. Written with designated initializers, so a call names what it changes:
// {.size = 36, .color = palette::kGold, .anchor = engine::TextAnchor::kMiddleRight}.
struct TextStyle {
  int size = 32;
  engine::Color color = engine::Color::White();
  engine::TextAnchor anchor = engine::TextAnchor::kMiddleCenter;
  bool bold = true;
  // When above zero, a text too long for its rectangle shrinks down to this size instead of overflowing.
  int shrinkTo = 0;
};

class UiBuilder {
 public:
  explicit UiBuilder(engine::Device& device);

  engine::Device& device() { return device_; }
  ArtCache& art() { return art_; }

  // ---- Rectangles ----

  // A rectangle under `parent`, placed by one of the functions below.
  engine::GameObject& Node(std::string name, engine::GameObject& parent);
  static engine::RectTransform& Rect(engine::GameObject& object);
  // Over the whole of the parent.
  static engine::GameObject& Full(engine::GameObject& object);
  // Centred `at` from the parent's centre.
  static engine::GameObject& Centre(engine::GameObject& object, glm::vec2 at, glm::vec2 size);
  // Centred `at` from the parent's top centre (`at.y` is negative downwards).
  static engine::GameObject& FromTop(engine::GameObject& object, glm::vec2 at, glm::vec2 size);
  // With its top edge `top` units below the parent's top, centred `x` from the middle.
  static engine::GameObject& BelowTop(engine::GameObject& object, float x, float top, glm::vec2 size);
  // Centred `bottom` units above the parent's bottom and `x` from the middle.
  static engine::GameObject& FromBottom(engine::GameObject& object, float x, float bottom, glm::vec2 size);

  // ---- Pictures ----

  // The generated picture stored under `key` in the device's art cache, made from `make()` the first time.
  // Keys are shared by every screen: one key, one picture.
  engine::Sprite Picture(std::string_view key, const std::function<art::Image()>& make);
  // Nine-slice faces, stretched to any size with their corners kept.
  engine::Sprite Panel();
  engine::Sprite ButtonFace(art::Color base);
  engine::Sprite Field(art::Color fill, art::Color rim);
  // A white glyph, a round glossy button of `base` carrying one, and the coin.
  engine::Sprite Glyph(art::MenuGlyph glyph, int size = 128);
  engine::Sprite RoundFace(art::MenuGlyph glyph, art::Color base, int size = 128);
  engine::Sprite Coin(int size = 96);
  // A player's picture (`index` below art::AvatarCount()), the gold ring laid under it, the level star.
  engine::Sprite Avatar(int index);
  engine::Sprite AvatarFrame();
  engine::Sprite LevelStar();

  // ---- Components ----

  // Shows `sprite` over the object, sliced when the sprite has borders.
  engine::Image& AddImage(engine::GameObject& object, const engine::Sprite& sprite,
                          engine::Color tint = engine::Color::White());
  // A picture that only decorates: touches pass through it to the control below.
  engine::Image& Decoration(engine::GameObject& parent, std::string name, const engine::Sprite& sprite,
                            glm::vec2 at, glm::vec2 size);
  // A plain colour over the whole parent that takes the touches meant for what lies below.
  engine::GameObject& Shade(engine::GameObject& parent, std::string name,
                            engine::Color tint = palette::kShade);
  // A text on `object`. Labels never take touches: a touch on a button's label reaches the button.
  engine::Text& Label(engine::GameObject& object, std::string text, const TextStyle& style = {});
  // A text on a new child `name` over the whole of `parent`.
  engine::Text& FillLabel(engine::GameObject& parent, std::string name, std::string text,
                          const TextStyle& style = {});
  // A text on a new child `name` of `size`, centred `at` from the parent's centre.
  engine::Text& TextAt(engine::GameObject& parent, std::string name, std::string text, glm::vec2 at,
                       glm::vec2 size, const TextStyle& style = {});

  // ---- Controls ----

  // What a control calls: `action(target)` while `target` lives, nothing once it is destroyed (a button
  // pressed during the frame its screen goes away).
  template <class T, class F>
  static std::function<void()> Calls(T& target, F action) {
    return [ref = engine::Ref<T>(&target), action = std::move(action)] {
      if (T* live = ref.get()) action(*live);
    };
  }

  // A button on the placed `object` whose face is `face`, with its text centred on the face above the
  // button's lip and, when given, an icon on its left.
  engine::Button& TextButton(engine::GameObject& object, const engine::Sprite& face, std::string text,
                             int size, std::function<void()> onClick,
                             std::optional<engine::Sprite> icon = std::nullopt);
  // A round picture button with a caption under it (none when `caption` is empty).
  engine::Button& RoundButton(engine::GameObject& object, const engine::Sprite& face, std::string caption,
                              int captionSize, std::function<void()> onClick);

  // ---- Animations ----

  // Shows `target` (a path below the animated object) with a small pop when `trigger` fires, and hides it
  // again `seconds` later: banners and short messages.
  static std::shared_ptr<engine::AnimatorController> PopController(const std::string& trigger,
                                                                   const std::string& target, float seconds);

  // ---- Dialogs ----

  // A full-screen shade named `name` under `root` with a panel card of `cardSize` in its middle. Hidden:
  // the screen's controller shows it.
  struct Dialog {
    engine::GameObject& panel;
    engine::GameObject& card;
  };
  Dialog MakeDialog(engine::GameObject& root, std::string name, glm::vec2 cardSize);
  // A ribbon of `colour` across the top of a dialog's card, carrying its title.
  void Ribbon(engine::GameObject& card, std::string title, art::Color colour);
  // The round red close control "Close" in the card's top right corner.
  engine::Button& CloseButton(engine::GameObject& card, std::function<void()> onClick);
  // A line of body text on a card, `top` units below the card's top.
  engine::Text& Body(engine::GameObject& card, std::string name, std::string text, float top, float height,
                     int size = 32);
  // A button along the bottom of a card, `x` from its middle.
  engine::Button& DialogButton(engine::GameObject& card, std::string name, std::string text,
                               art::Color colour, float x, float width, std::function<void()> onClick);

 private:
  engine::Sprite Sliced(std::string_view key, const std::function<art::Image()>& make);

  engine::Device& device_;
  ArtCache& art_;
};

}  // namespace scenes
