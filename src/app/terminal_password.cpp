/*
 * Reads one line as a password, hiding the typing on a terminal with an EchoOff guard that lives
 * just for the read, and reading any other stream plainly.
 */
#include "app/terminal_password.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

namespace app {

namespace {

// Echo stays off only while the line is read, and comes back even when reading fails.
class EchoOff {
 public:
  EchoOff() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

std::optional<std::string> ReadPassword(std::string_view name, std::istream& in) {
  std::string line;
  if (&in == &std::cin && isatty(STDIN_FILENO)) {
    // The prompt goes to standard error, which keeps it out of redirected standard output.
    std::cerr << "Password for " << name << ": " << std::flush;
    bool read = false;
    {
      EchoOff quiet;
      read = static_cast<bool>(std::getline(in, line));
    }
    std::cerr << "\n";
    if (!read) return std::nullopt;
  } else if (!std::getline(in, line)) {
    return std::nullopt;
  }
  // A line with CRLF ending keeps its carriage return after getline; without this, the password
  // would end in an extra character.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace app
