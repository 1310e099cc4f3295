// Typed values carried by remote-call arguments, creation data and custom properties.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace rooms::protocol {

// 32-bit floats because that is what the game's physics and transforms hold; the wire keeps them exact.
struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// A rotation as a quaternion (x, y, z, w); the identity by default.
struct Quat {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
  friend bool operator==(const Quat&, const Quat&) = default;
};

using IntArray = std::vector<std::int32_t>;

// std::monostate is "nil": as a property value it removes the key; as an argument it is an explicit null.
// Integers travel as 64-bit so a property can hold a server time in milliseconds; the client narrows
// remote-call integers to 32 bits. Floats are rejected by the decoder unless finite.
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, Vec3, Quat, IntArray>;

// Ordered so that encoding is deterministic and two equal maps encode to the same bytes.
using PropertyMap = std::map<std::string, Value, std::less<>>;

}  // namespace rooms::protocol
