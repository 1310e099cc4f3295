#pragma once
// Remote calls: the argument kinds they carry, their targets, and the typed adaptors NetworkView uses
// to register handlers and to send arguments.

#include <cstddef>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/multiplayer/player.h"

namespace engine::net {

// The only kinds that travel: integer (32-bit), boolean, text, 3D vector, rotation.
using RpcArg = std::variant<std::int32_t, bool, std::string, glm::vec3, glm::quat>;

enum class RpcTarget {
  kAll,     // every device in the room; the sender runs the handler at once, inside the sending call
  kOthers,  // every other device
};

// What a handler may ask for as its last parameter (`const RpcInfo&`).
struct RpcInfo {
  Player sender;  // stamped by the service: a device cannot make a call look like someone else's
  std::int64_t serverTimeMs = 0;  // when the service relayed it (when it ran, for a local call)
};

// "integer", "boolean", "text", "vector3", "rotation".
std::string_view KindName(std::size_t kindIndex);
std::string DescribeArgs(const std::vector<RpcArg>& args);

namespace detail {

template <class T>
struct RpcKind {
  static constexpr bool kSupported = false;
};
template <>
struct RpcKind<std::int32_t> {
  static constexpr bool kSupported = true;
};
template <>
struct RpcKind<bool> {
  static constexpr bool kSupported = true;
};
template <>
struct RpcKind<std::string> {
  static constexpr bool kSupported = true;
};
template <>
struct RpcKind<glm::vec3> {
  static constexpr bool kSupported = true;
};
template <>
struct RpcKind<glm::quat> {
  static constexpr bool kSupported = true;
};

template <class T, class Variant>
struct IndexIn;
template <class T, class... Alternatives>
struct IndexIn<T, std::variant<Alternatives...>> {
  static constexpr std::size_t value = [] {
    constexpr bool matches[] = {std::is_same_v<T, Alternatives>...};
    for (std::size_t i = 0; i < sizeof...(Alternatives); ++i) {
      if (matches[i]) return i;
    }
    return sizeof...(Alternatives);
  }();
};
template <class T>
inline constexpr std::size_t kKindIndex = IndexIn<T, RpcArg>::value;

// Arguments of a sent call. Only the five kinds convert; anything else (float, int64, unsigned, char)
// is refused at compile time instead of being silently turned into one of them.
inline RpcArg ToRpcArg(std::int32_t value) {
  return RpcArg(std::in_place_type<std::int32_t>, value);
}
inline RpcArg ToRpcArg(bool value) {
  return RpcArg(std::in_place_type<bool>, value);
}
inline RpcArg ToRpcArg(std::string value) {
  return RpcArg(std::in_place_type<std::string>, std::move(value));
}
inline RpcArg ToRpcArg(const char* value) {
  return RpcArg(std::in_place_type<std::string>, value);
}
inline RpcArg ToRpcArg(std::string_view value) {
  return RpcArg(std::in_place_type<std::string>, value);
}
inline RpcArg ToRpcArg(const glm::vec3& value) {
  return RpcArg(std::in_place_type<glm::vec3>, value);
}
inline RpcArg ToRpcArg(const glm::quat& value) {
  return RpcArg(std::in_place_type<glm::quat>, value);
}
template <class T>
RpcArg ToRpcArg(const T&) = delete;

template <class... P>
struct LastIsInfo : std::false_type {};
template <class First, class... Rest>
struct LastIsInfo<First, Rest...>
    : std::bool_constant<std::is_same_v<
          std::remove_cvref_t<std::tuple_element_t<sizeof...(Rest), std::tuple<First, Rest...>>>, RpcInfo>> {
};

template <class P>
constexpr void CheckParameter() {
  using T = std::remove_cvref_t<P>;
  static_assert(RpcKind<T>::kSupported,
                "remote-call parameters are int, bool, std::string, glm::vec3 or glm::quat");
  static_assert(!std::is_lvalue_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>,
                "take remote-call parameters by value or by const reference");
}

template <class Params, std::size_t... I>
std::vector<std::size_t> Kinds(std::index_sequence<I...>) {
  (CheckParameter<std::tuple_element_t<I, Params>>(), ...);
  return {kKindIndex<std::remove_cvref_t<std::tuple_element_t<I, Params>>>...};
}

// Runs the handler with arguments already checked against its kinds.
template <class Params, bool kWithInfo, class C, class Method, std::size_t... I>
void Call(C& self, Method method, const std::vector<RpcArg>& args, const RpcInfo& info,
          std::index_sequence<I...>) {
  if constexpr (kWithInfo) {
    (self.*method)(std::get<std::remove_cvref_t<std::tuple_element_t<I, Params>>>(args[I])..., info);
  } else {
    (void)info;
    (self.*method)(std::get<std::remove_cvref_t<std::tuple_element_t<I, Params>>>(args[I])...);
  }
}

}  // namespace detail
}  // namespace engine::net
