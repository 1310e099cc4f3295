#pragma once
// What the automation driver asks of the interface, in the shapes of its hooks (app::DriverHooks):
//
//   hooks.text = engine::ShownText;
//   hooks.clickTarget = engine::ClickTarget;
//   hooks.type = engine::TypeText;

#include <optional>
#include <string>

namespace engine {

class GameObject;

// The text the object shows: its Text (markup removed), else its input field's text, else the first text
// among its shown children (a button's label). Nothing when it shows none.
std::optional<std::string> ShownText(GameObject& object);

// Where to click the object: the centre of its screen rectangle in pixels with the origin at the top-left
// (screenshot coordinates) for an interface control, or its projection through the main camera for a
// drawn 3D object. Returns an error text (and leaves x, y alone) when the object is hidden, is not a
// control, is not interactable, is covered by another control at that point, or lies off the screen.
std::optional<std::string> ClickTarget(GameObject& object, float& x, float& y);

// Types `text` into the input field on the object as a user would (focus, the text, end of editing); an
// error text when there is no shown, interactable input field.
std::optional<std::string> TypeText(GameObject& object, const std::string& text);

}  // namespace engine
