#pragma once
// A fresh folder under the system's temporary folder for what a test writes (a service's data, a
// program's log), removed with the object. Its name carries the process id, a counter and the time, so
// test programs running side by side never share one.

#include <filesystem>
#include <string>

namespace support {

class TempFolder {
 public:
  explicit TempFolder(const std::string& stem);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace support
