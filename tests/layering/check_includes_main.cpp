// Fails the build on an include that crosses the layering of the source tree.
#include <cstdio>

#include "layering/include_rules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SOURCE_ROOT\n", argv[0]);
    return 2;
  }
  const std::vector<layering::Violation> violations = layering::CheckTree(argv[1]);
  for (const layering::Violation& violation : violations) {
    std::fprintf(stderr, "%s\n", layering::Describe(violation).c_str());
  }
  if (!violations.empty()) {
    std::fprintf(stderr, "%zu include(s) cross the layering (see tests/layering/include_rules.cpp)\n",
                 violations.size());
    return 1;
  }
  return 0;
}
