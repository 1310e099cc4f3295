#pragma once
// The addresses the game sends players to, in one place: the game's web page (which every share text
// ends with and the network share posts), the picture of a post, the store page of a package, and the
// maker's pages. Defaults of settings: a component that uses one keeps it in a field the scene data may
// set.

#include <string_view>

namespace core::links {

inline constexpr std::string_view SHARE_URL = "https://brevanta.example/play";
inline constexpr std::string_view SHARE_PICTURE = "https://brevanta.example/images/share.png";
// The store page of a package: this followed by the package identifier.
inline constexpr std::string_view STORE_PAGE_PREFIX = "https://store.brevanta.example/details?id=";
inline constexpr std::string_view PACKAGE_ID = "com.brevanta.game";
inline constexpr std::string_view SOCIAL_PAGE = "https://social.brevanta.example/brevanta";
inline constexpr std::string_view MICROBLOG_PAGE = "https://microblog.brevanta.example/brevanta";

}  // namespace core::links
