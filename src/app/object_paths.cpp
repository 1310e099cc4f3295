/*
 * Turns slash-separated paths into live game objects and back, with "Name#N" picking the Nth
 * sibling of that name. FindByPath walks down from the root objects when some segment has an
 * ordinal, and otherwise, or when the walk finds nothing, passes the whole path to the device's
 * own search. UniquePath builds a path from the object upward and tests it with FindByPath. Both
 * directions must count siblings alike: from 1, in list order, live ones only.
 */
#include "app/object_paths.h"

#include <charconv>
#include <optional>
#include <vector>

#include "platform/engine.h"

namespace app {
namespace {

// The name is a view into the caller's path text, so a segment must not outlive it.
struct Segment {
  std::string_view name;
  std::size_t ordinal = 1;
};

// "Name#N" with N a whole number from 1; anything else is a plain name (object names may hold '#').
Segment ParseSegment(std::string_view text, bool& hadOrdinal) {
  // The last '#' splits, so "a#b#2" is the second "a#b".
  const std::size_t hash = text.rfind('#');
  if (hash == std::string_view::npos || hash == 0 || hash + 1 == text.size()) return {text};
  const std::string_view digits = text.substr(hash + 1);
  // Refuses "#0" and "#02"; Nth counts from 1 and would never match 0.
  if (digits.front() == '0') return {text};
  std::size_t ordinal = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ordinal);
  // Trailing letters, as in "A#2x", and numbers too big for size_t leave the text a plain name.
  if (error != std::errc() || end != digits.data() + digits.size()) return {text};
  hadOrdinal = true;
  return {text.substr(0, hash), ordinal};
}

template <class Range, class NameOf>
engine::GameObject* Nth(const Range& candidates, const Segment& segment, NameOf gameObjectOf) {
  std::size_t seen = 0;
  for (const auto& candidate : candidates) {
    engine::GameObject& object = gameObjectOf(candidate);
    if (!object.IsAlive() || object.name != segment.name) continue;
    if (++seen == segment.ordinal) return &object;
  }
  return nullptr;
}

// The walk down the segments, each at its ordinal (no ordinal: the first of its name).
engine::GameObject* Walk(const engine::Device& device, const std::vector<Segment>& segments) {
  engine::GameObject* at = Nth(device.RootObjects(), segments.front(),
                               [](engine::GameObject* o) -> engine::GameObject& { return *o; });
  for (std::size_t i = 1; at && i < segments.size(); ++i) {
    at = Nth(at->transform().children(), segments[i],
             [](engine::Transform* t) -> engine::GameObject& { return t->gameObject(); });
  }
  return at;
}

std::size_t OrdinalAmongSiblings(const engine::Device& device, engine::GameObject& object) {
  std::size_t ordinal = 0;
  const auto count = [&](engine::GameObject& sibling) {
    if (sibling.IsAlive() && sibling.name == object.name) ++ordinal;
    // Stops after the object itself is counted, so the third live "Coin" gets 3.
    return &sibling == &object;
  };
  if (engine::Transform* parent = object.transform().parent()) {
    for (engine::Transform* child : parent->children()) {
      if (count(child->gameObject())) break;
    }
  } else {
    for (engine::GameObject* root : device.RootObjects()) {
      if (count(*root)) break;
    }
  }
  return ordinal;
}

}  // namespace

engine::GameObject* FindByPath(const engine::Device& device, std::string_view path) {
  if (path.empty()) return nullptr;
  std::string_view rest = path.front() == '/' ? path.substr(1) : path;
  std::vector<Segment> segments;
  bool hadOrdinal = false;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    segments.push_back(ParseSegment(rest.substr(0, slash), hadOrdinal));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  // A name that really ends in "#2" can fail the walk and still be found below by its full text.
  if (hadOrdinal && !segments.empty()) {
    if (engine::GameObject* found = Walk(device, segments)) return found;
  }
  return device.FindIncludingInactive(path);
}

std::string UniquePath(const engine::Device& device, engine::GameObject& object) {
  std::vector<std::string> parts;
  for (engine::Transform* t = &object.transform(); t; t = t->parent()) {
    engine::GameObject& o = t->gameObject();
    const std::size_t ordinal = OrdinalAmongSiblings(device, o);
    // Ordinal 1 is left out because a segment without one already means the first.
    parts.push_back(ordinal > 1 ? o.name + "#" + std::to_string(ordinal) : o.name);
  }
  std::string path;
  // Parts were gathered from the object up to its root, so they are joined in reverse.
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (!path.empty()) path += '/';
    path += *part;
  }
  // A bare name is looked for everywhere, so the first of its name need not be this one.
  if (FindByPath(device, path) != &object) path = "/" + path;
  return path;
}

}  // namespace app
