#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "scenes/art/sound.h"

namespace art {

// The sound as a complete RIFF/WAVE file (PCM, mono, 16-bit): for writing to disk, or for handing to
// SDL_mixer from memory (Mix_LoadWAV_RW over SDL_RWFromConstMem).
std::vector<uint8_t> EncodeWav(const Sound& sound);

// False when the file cannot be written.
bool WriteWav(const Sound& sound, const std::filesystem::path& path);

}  // namespace art
