// Account names as people read them: one name is one account however it was typed. A name is
// refused when it holds characters nobody can see or that change how the text around them is shown
// (controls, zero-width and direction marks), so two accounts cannot look alike, and names that
// differ only by case are the same account.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cloud {

// `raw` (UTF-8) in its stored form: white space at either end trimmed, composed (NFC). Nullopt when it
// is not UTF-8, is empty once trimmed, is longer than `maxBytes`, or holds a control, format, line or
// paragraph separator, private-use, unassigned or surrogate character.
std::optional<std::string> NormalAccountName(std::string_view raw, std::size_t maxBytes);

// The form two names share when they differ only by case (full case folding of the normal form).
std::string AccountNameKey(std::string_view normalName);

}  // namespace cloud
