// Writes every generated texture as PNG and every sound as WAV into one folder, to look at and listen to.
#include <cstdio>
#include <filesystem>
#include <string>

#include "scenes/art/avatar_art.h"
#include "scenes/art/ball_art.h"
#include "scenes/art/canvas.h"
#include "scenes/art/icon_art.h"
#include "scenes/art/pitch_art.h"
#include "scenes/art/png.h"
#include "scenes/art/sound_library.h"
#include "scenes/art/striker_art.h"
#include "scenes/art/wav.h"

int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "art-preview";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  int failures = 0;
  auto save = [&](const art::Image& image, const std::string& name) {
    if (!art::SavePng(image, dir / (name + ".png"))) {
      std::fprintf(stderr, "could not write %s\n", name.c_str());
      ++failures;
    }
  };
  // Transparent art also goes out on a grass-coloured ground, as it will be seen in the game.
  auto saveOnGround = [&](const art::Image& image, const std::string& name) {
    save(image, name);
    art::Image ground(image.width() + 16, image.height() + 16, art::Color::Hex(0x55b043));
    art::Canvas(ground).DrawImage(image, {8, 8});
    save(ground, name + "_on_ground");
  };
  save(art::PitchTexture(704, 1024), "pitch");
  saveOnGround(art::GoalNetTexture(256, 128, 8), "goal_net");
  saveOnGround(art::GoalTopTexture(384, 128), "goal_top");
  save(art::BallTexture(256), "ball");
  saveOnGround(art::BallTexture(48), "ball_small");
  saveOnGround(art::BallShadowTexture(64), "ball_shadow");
  // All designs side by side, large and at the size a disc has on the phone.
  {
    const int n = art::StrikerDesignCount();
    art::Image sheet(n * 136 + 8, 136 + 56, art::Color::Hex(0x55b043));
    art::Canvas canvas(sheet);
    for (int i = 0; i < n; ++i) {
      canvas.DrawImage(art::StrikerDesign(i, 128), {8.0f + 136.0f * static_cast<float>(i), 4});
      canvas.DrawImage(art::StrikerDesign(i, 44), {50.0f + 136.0f * static_cast<float>(i), 140});
      save(art::StrikerDesign(i, 256), "striker_" + std::to_string(i));
    }
    save(sheet, "strikers");
  }
  {
    const int n = art::AvatarCount();
    art::Image sheet(n * 136 + 8, 136 + 56, art::Color::Hex(0x243447));
    art::Canvas canvas(sheet);
    for (int i = 0; i < n; ++i) {
      canvas.DrawImage(art::Avatar(i, 128), {8.0f + 136.0f * static_cast<float>(i), 4});
      canvas.DrawImage(art::Avatar(i, 44), {50.0f + 136.0f * static_cast<float>(i), 140});
      save(art::Avatar(i, 256), "avatar_" + std::to_string(i));
    }
    save(sheet, "avatars");
  }
  {
    art::Image sheet(4 * 136 + 8, 144, art::Color::Hex(0x243447));
    art::Canvas canvas(sheet);
    canvas.DrawImage(art::CoinIcon(128), {8, 8});
    canvas.DrawImage(art::GemIcon(128), {144, 8});
    canvas.DrawImage(art::CoinIcon(32), {300, 56});
    canvas.DrawImage(art::GemIcon(32), {350, 56});
    canvas.DrawImage(art::CoinIcon(20), {400, 62});
    canvas.DrawImage(art::GemIcon(20), {430, 62});
    save(sheet, "icons");
  }
  for (const std::string_view name : art::SoundNames()) {
    const std::string file(name);
    if (!art::WriteWav(*art::MakeSound(name), dir / (file + ".wav"))) {
      std::fprintf(stderr, "could not write %s\n", file.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
