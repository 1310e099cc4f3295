/*
 * Brings account names to one normal spelling and derives from that a key which is equal for names
 * differing only in case. Both functions take UTF-8, work in UTF-16 because ICU does, and convert
 * back at the end. The key function neither trims nor refuses anything, so it relies on being
 * given a name that has already been through the normalising one.
 */
#include "cloud/account_name.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <vector>

namespace cloud {

namespace {

std::optional<std::u16string> ToUtf16(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // Measures only: with no buffer ICU reports the needed length as an overflow error, which is
  // expected here. Ill-formed UTF-8 gives a different error and ends in nullopt.
  u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  // ICU calls return at once when handed a failed status, so the measuring call's overflow must be
  // cleared first.
  status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

std::string ToUtf8(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
  std::string out(static_cast<std::size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
  return U_FAILURE(status) ? std::string() : out;
}

std::optional<std::u16string> Nfc(const std::u16string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return std::nullopt;
  // Composition never makes a text more than three times longer.
  std::u16string out(text.size() * 3 + 1, u'\0');
  const int32_t length = unorm2_normalize(nfc, text.data(), static_cast<int32_t>(text.size()), out.data(),
                                          static_cast<int32_t>(out.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

bool Invisible(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_UNASSIGNED:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string> NormalAccountName(std::string_view raw, std::size_t maxBytes) {
  const std::optional<std::u16string> wide = ToUtf16(raw);
  if (!wide) return std::nullopt;
  std::vector<UChar32> points;
  for (int32_t i = 0; i < static_cast<int32_t>(wide->size());) {
    UChar32 c = 0;
    U16_NEXT(wide->data(), i, static_cast<int32_t>(wide->size()), c);
    points.push_back(c);
  }
  // Trimming precedes the check for invisible characters, so a tab at either end is dropped while
  // one inside the name refuses it.
  std::size_t begin = 0;
  std::size_t end = points.size();
  while (begin < end && u_isUWhiteSpace(points[begin])) ++begin;
  while (end > begin && u_isUWhiteSpace(points[end - 1])) --end;
  if (begin == end) return std::nullopt;
  std::u16string trimmed;
  for (std::size_t i = begin; i < end; ++i) {
    if (Invisible(points[i])) return std::nullopt;
    if (U_IS_BMP(points[i])) {
      trimmed.push_back(static_cast<char16_t>(points[i]));
    } else {
      // Beyond the BMP a code point takes two units: U+1F600 becomes D83D DE00.
      trimmed.push_back(static_cast<char16_t>(U16_LEAD(points[i])));
      trimmed.push_back(static_cast<char16_t>(U16_TRAIL(points[i])));
    }
  }
  const std::optional<std::u16string> composed = Nfc(trimmed);
  if (!composed) return std::nullopt;
  std::string name = ToUtf8(*composed);
  // The limit counts UTF-8 bytes after composition: e followed by U+0301 arrives as 3 bytes but
  // counts as the 2 of é.
  if (name.empty() || name.size() > maxBytes) return std::nullopt;
  return name;
}

std::string AccountNameKey(std::string_view normalName) {
  const std::optional<std::u16string> wide = ToUtf16(normalName);
  if (!wide) return std::string(normalName);
  UErrorCode status = U_ZERO_ERROR;
  // Full folding can grow a text (ß becomes ss); three times is the most it grows.
  std::u16string folded(wide->size() * 3 + 1, u'\0');
  const int32_t length = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), wide->data(),
                                       static_cast<int32_t>(wide->size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return std::string(normalName);
  folded.resize(static_cast<std::size_t>(length));
  // Folding can leave text uncomposed, so it is normalised again. "Straße" and "STRASSE" both end
  // as "strasse".
  const std::optional<std::u16string> composed = Nfc(folded);
  return composed ? ToUtf8(*composed) : ToUtf8(folded);
}

}  // namespace cloud
