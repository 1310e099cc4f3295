/*
 * Builds screen objects in layers: a node with a rectangle, then a placement, then an image or
 * text, then buttons and dialog parts assembled from those. Generated pictures pass through
 * Picture, which asks the device's art cache by key and wraps the texture in a sprite; the
 * nine-slice faces also get a border, and AddImage reads that border to choose sliced drawing.
 * Order matters for the controls: an object is placed first, because TextButton, RoundButton,
 * Ribbon and Body derive sizes from the rectangle's sizeDelta. The builder itself holds just
 * references to the device and its cache, so both must outlive it.
 */
#include "scenes/ui_builder.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <utility>

#include "scenes/art/avatar_art.h"
#include "scenes/art/icon_art.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Sprite;
using engine::TextAnchor;

// Faces are drawn at this size and sliced: one canvas unit per pixel, so a corner keeps its shape at
// every size a screen asks for.
constexpr int kFaceSize = 128;

// "rrggbb", for the keys of pictures drawn from a colour.
std::string Key(art::Color c) {
  // Six hex digits and the terminating zero fill the seven bytes exactly: red 255, green 128, blue
  // 0 gives "ff8000".
  char text[7];
  std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

}  // namespace

UiBuilder::UiBuilder(engine::Device& device) : device_(device), art_(ArtCache::Of(device)) {}

// ---- Rectangles ----

GameObject& UiBuilder::Node(std::string name, GameObject& parent) {
  GameObject& object = device_.CreateGameObject(std::move(name), &parent.transform());
  // Rect depends on this component, so an object made without Node cannot go through the placement
  // functions.
  object.AddComponent<RectTransform>();
  return object;
}

RectTransform& UiBuilder::Rect(GameObject& object) {
  RectTransform* rect = object.GetComponent<RectTransform>();
  assert(rect && "a screen object is made by Node");
  return *rect;
}

GameObject& UiBuilder::Full(GameObject& object) {
  Rect(object).Stretch();
  return object;
}

GameObject& UiBuilder::Centre(GameObject& object, glm::vec2 at, glm::vec2 size) {
  Rect(object).Place({0.5f, 0.5f}, at, size);
  return object;
}

GameObject& UiBuilder::FromTop(GameObject& object, glm::vec2 at, glm::vec2 size) {
  // Both anchors sit on the parent's top centre and the pivot is the object's own middle, so `at`
  // measures to the middle and `size` is the real size.
  Rect(object).Set({0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 0.5f}, at, size);
  return object;
}

GameObject& UiBuilder::BelowTop(GameObject& object, float x, float top, glm::vec2 size) {
  // The pivot is the object's top edge and y grows upwards, hence the sign change: a `top` of 26
  // becomes -26, and a height of 84 then covers 26 to 110 units below the parent's top.
  Rect(object).Set({0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, 1.0f}, {x, -top}, size);
  return object;
}

