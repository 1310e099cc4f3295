/*
 * Keeps generated pictures and sounds as files, in a subfolder named after the art version, so art
 * saved under another version is not picked up. Load and LoadSound share Read, while Save and
 * SaveSound share Write; they supply only the format, the two sizes and the payload bytes. Read
 * takes a file only when its magic, sizes, length and checksum agree, and reports anything else as
 * a plain miss. Write fills a temporary file and then renames it, so readers do not meet a
 * half-written one under the final name.
 */
#include "scenes/art_store.h"

#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <system_error>

#include "scenes/art_version.h"

namespace scenes {
namespace {

// Two sizes (a picture's width and height; a sound's sample count and 0), then a CRC-32 of the payload.
struct Header {
  // The magic fills all eight bytes with no terminating zero, so it is compared and copied by
  // length, not as a C string.
  std::array<char, 8> magic;
  std::uint32_t a;
  std::uint32_t b;
  std::uint32_t checksum;
  std::uint32_t reserved;
};
// 8 + 4 x 4 bytes leaves no padding, which lets the struct be read and written as raw bytes.
// Changing a field changes the file layout.
static_assert(sizeof(Header) == 24);

std::uint32_t Checksum(const std::uint8_t* bytes, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes its length as a 32-bit count.
  while (size > 0) {
    // The running CRC is passed back in, so the pieces give the same result as one pass: 2.5 GiB
    // goes in as 1, 1 and 0.5.
    const auto chunk = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = crc32(crc, bytes, chunk);
    bytes += chunk;
    size -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace

// Larger than anything the game makes (8192 pixels a side, ten minutes of sound): a header that claims
// more is damage.
const ArtStore::Format ArtStore::kImage{".art", "BRVART1\n", 8192, 8192};
// The second maximum of 0 makes Read refuse a sound whose second size is anything but 0.
const ArtStore::Format ArtStore::kSound{".snd", "BRVSND1\n", 600 * art::Sound::kSampleRate, 0};

// A variable that is set but empty counts as unset. With neither usable the path is empty, and
// callers should test for that: a store built on it would work relative to the current directory.
std::filesystem::path ArtStore::DefaultFolder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
    return std::filesystem::path(cache) / "brevanta" / "art";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".cache" / "brevanta" / "art";
  return {};
}

std::string_view ArtStore::GeneratorVersion() {
  return BREVANTA_ART_VERSION;
}

ArtStore::ArtStore(const std::filesystem::path& folder) : folder_(folder / BREVANTA_ART_VERSION) {}

std::optional<std::filesystem::path> ArtStore::FileFor(std::string_view key,
                                                       std::string_view extension) const {
  // With no leading dot and no slash, a key stays a single visible name inside the folder. The
  // extension keeps a picture and a sound of the same key apart.
  if (key.empty() || key.front() == '.') return std::nullopt;
  for (const char c : key) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    if (!plain) return std::nullopt;
  }
  return folder_ / (std::string(key) + std::string(extension));
}

// `place` receives the two sizes from the header and returns the memory to fill; an empty span
// rejects them. After a false result that memory may be partly filled, so callers must drop it.
bool ArtStore::Read(std::string_view key, const Format& format,
                    const std::function<std::span<std::uint8_t>(std::uint32_t, std::uint32_t)>& place) const {
  const std::optional<std::filesystem::path> file = FileFor(key, format.extension);
  if (!file) return false;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return false;
  Header header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header) ||
      std::memcmp(header.magic.data(), format.magic, header.magic.size()) != 0)
    return false;
  // Checked before `place` allocates anything from these numbers. A zero `b` passes because sounds
  // store one; Load turns down a zero height itself.
  if (header.a == 0 || header.a > format.maxA || header.b > format.maxB) return false;
  const std::span<std::uint8_t> bytes = place(header.a, header.b);
  if (bytes.empty() ||
      !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return false;
  // A longer file is no picture of ours either.
  if (in.peek() != std::ifstream::traits_type::eof()) return false;
  return Checksum(bytes.data(), bytes.size()) == header.checksum;
}

bool ArtStore::Write(std::string_view key, const Format& format, std::uint32_t a, std::uint32_t b,
                     std::span<const std::uint8_t> bytes) const {
  const std::optional<std::filesystem::path> file = FileFor(key, format.extension);
  // An empty payload is never stored; this also covers a sound without samples, which SaveSound
  // does not test for.
  if (!file || bytes.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) return false;
  Header header{{}, a, b, Checksum(bytes.data(), bytes.size()), 0};
  std::memcpy(header.magic.data(), format.magic, header.magic.size());
  // A name of its own per writer, so two programs writing the same file never mix their bytes.
  std::random_device entropy;
  const std::filesystem::path temporary =
      file->string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(entropy());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so the test below also catches a disk that filled
    // up late. One test is enough because a stream keeps its failed state.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  // The temporary file sits in the same folder because a rename cannot cross file systems. An
  // existing file under the final name is replaced in one step.
  std::filesystem::rename(temporary, *file, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

std::optional<art::Image> ArtStore::Load(std::string_view key) const {
  art::Image image;
  const bool read = Read(key, kImage, [&](std::uint32_t width, std::uint32_t height) {
    if (height == 0) return std::span<std::uint8_t>();
    // The image is sized first, since the returned span points into its own pixels and Read fills
    // them in place.
    image = art::Image(static_cast<int>(width), static_cast<int>(height));
    return std::span<std::uint8_t>(image.data(), image.pitch() * height);
  });
  if (!read) return std::nullopt;
  return image;
}

bool ArtStore::Save(std::string_view key, const art::Image& image) const {
  if (image.empty()) return false;
  return Write(key, kImage, static_cast<std::uint32_t>(image.width()),
               static_cast<std::uint32_t>(image.height()),
               {image.data(), image.pitch() * static_cast<std::size_t>(image.height())});
}

std::optional<art::Sound> ArtStore::LoadSound(std::string_view key) const {
  art::Sound sound;
  const bool read = Read(key, kSound, [&](std::uint32_t samples, std::uint32_t) {
    sound.samples.resize(samples);
    // The length is in bytes, not samples: 3 samples make a span of 6.
    return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(sound.samples.data()),
                                   sound.samples.size() * sizeof(std::int16_t));
  });
  if (!read) return std::nullopt;
  return sound;
}

bool ArtStore::SaveSound(std::string_view key, const art::Sound& sound) const {
  return Write(key, kSound, static_cast<std::uint32_t>(sound.samples.size()), 0,
               {reinterpret_cast<const std::uint8_t*>(sound.samples.data()),
                sound.samples.size() * sizeof(std::int16_t)});
}

}  // namespace scenes
