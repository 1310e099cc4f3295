// The one-way dependency rule of the source tree, checked against every #include.
//
// Each folder may include its own files and the folders its rule names; a folder with no rule is
// itself an error, so a new folder has to be placed in the table before it builds. An include is
// placed by looking for the file beside the includer, then under the include roots (src/, net/,
// server/, tests/); one that exists nowhere yet is placed by its first path component when that names a
// folder of the table (the folders still to come are listed too), and reported otherwise.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace layering {

struct Violation {
  std::string file;     // relative to the tree's root, with '/' separators
  int line = 0;         // 1-based
  std::string include;  // the included path as written
  std::string reason;
};

// "src/match/x.cpp:12: #include "menu/y.h": <reason>", the form compilers use, so editors jump to it.
std::string Describe(const Violation& violation);

// Every source file (.h, .hpp, .cpp, .cc) under src/, net/, server/, tests/, bench/ and fuzz/ of `root`.
std::vector<Violation> CheckTree(const std::filesystem::path& root);

}  // namespace layering
