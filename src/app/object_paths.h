#pragma once
// Paths that name one object each, for the automation driver. Rows of a list are copies of one template
// and share its name, so "List/Content/Row(Clone)" names only the first of them; a segment may carry the
// ordinal of its object among its same-named siblings, "Row(Clone)#2" for the second (counted from 1, in
// the order the siblings stand; "#1" and no ordinal both name the first). A path without ordinals means
// what the engine's Find means, so every path a script used before still names the same object.

#include <string>
#include <string_view>

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace app {

// The object at `path` (shown or hidden), or nullptr.
engine::GameObject* FindByPath(const engine::Device& device, std::string_view path);

// A path that FindByPath resolves to `object` alone: its engine path when that already names it, with
// ordinals on the segments of later same-named siblings, and a leading "/" for a top-level object whose
// bare name an object elsewhere shares.
std::string UniquePath(const engine::Device& device, engine::GameObject& object);

}  // namespace app
