/*
 * Starts a child process and returns without waiting for it. The argument vector, file actions and
 * signal attributes are prepared first, then one posix_spawnp call uses them all, and a detached
 * thread collects the exit status.
 */
#include "platform/app/internal/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <thread>

namespace engine::app_internal {

bool SpawnDetached(const std::vector<std::string>& argv, std::string* error) {
  assert(!argv.empty());
  // posix_spawn takes mutable strings.
  std::vector<std::string> arguments = argv;
  // These point into arguments, which must stay alive and unchanged until the spawn call; the
  // closing null marks the end of the list.
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  // The mask is copied here while the set is empty, so adding SIGPIPE afterwards does not block
  // it.
  posix_spawnattr_setsigmask(&attributes, &signals);
  // A game that ignores SIGPIPE for its sockets would otherwise pass that on to the child.
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

  pid_t pid = 0;
  // The error comes back as the return value, not through errno.
  const int rc = posix_spawnp(&pid, arguments[0].c_str(), &actions, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = std::strerror(rc);
    return false;
  }
  // Without a wait the finished child would remain a zombie. The pid is captured by value because
  // this function returns first.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace engine::app_internal
