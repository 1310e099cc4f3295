/*
 * Checks an address against the fixed prefix, then checks the rest as a query, and returns both or
 * nothing.
 */
#include "platform/social_network/app_link.h"

#include <algorithm>

namespace engine::social {

namespace {

constexpr std::size_t kMaxQuery = 512;

bool IsQueryChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~=&,%").find(c) != std::string_view::npos;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::optional<AppLink> ParseAppLink(std::string_view url) {
  // Keeps the loop below from reading past the end of a short address.
  if (url.size() < kAppLinkPrefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < kAppLinkPrefix.size(); ++i) {
    // Only the address is lowered, so kAppLinkPrefix must stay lower case.
    if (Lower(url[i]) != kAppLinkPrefix[i]) return std::nullopt;
  }
  const std::string_view query = url.substr(kAppLinkPrefix.size());
  // A bare prefix is refused too; '%' passes without a check of the digits after it.
  if (query.empty() || query.size() > kMaxQuery || !std::all_of(query.begin(), query.end(), IsQueryChar))
    return std::nullopt;
  return AppLink{std::string(url), std::string(query)};
}

}  // namespace engine::social
