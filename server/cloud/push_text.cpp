/*
 * Decides whether a push message may be sent, for the HTTP route and the command line alike. Sizes
 * are checked first, then the encoding, then control characters, and the first failure becomes the
 * sentence shown to the sender. Nothing is altered or shortened.
 */
#include "cloud/push_text.h"

#include <cstdint>

namespace cloud {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      // `least` is the smallest code that needs this many bytes. For C3 A9, `code` starts at 3 and
      // becomes (3 << 6) | 0x29 = 0xE9, which passes.
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below 0x80, so it is overlong; ED A0 80 gives the surrogate 0xD800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

bool HasControl(std::string_view text, bool allowLineBreaks) {
  for (const char c : text) {
    // Where `char` is signed, bytes from 0x80 up would be negative and pass for controls without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (allowLineBreaks && (c == '\n' || c == '\t')) continue;
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> RefusePushMessage(std::string_view from, std::string_view text,
                                             const PushSettings& settings) {
  if (from.empty() || from.size() > settings.max_from_bytes) {
    return "the sender must be 1 to " + std::to_string(settings.max_from_bytes) + " bytes";
  }
  if (text.empty() || text.size() > settings.max_text_bytes) {
    return "the text must be 1 to " + std::to_string(settings.max_text_bytes) + " bytes";
  }
  if (!IsUtf8(from) || HasControl(from, false)) return "the sender must be one line of UTF-8 text";
  if (!IsUtf8(text) || HasControl(text, true)) return "the text must be UTF-8 without control characters";
  return std::nullopt;
}

}  // namespace cloud
