/*
 * Starts redis-server on a loopback port and takes it as up once its log says so. The constructor
 * and Restart both go through Launch, which leaves program_ set only on success. port_ is set by
 * the first launch that works and kept after that, so the address survives Kill and Restart.
 */
#include "support/redis_program.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

namespace support {

namespace {

using namespace std::chrono_literals;

// Redis takes its port on the command line, so the kernel is asked for a free one first. Another
// program may take it in between; the caller then tries again.
std::uint16_t FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then reads the choice back.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// Program starts a path as given, without searching PATH, so the search is done here.
std::string RedisServerPath() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / "redis-server";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "/usr/bin/redis-server";
}

}  // namespace

RedisProgram::RedisProgram() : folder_("brevanta-redis") {
  for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
    const std::uint16_t port = FreeLoopbackPort();
    if (port != 0 && Launch(port)) port_ = port;
  }
}

bool RedisProgram::Launch(std::uint16_t port) {
  support::Launch launch;
  launch.argv = {RedisServerPath(),
                 "--port",
                 std::to_string(port),
                 "--bind",
                 "127.0.0.1",
                 "--dir",
                 folder_.path().string(),
                 "--save",
                 "",
                 "--appendonly",
                 "no",
                 "--daemonize",
                 "no",
                 "--logfile",
                 ""};
  // A restart on the same port empties this file, so the ready line of the server before cannot
  // match.
  launch.log = folder_.path() / ("redis-" + std::to_string(port) + ".log");
  program_ = std::make_unique<Program>(std::move(launch));
  static const std::regex kReady("Ready to accept connections");
  if (program_->WaitForLog(kReady, 20s)) return true;
  // Destroying the Program stops a server that runs but never became ready, which frees the port
  // for the next attempt.
  program_.reset();
  return false;
}

void RedisProgram::Kill() {
  if (program_ != nullptr) program_->Stop(SIGKILL);
}

// If every attempt fails, program_ stays null and started() is false.
bool RedisProgram::Restart() {
  Kill();
  program_.reset();
  // The kernel may hold the port for a moment after the process is gone.
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (Launch(port_)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

}  // namespace support
