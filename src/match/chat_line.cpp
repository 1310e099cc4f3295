#include "match/chat_line.h"

#include <cstdint>

namespace match {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, and its code point; 0 when it is
// ill-formed (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t Decode(std::string_view s, char32_t& out) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
    smallest = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  out = cp;
  return length;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
}

}  // namespace

std::string PlainChatLine(std::string_view raw, std::size_t limit) {
  std::string line;
  std::size_t kept = 0;
  while (!raw.empty() && kept < limit) {
    char32_t cp = 0;
    const std::size_t length = Decode(raw, cp);
    if (length == 0) {
      raw.remove_prefix(1);
      continue;
    }
    if (!IsControl(cp) && !(cp == U' ' && line.empty())) {
      line.append(raw.substr(0, length));
      ++kept;
    }
    raw.remove_prefix(length);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace match
