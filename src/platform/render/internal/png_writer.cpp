/*
 * Encodes RGBA pixels as a PNG file, holding the whole image in memory until the final write.
 * WritePng filters the rows, compresses them with zlib into a single IDAT chunk, and frames the
 * header, data and end marker through PutChunk. It returns nothing on success and a readable
 * message on failure.
 */
#include "platform/render/internal/png_writer.h"

#include <zlib.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace engine::render_internal {
namespace {

// Most significant byte first, as PNG requires: 300 becomes 00 00 01 2C.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk: length, type, data, and the CRC-32 of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  // Marks where the checksum starts, past the length field, which the CRC leaves out. An offset
  // survives the reallocations the inserts may cause; a pointer would not.
  const std::size_t typeAt = out.size();
  // Four bytes only, leaving out the literal's terminating zero.
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::optional<std::string> WritePng(const std::filesystem::path& file, int width, int height,
                                    std::span<const std::uint8_t> rgba) {
  assert(width > 0 && height > 0);
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // The row loop below reads width * height * 4 bytes unchecked, so this test has to come first.
  if (rgba.size() != row * static_cast<std::size_t>(height))
    return "the picture's size does not match its pixels";

  // Every row filtered by its left neighbour ("Sub"), which turns the flat colours of a game screen into
  // long runs of zeros that the fastest deflate level still packs well.
  std::vector<std::uint8_t> filtered((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = rgba.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* out = filtered.data() + static_cast<std::size_t>(y) * (row + 1);
    // Each row starts with its filter type, 1 for Sub, hence the row + 1 stride. The first pixel
    // has no left neighbour and is stored as it is.
    out[0] = 1;
    std::memcpy(out + 1, in, 4);
    // Differences wrap modulo 256, and the decoder's addition wraps back: 10 after 250 is stored
    // as 16. They are taken from the source row, not from filtered output.
    for (std::size_t i = 4; i < row; ++i) out[1 + i] = static_cast<std::uint8_t>(in[i] - in[i - 4]);
  }
  // Goes in as the buffer's capacity, the worst case for this input, and comes out of compress2 as
  // the bytes really used.
  uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()),
                Z_BEST_SPEED) != Z_OK)
    return "cannot compress the picture";
  packed.resize(packedSize);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 64 covers the 49 bytes of framing: 25 for IHDR and 12 each around IDAT and IEND.
  png.reserve(png.size() + packed.size() + 64);
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});

  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  // Tested after close, so a failed open, write or final flush all show up here. The file was
  // truncated on opening, so a failed write can leave a partial one.
  if (!out) return "cannot write " + file.string() + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace engine::render_internal
