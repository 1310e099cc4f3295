/*
 * Puts argument kinds into words for log messages. The case labels are computed from RpcArg
 * itself, so reordering its alternatives keeps the names right.
 */
#include "platform/multiplayer/rpc.h"

namespace engine::net {

std::string_view KindName(std::size_t kindIndex) {
  switch (kindIndex) {
    case detail::kKindIndex<std::int32_t>:
      return "integer";
    case detail::kKindIndex<bool>:
      return "boolean";
    case detail::kKindIndex<std::string>:
      return "text";
    case detail::kKindIndex<glm::vec3>:
      return "vector3";
    case detail::kKindIndex<glm::quat>:
      return "rotation";
    default:
      return "unknown";
  }
}

// An integer and a text give "(integer, text)"; no arguments give "()".
std::string DescribeArgs(const std::vector<RpcArg>& args) {
  std::string out = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += KindName(args[i].index());
  }
  return out + ")";
}

}  // namespace engine::net
