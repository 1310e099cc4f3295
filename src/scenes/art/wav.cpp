#include "scenes/art/wav.h"

#include <fstream>

namespace art {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  // Byte by byte: GCC 12 misreads a range insert of the literal as an overflow at -O3.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> EncodeWav(const Sound& sound) {
  // WAV is little-endian whatever the host is, so every field is written byte by byte.
  const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * sizeof(int16_t));
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, Sound::kSampleRate);
  Put32(out, Sound::kSampleRate * 2);  // bytes per second
  Put16(out, 2);                       // bytes per frame
  Put16(out, 16);                      // bits per sample
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t s : sound.samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

bool WriteWav(const Sound& sound, const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = EncodeWav(sound);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace art
