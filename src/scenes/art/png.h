#pragma once

#include <filesystem>
#include <optional>

#include "scenes/art/image.h"

namespace art {

// Writes the image as an RGBA PNG; false (with SDL's error set) when the file cannot be written.
bool SavePng(const Image& image, const std::filesystem::path& path);

// Reads any image SDL2_image understands; empty when the file is missing or not an image.
std::optional<Image> LoadPng(const std::filesystem::path& path);

}  // namespace art
