#pragma once
// What the engine does when game code breaks one of its rules in a build without asserts: say so in
// the running device's log (standard error outside any device), then carry on with a neutral answer or
// stop. Part of the engine; game code never calls it.

#include <string_view>

namespace engine::detail {

// One line in the log; the caller carries on with a neutral answer.
void ReportMisuse(std::string_view what);

// For a rule whose break leaves nothing sound to return (a reference to an object that is not
// there): one line in the log, then the program stops, rather than run on through a null or freed
// object and damage what it touches next.
[[noreturn]] void StopOnMisuse(std::string_view what);

}  // namespace engine::detail
