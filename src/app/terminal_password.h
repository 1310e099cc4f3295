#pragma once
// Reads a password for the player without it ever appearing on a command line (where any user of the
// machine can read it from the process list) or on the screen.

#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// Asks for the password of `name` on the terminal with echo switched off when standard input is one;
// otherwise reads the first line of `in` (a pipe or a file a script provides). None at end of input.
std::optional<std::string> ReadPassword(std::string_view name, std::istream& in);

}  // namespace app
