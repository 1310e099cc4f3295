#pragma once
// Writes RGBA pictures as PNG files with a fast setting: screenshots are taken while a match runs (the demo
// writes one for every moment it shows), and a general-purpose encoder at its default setting spent more
// time compressing a frame than the game spent drawing it. The file is lossless all the same; it is merely
// somewhat larger.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace engine::render_internal {

// `rgba` holds width * height pixels, rows top first. An error text when the file cannot be written.
std::optional<std::string> WritePng(const std::filesystem::path& file, int width, int height,
                                    std::span<const std::uint8_t> rgba);

}  // namespace engine::render_internal
