/*
 * Starts programs as child processes with posix_spawn and lets a test talk to them, watch them and
 * end them. Program holds the process id, the pipe ends and the exit status; running() and Stop()
 * are where the child is reaped and its status recorded, and the other waits go through them. Run
 * takes one Program from start to end. The service classes each start a Program and find the port
 * it got, with 0 standing for none, while DriverProgram exchanges one line of JSON per command
 * over the pipes.
 */
#include "support/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace support {
namespace {

using namespace std::chrono_literals;

// An exit code of 3 stays 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137, as a shell reports
// it.
int StatusOf(int waited) {
  return WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
}

bool Has(const std::vector<std::string>& args, std::string_view flag) {
  return std::find(args.begin(), args.end(), flag) != args.end();
}

}  // namespace

const char* GameProgramPath() {
  return BREVANTA_BINARY;
}
const char* RoomsProgramPath() {
  return BREVANTA_ROOMS_BINARY;
}
const char* CloudProgramPath() {
  return BREVANTA_CLOUD_BINARY;
}

Program::Program(Launch launch) {
  assert(!launch.argv.empty());
  log_ = launch.log;
  if (log_.empty()) {
    folder_ = std::make_unique<TempFolder>("brevanta-program");
    log_ = folder_->path() / "program.log";
  }
  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  // Close-on-exec keeps the parent's ends out of the child: holding a write end of its own input,
  // it would never see that input end. The copies made by dup2 below lose the flag, so descriptors
  // 0 and 1 stay open.
  if (launch.pipes && (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)) return;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (launch.pipes) {
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else if (!launch.output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, launch.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing the descriptor shares its file offset, so output and errors follow each other in the
    // log instead of overwriting one another.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // The folder changes after the files are opened, so relative log and output paths are still
  // taken from the test's own folder.
  if (!launch.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.cwd.c_str());
  std::vector<char*> argv;
  for (std::string& a : launch.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The id is unspecified when posix_spawn fails, so it is put back to -1; the other methods take
  // a value above 0 to mean started.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (launch.pipes) {
    // The child has its own copies of these ends. If the parent kept the output's write end open,
    // ReadAll would never reach the end of the output.
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    // A program that is gone must not take the test with it when a line is written to it.
    signal(SIGPIPE, SIG_IGN);
  }
}

// Closing the input first gives a program that reads it an end of input; one that is still running
// then gets SIGTERM and is waited for.
Program::~Program() {
  CloseInput();
  if (running()) Stop(SIGTERM);
  if (output_ >= 0) close(output_);
}

// A child can be reaped only once, so its status is stored at that moment. From then on status_
// also keeps Signal and Stop from sending to an id the kernel may have given to another process.
bool Program::running() {
  if (pid_ <= 0 || status_) return false;
  int waited = 0;
  if (waitpid(pid_, &waited, WNOHANG) == pid_) {
    status_ = StatusOf(waited);
    return false;
  }
  return true;
}

void Program::Signal(int signal) {
  if (running()) kill(pid_, signal);
}

// The wait has no time limit, so the signal must be one that ends the program. A program that
// ended by itself but was not yet reaped gives its own exit status, and a repeated call returns
// the stored one.
int Program::Stop(int signal) {
  if (pid_ <= 0) return -1;
  if (!status_) {
    kill(pid_, signal);
    int waited = 0;
    waitpid(pid_, &waited, 0);
    status_ = StatusOf(waited);
  }
  return *status_;
}

// The program is polled before the clock is checked, so a `wall` of zero still notices one that
// has already ended. Never started gives -1, which differs from none, the answer for still
// running.
std::optional<int> Program::WaitForExit(std::chrono::milliseconds wall) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + wall;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
  return status_;
}

std::string Program::Log() const {
  std::ifstream in(log_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each round searches the whole log from its start, so a line written before the call matches too.
std::optional<std::string> Program::WaitForLog(const std::regex& pattern, std::chrono::milliseconds wall) {
  const auto deadline = std::chrono::steady_clock::now() + wall;
  for (;;) {
    const std::string log = Log();
    std::smatch match;
    if (std::regex_search(log, match, pattern)) return match.size() > 1 ? match[1].str() : match[0].str();
    if (!running() || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

// Joins two views of the kernel: the links in the process's fd folder give the inodes of its
// sockets, and the TCP table gives the inode, state and port of each socket. The first listening
// row with one of those inodes wins.
int Program::ListeningTcpPort() const {
  if (pid_ <= 0) return 0;
  std::vector<std::string> inodes;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    // In "socket:[12345]", 14 characters long, the number starts at 8 and has 14 - 9 = 5 digits.
    if (target.starts_with("socket:[")) inodes.push_back(target.substr(8, target.size() - 9));
  }
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);  // the heading
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmit, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmit >> uid >> timeout >> inode;
    if (state != "0A") continue;  // LISTEN
    if (std::find(inodes.begin(), inodes.end(), inode) == inodes.end()) continue;
    // The local column is address:port in hexadecimal, so a port part of 1F90 gives 8080.
    return std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
  }
  return 0;
}

bool Program::WriteLine(std::string_view line) {
  return Write(std::string(line) + "\n");
}

// A pipe may take only part of the text, so the loop goes on from what was sent. With SIGPIPE
// ignored, writing to a program that is gone returns an error and so false.
bool Program::Write(std::string_view text) {
  if (input_ < 0) return false;
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t n = write(input_, text.data() + sent, text.size() - sent);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Blocks until a whole line or the end of the output. If one read brings "a\nb\nc", this call
// returns "a", the next returns "b" from the buffer without reading, and "c" comes out once the
// output has ended. An empty line is an empty string, not none.
std::optional<std::string> Program::ReadLine() {
  if (output_ < 0) return std::nullopt;
  std::array<char, 4096> chunk;
  for (;;) {
    if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    const ssize_t n = read(output_, chunk.data(), chunk.size());
    if (n <= 0) break;
    buffered_.append(chunk.data(), static_cast<std::size_t>(n));
  }
  if (buffered_.empty()) return std::nullopt;
  return std::exchange(buffered_, {});
}

// The -1 makes a second call do nothing and a later Write return false, rather than touch a
// descriptor number that may have been reused.
void Program::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

// Starts with what ReadLine read ahead but did not hand out, so mixing the two loses nothing.
std::string Program::ReadAll() {
  std::string all = std::exchange(buffered_, {});
  if (output_ < 0) return all;
  std::array<char, 4096> chunk;
  for (ssize_t n; (n = read(output_, chunk.data(), chunk.size())) > 0;) {
    all.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return all;
}

// Ask while the process lives: once it has ended the line is gone and the answer is -1. stol skips
// the blanks before the number and stops at the unit after it.
long Program::PeakKib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

Finished Run(std::vector<std::string> argv, std::string_view input, const std::filesystem::path& cwd) {
  Launch launch;
  launch.argv = std::move(argv);
  launch.pipes = true;
  launch.cwd = cwd;
  Program program(std::move(launch));
  Finished finished;
  if (!program.started()) return finished;
  // The input goes in from a thread of its own: a program that answers as it reads could fill its output
  // pipe while this one is still writing.
  std::thread feeding([&program, text = std::string(input)] {
    // This thread uses only input_ and the reading one only output_ and buffered_, so they need no
    // lock. Without the close, a program that reads to the end of its input would never finish,
    // and ReadAll would not return.
    program.Write(text);
    program.CloseInput();
  });
  finished.output = program.ReadAll();
  feeding.join();
  finished.status = program.WaitForExit(std::chrono::hours(1)).value_or(-1);
  finished.log = program.Log();
  return finished;
}

RoomsProgram::RoomsProgram(std::vector<std::string> settings) {
  std::vector<std::string> argv = {RoomsProgramPath()};
  // A given --listen keeps its port: a service restarted where its players look for it.
  if (!Has(settings, "--listen")) argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
  if (!Has(settings, "--hosts")) argv.insert(argv.end(), {"--hosts", "1"});
  if (!Has(settings, "--stats-interval-s")) argv.insert(argv.end(), {"--stats-interval-s", "0"});
  argv.insert(argv.end(), settings.begin(), settings.end());
  Launch launch;
  launch.argv = std::move(argv);
  program_ = std::make_unique<Program>(std::move(launch));
  static const std::regex kListening(R"(listening on \d+ port\(s\) from [^ ]+:(\d+))");
  // When the line does not come in time, or the program ends first, port_ stays 0 and started() is
  // false.
  if (const auto port = program_->WaitForLog(kListening, 30s)) {
    port_ = static_cast<std::uint16_t>(std::stoi(*port));
  }
}

// Unlike RoomsProgram, this does not look for --listen in `settings`; they are simply added after
// the fixed flags.
DirectoryProgram::DirectoryProgram(const std::string& redis, std::vector<std::string> settings) {
  std::vector<std::string> argv = {RoomsProgramPath(), "directory", "--listen",
                                   "127.0.0.1:0",      "--redis",   redis};
  argv.insert(argv.end(), settings.begin(), settings.end());
  Launch launch;
  launch.argv = std::move(argv);
  program_ = std::make_unique<Program>(std::move(launch));
  static const std::regex kListening(R"(directory listening on http://[^ ]+:(\d+))");
  if (const auto port = program_->WaitForLog(kListening, 30s))
    port_ = static_cast<std::uint16_t>(std::stoi(*port));
}

CloudProgram::CloudProgram(const std::filesystem::path& dataDir, std::vector<std::string> extraArgs) {
  std::vector<std::string> argv = {CloudProgramPath(), "--listen", "127.0.0.1:0", "--data", dataDir.string()};
  if (!Has(extraArgs, "--password-iterations")) argv.insert(argv.end(), {"--password-iterations", "1000"});
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  Launch launch;
  launch.argv = std::move(argv);
  // A data folder /t/data logs to /t/data.log. The file is emptied at each start, so a restart on
  // the same data cannot read the port of the run before.
  launch.log = dataDir.parent_path() / (dataDir.filename().string() + ".log");
  program_ = std::make_unique<Program>(std::move(launch));
  // The line naming the port comes once the service is ready (its keys written, its routes in place);
  // its socket listens earlier, so it is read only when the log level hides that line.
  const auto level = std::find(extraArgs.begin(), extraArgs.end(), "--log-level");
  // A level such as "warn" is quiet. With no --log-level, or with nothing after it, the log line
  // is awaited.
  const bool quiet = level != extraArgs.end() && std::next(level) != extraArgs.end() &&
                     *std::next(level) != "info" && *std::next(level) != "debug" &&
                     *std::next(level) != "trace";
  static const std::regex kListening(R"(listening on 127\.0\.0\.1:(\d+))");
  if (!quiet) {
    if (const auto port = program_->WaitForLog(kListening, 60s)) port_ = std::stoi(*port);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  // A program that ends early stops the polling at once, leaving port_ at 0.
  while (program_->running() && std::chrono::steady_clock::now() < deadline) {
    if (const int port = program_->ListeningTcpPort(); port > 0) {
      port_ = port;
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
}

void CloudProgram::Kill() {
  Stop(SIGKILL);
}

// Clearing the port makes started() false from here on, also after Kill, which comes through here.
int CloudProgram::Stop(int signal) {
  port_ = 0;
  return program_->Stop(signal);
}

// Program can be neither copied nor moved, so the lambda prepares its whole Launch before the
// member is built.
DriverProgram::DriverProgram(std::vector<std::string> args)
    : program_([&args] {
        Launch launch;
        launch.argv = {GameProgramPath(), "--driver"};
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        launch.pipes = true;
        return launch;
      }()) {
  EXPECT_TRUE(program_.started()) << "the game program did not start";
}

// Finish has to come before program_ is destroyed, which would send SIGTERM to a game still
// running. The status is checked here even when the test called Finish earlier, so a bad end still
// fails the test.
DriverProgram::~DriverProgram() {
  const int status = Finish();
  EXPECT_EQ(status, 0) << program_.Log();
}

// The end of input is the request to quit. A game still running two minutes later is killed,
// giving 137, and the kept status answers later calls.
int DriverProgram::Finish() {
  if (finished_) return *finished_;
  program_.CloseInput();
  finished_ = program_.WaitForExit(std::chrono::minutes(2));
  if (!finished_) finished_ = program_.Stop(SIGKILL);
  return *finished_;
}

// Relies on one reply line per command. dump() without an indent puts the command on a single
// line, with line breaks inside strings escaped.
nlohmann::json DriverProgram::Send(const nlohmann::json& command) {
  std::optional<std::string> reply;
  if (program_.WriteLine(command.dump())) reply = program_.ReadLine();
  if (!reply || reply->empty()) {
    ADD_FAILURE() << "no answer to " << command.dump() << "\n" << program_.Log();
    return nlohmann::json{{"ok", false}};
  }
  // With exceptions turned off, bad JSON gives a discarded value instead of a throw.
  nlohmann::json answer = nlohmann::json::parse(*reply, nullptr, false);
  if (answer.is_discarded()) {
    ADD_FAILURE() << "not an answer: " << *reply;
    return nlohmann::json{{"ok", false}};
  }
  return answer;
}

// The expectation does not stop the test, so the caller gets the reply even when the command
// failed.
nlohmann::json DriverProgram::Do(const nlohmann::json& command) {
  nlohmann::json reply = Send(command);
  EXPECT_EQ(reply.value("ok", false), true) << command.dump() << " -> " << reply.dump();
  return reply;
}

// A reply without the field fails the test and reads as inactive.
bool DriverProgram::Active(std::string_view path) {
  const nlohmann::json reply = Do({{"cmd", "active"}, {"path", path}});
  EXPECT_TRUE(reply.contains("active") && reply["active"].is_boolean()) << path << " -> " << reply.dump();
  return reply.value("active", false);
}

std::string DriverProgram::Text(std::string_view path) {
  // An object that shows no text answers none.
  return Do({{"cmd", "text"}, {"path", path}}).value("text", std::string());
}

std::string DriverProgram::Scene() {
  const nlohmann::json reply = Do({{"cmd", "scene"}});
  EXPECT_TRUE(reply.contains("scene") && reply["scene"].is_string()) << reply.dump();
  return reply.value("scene", std::string());
}

}  // namespace support
