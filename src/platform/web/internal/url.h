#pragma once
// Splits a web address into the origin a client connects to and the target it asks for.

#include <optional>
#include <string>
#include <string_view>

namespace engine::web::internal {

struct Url {
  std::string origin;  // "http://host:port"
  std::string target;  // "/path?query", at least "/"
};

inline std::optional<Url> ParseUrl(std::string_view text) {
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (text.substr(0, scheme.size()) != scheme) continue;
    const std::size_t slash = text.find('/', scheme.size());
    Url url;
    url.origin = std::string(text.substr(0, slash));
    url.target = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));
    if (url.origin.size() == scheme.size()) return std::nullopt;  // no host
    // Control characters and spaces would split the request line; a real address never holds them.
    for (const char c : text) {
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return std::nullopt;
    }
    return url;
  }
  return std::nullopt;
}

}  // namespace engine::web::internal
