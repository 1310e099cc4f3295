#pragma once
// Generated pictures kept on disk between runs, so a start or a scene load reads them instead of drawing
// them again (the pitch alone takes a tenth of a second to draw).
//
// Files live under FOLDER/<generator version>/, where the version is a digest of the generators' own
// sources: a build that draws anything differently reads from a fresh folder, never a stale picture. A
// file is trusted only when its header, size and checksum all hold; anything else counts as missing, is
// drawn again and written over. Writes go to a temporary file renamed into place, so two programs that
// share the folder never read a half-written picture.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "scenes/art/image.h"
#include "scenes/art/sound.h"

namespace scenes {

class ArtStore {
 public:
  // The user's cache folder for the game's art: $XDG_CACHE_HOME/brevanta/art, else ~/.cache/brevanta/art;
  // empty when neither is set.
  static std::filesystem::path DefaultFolder();

  explicit ArtStore(const std::filesystem::path& folder);

  // The picture kept under `key`; nullopt when it is missing, from another version or damaged.
  std::optional<art::Image> Load(std::string_view key) const;
  // Keeps `image` under `key`; false when it cannot (a full disk, a read-only folder): the game then
  // simply draws it again next time.
  bool Save(std::string_view key, const art::Image& image) const;
  // The same for the generated sounds.
  std::optional<art::Sound> LoadSound(std::string_view key) const;
  bool SaveSound(std::string_view key, const art::Sound& sound) const;

  const std::filesystem::path& folder() const { return folder_; }
  // The version folder's name.
  static std::string_view GeneratorVersion();

 private:
  struct Format {
    const char* extension;
    const char* magic;  // eight bytes
    std::uint32_t maxA;
    std::uint32_t maxB;
  };
  static const Format kImage;
  static const Format kSound;

  // Null when the key holds a character a file name should not carry.
  std::optional<std::filesystem::path> FileFor(std::string_view key, std::string_view extension) const;
  // `place(a, b)` sizes the destination for the sizes the header gives and returns it (empty: refused).
  bool Read(std::string_view key, const Format& format,
            const std::function<std::span<std::uint8_t>(std::uint32_t, std::uint32_t)>& place) const;
  bool Write(std::string_view key, const Format& format, std::uint32_t a, std::uint32_t b,
             std::span<const std::uint8_t> bytes) const;

  std::filesystem::path folder_;
};

}  // namespace scenes