GameObject& UiBuilder::FromBottom(GameObject& object, float x, float bottom, glm::vec2 size) {
  // `bottom` reaches the object's middle, not its lower edge: 100 with a height of 80 covers 60 to
  // 140 units above the parent's bottom.
  Rect(object).Set({0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {x, bottom}, size);
  return object;
}

// ---- Pictures ----

Sprite UiBuilder::Picture(std::string_view key, const std::function<art::Image()>& make) {
  // The cache looks at the key alone, so whatever changes the drawing must be part of the key;
  // otherwise a second variant would come back as the first one drawn.
  return Sprite::Create(art_.Texture(key, make));
}

Sprite UiBuilder::Sliced(std::string_view key, const std::function<art::Image()>& make) {
  Sprite sprite = Picture(key, make);
  // The border belongs to this sprite and not to the cached texture, so it is set again on each
  // call, with the same width on all four sides.
  sprite.border = glm::vec4(static_cast<float>(art::SliceBorder(kFaceSize)));
  return sprite;
}

Sprite UiBuilder::Panel() {
  return Sliced("face.panel",
                [] { return art::PanelFace(kFaceSize, palette::kPanelFill, palette::kPanelRim); });
}

Sprite UiBuilder::ButtonFace(art::Color base) {
  return Sliced("face.button." + Key(base), [base] { return art::ButtonFace(kFaceSize, base); });
}

Sprite UiBuilder::Field(art::Color fill, art::Color rim) {
  // Both colours go into the key, since two fields may share a fill and differ in the rim.
  return Sliced("face.field." + Key(fill) + "." + Key(rim),
                [fill, rim] { return art::FieldFace(kFaceSize, fill, rim); });
}

Sprite UiBuilder::Glyph(art::MenuGlyph glyph, int size) {
  return Picture("glyph." + std::to_string(static_cast<int>(glyph)) + "." + std::to_string(size),
                 [glyph, size] { return art::Glyph(glyph, size); });
}

Sprite UiBuilder::RoundFace(art::MenuGlyph glyph, art::Color base, int size) {
  return Picture(
      "round." + std::to_string(static_cast<int>(glyph)) + "." + Key(base) + "." + std::to_string(size),
      [glyph, base, size] { return art::IconButton(glyph, size, base); });
}

Sprite UiBuilder::Coin(int size) {
  return Picture("coin." + std::to_string(size), [size] { return art::CoinIcon(size); });
}

Sprite UiBuilder::Avatar(int index) {
  // The drawing size is fixed at 128, so the index alone identifies the picture in the key.
  assert(index >= 0 && index < art::AvatarCount());
  return Picture("avatar." + std::to_string(index), [index] { return art::Avatar(index, 128); });
}

Sprite UiBuilder::AvatarFrame() {
  return Picture("avatar.frame", [] { return art::AvatarFrame(128); });
}

Sprite UiBuilder::LevelStar() {
  return Picture("level.star", [] { return art::LevelStar(96); });
}

// ---- Components ----

engine::Image& UiBuilder::AddImage(GameObject& object, const Sprite& sprite, Color tint) {
  auto& image = object.AddComponent<engine::Image>(sprite, tint);
  if (sprite.border != glm::vec4(0.0f)) image.type = engine::Image::Type::kSliced;
  return image;
}

engine::Image& UiBuilder::Decoration(GameObject& parent, std::string name, const Sprite& sprite, glm::vec2 at,
                                     glm::vec2 size) {
  GameObject& object = Centre(Node(std::move(name), parent), at, size);
  auto& image = AddImage(object, sprite);
  image.raycastTarget = false;
  image.preserveAspect = true;
  return image;
}

GameObject& UiBuilder::Shade(GameObject& parent, std::string name, Color tint) {
  GameObject& shade = Full(Node(std::move(name), parent));
  AddImage(shade, Sprite(), tint);
  return shade;
}

engine::Text& UiBuilder::Label(GameObject& object, std::string text, const TextStyle& style) {
  auto& label = object.AddComponent<engine::Text>(std::move(text), style.size, style.anchor);
  label.color = style.color;
  label.fontStyle = style.bold ? engine::FontStyle::kBold : engine::FontStyle::kNormal;
  label.raycastTarget = false;
  // With a size of 38 and shrinkTo of 26, as in Ribbon, best fit picks a size from 26 to 38. At
  // zero the text keeps its given size.
  if (style.shrinkTo > 0) {
    label.resizeTextForBestFit = true;
    label.resizeTextMinSize = style.shrinkTo;
    label.resizeTextMaxSize = style.size;
  }
  return label;
}

engine::Text& UiBuilder::FillLabel(GameObject& parent, std::string name, std::string text,
                                   const TextStyle& style) {
  return Label(Full(Node(std::move(name), parent)), std::move(text), style);
}

engine::Text& UiBuilder::TextAt(GameObject& parent, std::string name, std::string text, glm::vec2 at,
                                glm::vec2 size, const TextStyle& style) {
  return Label(Centre(Node(std::move(name), parent), at, size), std::move(text), style);
}

// ---- Controls ----

engine::Button& UiBuilder::TextButton(GameObject& object, const Sprite& face, std::string text, int size,
                                      std::function<void()> onClick, std::optional<Sprite> icon) {
  AddImage(object, face);
  auto& button = object.AddComponent<engine::Button>();
  button.onClick.AddListener(std::move(onClick));
  GameObject& label = Node("Label", object);
  // The faces carry a darker lip along their bottom edge: the text sits on the face above it.
  const float height = Rect(object).sizeDelta().y;
  if (icon) {
    // For a height of 100 the label keeps 80 units free on the left for the icon, 20 on the right
    // and 6 at the bottom for the lip.
    Rect(label).Stretch(height * 0.8f, 0, height * 0.2f, height * 0.06f);
    engine::Image& picture = Decoration(object, "Icon", *icon, {0, 0}, {height * 0.62f, height * 0.62f});
    // Replaces the centred placement made by Decoration with one measured from the button's left
    // edge. At a height of 100 the icon is 62 wide with its middle 58 from the left and 3 above
    // centre, the same lift the label gets from its bottom margin of 6.
    Rect(picture.gameObject())
        .Set({0.0f, 0.5f}, {0.0f, 0.5f}, {0.5f, 0.5f}, {height * 0.58f, height * 0.03f},
             {height * 0.62f, height * 0.62f});
  } else {
    Rect(label).Stretch(16, 0, 16, height * 0.06f);
  }
  Label(label, std::move(text), {.size = size});
  return button;
}

engine::Button& UiBuilder::RoundButton(GameObject& object, const Sprite& face, std::string caption,
                                       int captionSize, std::function<void()> onClick) {
  AddImage(object, face).preserveAspect = true;
  auto& button = object.AddComponent<engine::Button>();
  button.onClick.AddListener(std::move(onClick));
  if (!caption.empty()) {
    const glm::vec2 size = Rect(object).sizeDelta();
    GameObject& label = Node("Label", object);
    // The caption hangs from the button's bottom edge with a gap of 6, and may reach 40 units past
    // the button on either side.
    Rect(label).Set({0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {0, -6},
                    {size.x + 80, static_cast<float>(captionSize) * 1.5f});
    Label(label, std::move(caption), {.size = captionSize});
  }
  return button;
}

// ---- Dialogs ----

UiBuilder::Dialog UiBuilder::MakeDialog(GameObject& root, std::string name, glm::vec2 cardSize) {
  GameObject& panel = Shade(root, std::move(name));
  GameObject& card = Centre(Node("Card", panel), {0, 0}, cardSize);
  AddImage(card, Panel());
  // Hiding the panel hides the card with it; callers still add their contents to the returned card
  // while it is inactive.
  panel.SetActive(false);
  return {panel, card};
}

void UiBuilder::Ribbon(GameObject& card, std::string title, art::Color colour) {
  // Leaves at least 75 units free on either side, clear of the close button: a card 580 wide gets
  // a ribbon of 430, and from 630 upwards it stays at 480.
  const float width = std::min(Rect(card).sizeDelta().x - 150, 480.0f);
  GameObject& header = BelowTop(Node("Header", card), 0, 26, {width, 84});
  AddImage(header, ButtonFace(colour)).raycastTarget = false;
  GameObject& text = Node("Title", header);
  Rect(text).Stretch(12, 6, 12, 4);
  Label(text, std::move(title), {.size = 38, .shrinkTo = 26});
}

engine::Button& UiBuilder::CloseButton(GameObject& card, std::function<void()> onClick) {
  GameObject& object = Node("Close", card);
  // The middle lies 46 units in from both edges and half the size is 38, which leaves a gap of 8
  // to the card's corner edges.
  Rect(object).Set({1, 1}, {1, 1}, {0.5f, 0.5f}, {-46, -46}, {76, 76});
  return RoundButton(object, RoundFace(art::MenuGlyph::kClose, palette::kRed), "", 0, std::move(onClick));
}

engine::Text& UiBuilder::Body(GameObject& card, std::string name, std::string text, float top, float height,
                              int size) {
  // Keeps a margin of 40 on each side. On a card with a ribbon, text needs a `top` of at least 110
  // to start below it.
  const float width = Rect(card).sizeDelta().x - 80;
  GameObject& object = BelowTop(Node(std::move(name), card), 0, top, {width, height});
  auto& body = Label(object, std::move(text), {.size = size, .color = palette::kBody, .bold = false});
  body.lineSpacing = 1.1f;
  return body;
}

engine::Button& UiBuilder::DialogButton(GameObject& card, std::string name, std::string text,
                                        art::Color colour, float x, float width,
                                        std::function<void()> onClick) {
  GameObject& object = Node(std::move(name), card);
  // The pivot is the bottom edge, so the button covers 40 to 144 units above the card's bottom.
  // The height must be set before TextButton, which scales its margins from it.
  Rect(object).Set({0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {x, 40}, {width, 104});
  return TextButton(object, ButtonFace(colour), std::move(text), 36, std::move(onClick));
}

std::shared_ptr<engine::AnimatorController> UiBuilder::PopController(const std::string& trigger,
                                                                     const std::string& target,
                                                                     float seconds) {
  auto pop = std::make_shared<engine::AnimationClip>();
  pop->name = "Pop";
  pop->tweens.push_back(engine::Tween::Active(target, true));
  pop->tweens.push_back(
      engine::Tween::Scale(target, glm::vec3(0.4f), glm::vec3(1.0f), 0.3f, 0.0f, engine::Ease::kOutBack));
  pop->tweens.push_back(engine::Tween::Active(target, false, seconds));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddTrigger(trigger);
  controller->AddState("Idle");
  controller->AddState("Pop", pop);
  controller->AddTransition(std::string(engine::AnimatorController::kAnyState), "Pop", {{trigger}});
  // No condition is needed here: the exit time lets the clip play out first, so the step that
  // hides the target is reached before Idle, which has no clip of its own.
  controller->AddTransition("Pop", "Idle", {}, /*hasExitTime=*/true);
  return controller;
}

}  // namespace scenes
