#pragma once
// What the automation driver asks of the interface: the text an object shows, where a click on it lands,
// typing into a field. app::SetUpGame wires them into the driver's hooks (app::DriverHooks).

#include <optional>
#include <string>
#include <utility>

namespace engine {

class GameObject;

// The text the object shows: its Text (markup removed), else its input field's text, else the first text
// among its shown children (a button's label). Nothing when it shows none.
std::optional<std::string> ShownText(GameObject& object);
// The text the object itself shows: its Text (markup removed), else its input field's text.
std::optional<std::string> OwnText(GameObject& object);

// Where a click on an object lands, or why it cannot. Reads as true when the object can be clicked:
//
//   if (const engine::ClickPoint click = engine::ClickTarget(object)) Tap(click.x, click.y);
//   else Fail(click.refusal);
struct ClickPoint {
  bool ok = false;
  float x = 0;          // pixels from the left edge
  float y = 0;          // pixels from the top edge (screenshot coordinates)
  std::string refusal;  // why the object cannot be clicked; empty when ok

  static ClickPoint At(float x, float y) { return {true, x, y, {}}; }
  static ClickPoint Refused(std::string why) { return {false, 0, 0, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

// Where to click the object: the centre of its screen rectangle for an interface control, or its
// projection through the main camera for a drawn 3D object. Refused when the object is hidden, is not a
// control, is not interactable, is covered by another control at that point, or lies off the screen.
ClickPoint ClickTarget(GameObject& object);

// Types `text` into the input field on the object as a user would (focus, the text, end of editing); an
// error text when there is no shown, interactable input field.
std::optional<std::string> TypeText(GameObject& object, const std::string& text);

}  // namespace engine
