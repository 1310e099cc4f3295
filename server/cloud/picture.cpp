/*
 * Draws a simple figure on a coloured background and encodes it as a PNG in memory. The user id is
 * hashed once, and separate bits of that hash choose the colour, the sideways position and the
 * head size, so equal ids and sizes give the same image. The pixels are built as raw rows,
 * compressed with zlib and wrapped in chunks by Chunk, which uses Put32 for its numbers.
 */
#include "cloud/picture.h"

#include <zlib.h>

#include <array>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace cloud {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

// FNV-1a: a stable spread of the id over the colour choices.
std::uint32_t Hash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

// PNG stores numbers with the highest byte first: 256 becomes 00 00 01 00.
void Put32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The length counts only the data, while the checksum covers the type and the data. That is why
// the two are joined first, and why the empty IEND chunk has length 0 but still a checksum.
void Chunk(std::string& png, const char* type, const std::string& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  Put32(png, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string RenderProfilePicture(std::string_view userId, int width, int height) {
  // The assert vanishes in builds with NDEBUG, so callers have to keep the sizes in range
  // themselves.
  assert(width >= 1 && width <= kMaxPictureSide && height >= 1 && height <= kMaxPictureSide);
  constexpr std::array<Rgb, 8> kBackgrounds{{{231, 76, 60},
                                             {46, 134, 193},
                                             {39, 174, 96},
                                             {142, 68, 173},
                                             {243, 156, 18},
                                             {22, 160, 133},
                                             {52, 73, 94},
                                             {211, 84, 0}}};
  const std::uint32_t h = Hash(userId);
  const Rgb back = kBackgrounds[h % kBackgrounds.size()];
  const Rgb figure{245, 240, 230};
  // A head and shoulders, placed a little differently per id.
  const double cx = width * (0.45 + ((h >> 8) % 11) / 100.0);
  const double headY = height * 0.38;
  // The radius is 18 to 22 percent of the shorter side, so the head stays round in a picture that
  // is not square.
  const double headR = std::min(width, height) * (0.18 + ((h >> 12) % 5) / 100.0);
  // The shoulders are a circle centred just below the lower edge, so only its top shows: in a 100
  // by 100 picture the centre is at 102 and the radius is 42, so it begins at row 60.
  const double bodyY = height * 1.02;
  const double bodyR = std::min(width, height) * 0.42;

  std::string raw;
  // Each row is one filter byte plus three bytes per pixel, so a 2 by 2 picture takes 14 bytes.
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double dh = (px - cx) * (px - cx) + (py - headY) * (py - headY);
      const double db = (px - cx) * (px - cx) + (py - bodyY) * (py - bodyY);
      const Rgb c = (dh <= headR * headR || db <= bodyR * bodyR) ? figure : back;
      raw += static_cast<char>(c.r);
      raw += static_cast<char>(c.g);
      raw += static_cast<char>(c.b);
    }
  }
  // compress2 reads packedSize as the room available and overwrites it with the length used. The
  // buffer starts at the worst case and is cut to that length afterwards.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK) {
    throw std::runtime_error("picture compression failed");
  }
  packed.resize(packedSize);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  // The explicit length is needed because the text contains zero bytes, at which a plain C string
  // would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace cloud
