/*
 * Builds dialogs from plain objects with rectangles, fills and labels. CreateCard makes the
 * canvas, shade, card and title band and returns the card, under which callers then add their
 * parts, such as buttons through BottomControl. Drawing and touch order follow the order in which
 * siblings are created.
 */
#include "platform/ui/modal_card.h"

#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace engine::modal {

GameObject& Node(Device& device, std::string name, GameObject& parent) {
  GameObject& node = device.CreateGameObject(std::move(name), &parent.transform());
  node.AddComponent<RectTransform>();
  return node;
}

RectTransform& RectOf(GameObject& node) {
  // The node must already have a RectTransform, as those made by Node do; the result is
  // dereferenced unchecked.
  return *node.GetComponent<RectTransform>();
}

void Fill(GameObject& node, Color color, bool takesTouches) {
  auto& image = node.AddComponent<Image>();
  image.color = color;
  image.raycastTarget = takesTouches;
}

Text& Label(Device& device, GameObject& parent, std::string name, std::string text, int size,
            TextAnchor anchor, Color color, FontStyle style) {
  GameObject& node = Node(device, std::move(name), parent);
  RectOf(node).Stretch();
  auto& label = node.AddComponent<Text>(std::move(text), size, anchor);
  label.color = color;
  label.fontStyle = style;
  // Touches pass through the text to the fill behind it, such as a button's.
  label.raycastTarget = false;
  return label;
}

GameObject& CreateCard(Device& device, std::string name, glm::vec2 size, std::string title) {
  GameObject& root = device.CreateGameObject(std::move(name));
  device.DontDestroyOnLoad(root);
  root.AddComponent<Canvas>().sortingOrder = kSortingOrder;
  // Created before the card, so it draws beneath it and is hit only outside it.
  GameObject& shade = Node(device, "Shade", root);
  RectOf(shade).Stretch();
  Fill(shade, kShade, true);

  GameObject& card = Node(device, "Card", root);
  RectOf(card).Place({0.5f, 0.5f}, {0, 40}, size);
  Fill(card, kPaper, true);
  GameObject& band = Node(device, "Band", card);
  // Anchored to both top corners with no extra width, the band spans the card and hangs 110 units
  // down from its top edge.
  RectOf(band).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 110});
  Fill(band, kBrand, false);
  Label(device, band, "Title", std::move(title), 36, TextAnchor::kMiddleCenter, Color::White(),
        FontStyle::kBold);
  return card;
}

Button& BottomControl(Device& device, GameObject& card, std::string name, std::string caption, Color fill,
                      Color ink, float x, float width) {
  GameObject& node = Node(device, std::move(name), card);
  // Anchor and pivot are both at the bottom centre, so the control covers heights 56 to 152 above
  // the card's lower edge.
  RectOf(node).Place({0.5f, 0}, {x, 56}, {width, 96});
  Fill(node, fill, true);
  Label(device, node, "Label", std::move(caption), 34, TextAnchor::kMiddleCenter, ink, FontStyle::kBold);
  return node.AddComponent<Button>();
}

}  // namespace engine::modal
