/*
 * Checks a graph path and its query character by character and returns them unchanged except for
 * one leading slash, or nothing at the first violation.
 */
#include "platform/social_network/internal/graph_path.h"

namespace engine::social::internal {

namespace {

bool IsSegmentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

bool IsQueryChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > ' ' && u < 0x7f && c != '#';
}

}  // namespace

std::optional<std::string> NormalizeGraphPath(std::string_view query) {
  // Only one slash goes: "//me" keeps an empty first segment and is refused.
  if (!query.empty() && query.front() == '/') query.remove_prefix(1);
  const std::size_t mark = query.find('?');
  const std::string_view path = query.substr(0, mark);
  if (path.empty() || path.size() > 256) return std::nullopt;
  std::size_t start = 0;
  // The bound includes path.size(), so a trailing slash is refused: in "me/" start reaches 3, the
  // size, and the segment there is empty.
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, slash - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    for (const char c : segment) {
      if (!IsSegmentChar(c)) return std::nullopt;
    }
    start = slash + 1;
  }
  if (mark != std::string_view::npos) {
    const std::string_view rest = query.substr(mark + 1);
    if (rest.size() > 1024) return std::nullopt;
    for (const char c : rest) {
      if (!IsQueryChar(c)) return std::nullopt;
    }
  }
  return std::string(query);
}

}  // namespace engine::social::internal
