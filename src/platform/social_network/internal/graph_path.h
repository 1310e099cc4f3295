#pragma once
// Graph paths come partly from outside (user ids read from a listing), so a path is held to the form of
// the graph before it becomes part of an address: segments of letters, digits, '_', '-' and '.' (never
// "." or ".."), and a query without spaces, control characters or a fragment.

#include <optional>
#include <string>
#include <string_view>

namespace engine::social::internal {

// The path and query without a leading '/' ("me?fields=first_name"), or none when `query` is not a
// graph path.
std::optional<std::string> NormalizeGraphPath(std::string_view query);

}  // namespace engine::social::internal
