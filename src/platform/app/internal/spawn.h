#pragma once

#include <string>
#include <vector>

namespace engine::app_internal {

// posix_spawnp of argv[0] with the given arguments: no shell ever parses them. The child gets
// /dev/null as standard input and output (standard output carries the automation driver's replies),
// a clean signal mask and default SIGPIPE; it is reaped by a detached thread so the caller never
// waits. On failure returns false with the reason in `error`.
bool SpawnDetached(const std::vector<std::string>& argv, std::string* error);

}  // namespace engine::app_internal
