/*
 * Creates a folder named from a stem plus process-wide values and deletes it, contents included,
 * on destruction; the counter is atomic, so threads may create folders at once.
 */
#include "support/temp_folder.h"

#include <unistd.h>

#include <atomic>
#include <chrono>

namespace support {

TempFolder::TempFolder(const std::string& stem) {
  static std::atomic<int> counter = 0;
  path_ = std::filesystem::temp_directory_path() /
          (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The error-code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace support
