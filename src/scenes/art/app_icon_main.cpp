// Writes the game's icon as a PNG for the installed desktop entry: brevanta_app_icon FILE [SIZE].
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scenes/art/app_icon_art.h"
#include "scenes/art/png.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: brevanta_app_icon FILE [SIZE]\n");
    return 2;
  }
  const int size = argc == 3 ? std::atoi(argv[2]) : 256;
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "brevanta_app_icon: SIZE must be 16 to 1024\n");
    return 2;
  }
  if (!art::SavePng(art::AppIcon(size), argv[1])) {
    std::fprintf(stderr, "brevanta_app_icon: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
