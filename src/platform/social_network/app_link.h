#pragma once
// The address that opened the game, as the network's links form it: "brevanta://open?<query>", for
// example "brevanta://open?request_ids=123&ref=notif" from the page of pending requests. Only that
// scheme and form are read; anything else is ignored (with a log line where it is handed over).

#include <optional>
#include <string>
#include <string_view>

namespace engine::social {

struct AppLink {
  std::string url;
  std::string query;  // what follows "?"
};

inline constexpr std::string_view kAppLinkPrefix = "brevanta://open?";

// The link when `url` is of that form: the prefix (scheme and host in any case) and a query of at most
// 512 characters of letters, digits and "-._~=&,%"; nullopt for anything else.
std::optional<AppLink> ParseAppLink(std::string_view url);

}  // namespace engine::social
