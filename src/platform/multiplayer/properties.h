#pragma once
// Custom properties: the values a room and each of its players carry, as the room service keeps them.

#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::net {

// std::monostate is "nil": in a change it removes the key. Integers are 64-bit so that a property can
// hold a server time in milliseconds.
using PropertyValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, glm::vec3,
                                   glm::quat, std::vector<std::int32_t>>;
using Properties = std::map<std::string, PropertyValue, std::less<>>;

// Typed reads: the fallback when the key is absent or holds another kind of value.
std::int64_t GetInt(const Properties& properties, std::string_view key, std::int64_t fallback = 0);
std::string GetText(const Properties& properties, std::string_view key, std::string_view fallback = "");
bool GetBool(const Properties& properties, std::string_view key, bool fallback = false);

// Applies a change: nil removes the key, anything else sets it.
void ApplyChange(Properties& target, const Properties& change);

}  // namespace engine::net
