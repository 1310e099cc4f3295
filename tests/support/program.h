#pragma once
// The game's programs started by a test as their own processes, with no shell between: the room service,
// the cloud service and the game under its automation driver. A service listens on port 0 and the port
// the kernel gave it is read from its log, so tests running side by side never race for a port. Each
// object stops what it started (SIGTERM, then waits) when it goes, and only that process.
//
//   support::RoomsProgram rooms;                      // brevanta-rooms on 127.0.0.1:<free>, one host
//   ASSERT_TRUE(rooms.started()) << rooms.Log();
//   support::CloudProgram cloud(folder.path() / "data");
//   support::DriverProgram game({"--profile", ":memory:"});
//   game.Do({{"cmd", "load"}, {"scene", "menu"}});
//
// Run waits for a program to end (a seed command, a driver script fed on standard input).

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.h"

namespace support {

// The programs of this build.
const char* GameProgramPath();
const char* RoomsProgramPath();
const char* CloudProgramPath();

struct Launch {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // Where standard output and error go; empty: a file in a folder of the program's own.
  std::filesystem::path log;
  // Where standard output goes instead, when given (standard error still goes to the log).
  std::filesystem::path output;
  // Standard input and output on pipes (WriteLine, ReadLine) instead; standard error still goes to the log.
  bool pipes = false;
  std::filesystem::path cwd;  // empty: the test's own
};

class Program {
 public:
  explicit Program(Launch launch);
  // Stops the program if it still runs.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Whether it runs still; reaps it (and keeps its status) once it has ended.
  bool running();
  // Sends `signal` and returns at once: the program is waited for later, so devices can run meanwhile as
  // they would on their own machines.
  void Signal(int signal);
  // Sends `signal` and waits: the exit status (128 + the signal when a signal ended it); -1 when it
  // never started.
  int Stop(int signal);
  // The exit status once it ends by itself within `wall`; none when it still runs then.
  std::optional<int> WaitForExit(std::chrono::milliseconds wall);

  // What it wrote to its log so far.
  std::string Log() const;
  const std::filesystem::path& logPath() const { return log_; }
  // Until its log matches `pattern` or `wall` passes (or it ends): the match's first group (the whole
  // match when there is none).
  std::optional<std::string> WaitForLog(const std::regex& pattern, std::chrono::milliseconds wall);

  // With pipes: a line to its standard input, and the next line of its standard output (none at its end).
  bool WriteLine(std::string_view line);
  bool Write(std::string_view text);
  std::optional<std::string> ReadLine();
  // Ends its standard input, as the end of a script does.
  void CloseInput();
  // Everything it writes to standard output until it closes it.
  std::string ReadAll();

  // The most memory the process has held, in KiB (VmHWM); -1 when it cannot be read.
  long PeakKib() const;
  // The TCP port the process listens on (IPv4), read from its sockets; 0 when none yet. For a program
  // whose log level hides the line that names its port.
  int ListeningTcpPort() const;

 private:
  std::unique_ptr<TempFolder> folder_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;  // read from the output past the last line handed out
};

struct Finished {
  int status = -1;  // the exit status; 128 + the signal that ended it
  std::string output;
  std::string log;  // its standard error
};
// Runs the program to its end with `input` on its standard input.
Finished Run(std::vector<std::string> argv, std::string_view input = {},
             const std::filesystem::path& cwd = {});

// brevanta-rooms on a loopback port of the kernel's choosing, or on the one a --listen in `settings`
// names (a restart on the same port). `settings` are its flags;
// one host and no statistics lines unless they say otherwise (several hosts on port 0 get ports that are
// not consecutive, so a client's hop to the next port on ServerFull would miss them).
class RoomsProgram {
 public:
  explicit RoomsProgram(std::vector<std::string> settings = {});
  bool started() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Log() const { return program_->Log(); }
  Program& program() { return *program_; }

 private:
  std::unique_ptr<Program> program_;
  std::uint16_t port_ = 0;
};

// `brevanta-rooms directory` on a loopback port of the kernel's choosing, over the fleet's Redis at
// `redis` (HOST:PORT); `settings` are its flags beyond --listen and --redis.
class DirectoryProgram {
 public:
  explicit DirectoryProgram(const std::string& redis, std::vector<std::string> settings = {});
  bool started() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Log() const { return program_->Log(); }
  Program& program() { return *program_; }

 private:
  std::unique_ptr<Program> program_;
  std::uint16_t port_ = 0;
};

// brevanta-cloud on a loopback port of the kernel's choosing, its data in `dataDir` and its log beside
// it; password hashing made cheap for tests unless `extraArgs` set it. The port is read from its log once
// it is ready, or from its listening socket when `extraArgs` set a log level that hides that line (the
// socket listens before the service is ready: a benchmark's requests wait, a test's file reads may not).
class CloudProgram {
 public:
  explicit CloudProgram(const std::filesystem::path& dataDir, std::vector<std::string> extraArgs = {});
  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // What the program wrote, for a start that failed.
  std::string startLog() const { return program_->Log(); }
  std::string Log() const { return program_->Log(); }
  // Kills the process without warning and waits for it.
  void Kill();
  // Stops it with `signal` and returns its exit status (128 + signal when a signal ended it).
  int Stop(int signal);
  Program& program() { return *program_; }

 private:
  std::unique_ptr<Program> program_;
  int port_ = 0;
};

// `brevanta --headless --driver` with `args` after those flags, talked to a line at a time as a QA
// engineer's script does: each command waits for its answer, so a script can read the screen before it
// decides what to do.
class DriverProgram {
 public:
  explicit DriverProgram(std::vector<std::string> args = {});
  // Ends the script and waits: the program must end by itself, and well.
  ~DriverProgram();
  DriverProgram(const DriverProgram&) = delete;
  DriverProgram& operator=(const DriverProgram&) = delete;

  // The answer to `command`; {"ok": false} (and a failure) when none comes.
  nlohmann::json Send(const nlohmann::json& command);
  // A command that must succeed.
  nlohmann::json Do(const nlohmann::json& command);
  bool Active(std::string_view path);
  std::string Text(std::string_view path);
  std::string Scene();
  // Ends the script; the exit status.
  int Finish();
  Program& program() { return program_; }

 private:
  Program program_;
  std::optional<int> finished_;
};

}  // namespace support
