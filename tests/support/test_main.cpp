// The main() of every test program: tests never touch a real screen or sound card, whoever runs them
// (./dev test, ctest, or the binary by hand), so they behave the same on a desktop and on a CI box.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", /*overwrite=*/0);
  setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
