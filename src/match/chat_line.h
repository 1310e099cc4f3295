#pragma once
// A chat line as the other device may show it. A line comes from the other player's device, which may run
// anything, so it is outside input: whatever arrives is shown as plain text (the bubbles do not read
// markup), its control characters and broken UTF-8 are dropped, and it is cut to a length a bubble can
// show. The same rule cuts what the local player types, so both devices show the same words.

#include <cstddef>
#include <string>
#include <string_view>

namespace match {

// The most characters (code points) a chat line keeps.
inline constexpr std::size_t MAX_CHAT_CHARACTERS = 60;

// `raw` without control characters (C0, DEL, C1) or ill-formed UTF-8, cut to `limit` code points, with
// the spaces at its ends trimmed.
std::string PlainChatLine(std::string_view raw, std::size_t limit = MAX_CHAT_CHARACTERS);

}  // namespace match
