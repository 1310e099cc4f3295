// Writes every generated texture as PNG and every sound as WAV into one folder, to look at and listen to.
#include <cstdio>
#include <filesystem>
#include <string>

#include "scenes/art/avatar_art.h"
#include "scenes/art/ball_art.h"
#include "scenes/art/canvas.h"
#include "scenes/art/help_art.h"
#include "scenes/art/icon_art.h"
#include "scenes/art/pitch_art.h"
#include "scenes/art/png.h"
#include "scenes/art/sound_library.h"
#include "scenes/art/striker_art.h"
#include "scenes/art/wav.h"

// The first argument names the output folder, with art-preview as the default. A failed write is
// reported on stderr and counted but does not stop the run, so one pass attempts every item; the
// count only decides the exit status at the end.
int main(int argc, char** argv) {
  const std::filesystem::path dir = argc > 1 ? argv[1] : "art-preview";
  std::error_code ec;
  // With an error code passed in, a folder that cannot be created does not throw; the trouble
  // shows up as failed writes below.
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
    // The extra 16 pixels leave an 8 pixel border on each side: a 48 pixel ball sits at (8, 8) on
    // a 64 pixel ground.
    art::Image ground(image.width() + 16, image.height() + 16, art::Color::Hex(0x55b043));
    art::Canvas(ground).DrawImage(image, {8, 8});
    save(ground, name + "_on_ground");
  };
  // 704 by 1024 is the 11 : 16 proportion of the default layout at 64 pixels per world unit, so
  // circles stay round.
  save(art::PitchTexture(704, 1024), "pitch");
  saveOnGround(art::GoalNetTexture(256, 128, 8), "goal_net");
  saveOnGround(art::GoalTopTexture(384, 128), "goal_top");
  save(art::BallTexture(256), "ball");
  saveOnGround(art::BallTexture(48), "ball_small");
  saveOnGround(art::BallShadowTexture(64), "ball_shadow");
  // All designs side by side, large and at the size a disc has on the phone.
  {
    const int n = art::StrikerDesignCount();
    // Each design gets a column of 136 pixels, 128 for the large disc and 8 for the gap, and the
    // final 8 closes the right edge. Of the 192 rows the large disc takes 4 to 132 and the small
    // one 140 to 184.
    art::Image sheet(n * 136 + 8, 136 + 56, art::Color::Hex(0x55b043));
    art::Canvas canvas(sheet);
    for (int i = 0; i < n; ++i) {
      canvas.DrawImage(art::StrikerDesign(i, 128), {8.0f + 136.0f * static_cast<float>(i), 4});
      // 50 is 8 + (128 - 44) / 2, which centres the small disc under the large one.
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
    // The offsets put every icon's centre on row 72: 8 + 64, 56 + 16 and 62 + 10.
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
  save(art::HandHint(256), "help_hand");
  save(art::SlideBubble(256, 160), "help_slide_bubble");
  save(art::PullDownHint(128, 224), "help_pull_down");
  // A mock match screen from the pieces, to judge them together: pitch, goals, two formations, the ball,
  // and a score bar with text and icons.
  {
    const int w = 720, h = 1048;
    art::Image screen = art::PitchTexture(w, h);
    art::Canvas canvas(screen);
    // 720 / 11 is about 65.45 pixels per unit and 1048 / 16 is 65.5, close enough for one scale to
    // serve both axes.
    const float unit = static_cast<float>(w) / 11.0f;
    // Maps world x and z to pixels, with the grass margin included and z flipped so that +z is at
    // the top. The world origin lands at about (360, 524).
    auto at = [&](float x, float z) { return glm::vec2((x + 5.5f) * unit, (8.0f - z) * unit); };
    const art::Image goal = art::GoalTopTexture(static_cast<int>(3.0f * unit), static_cast<int>(0.8f * unit));
    // The image hangs down from z = 8.05 by 0.8 units, so its mouth lies at z = 7.25. The other
    // goal starts at z = -7.25, which mirrors it.
    canvas.DrawImage(goal, at(-1.5f, 8.05f));
    art::Image flipped(goal.width(), goal.height());
    // The texture has its mouth at the bottom edge; reversing the rows turns it upwards for the
    // goal at the lower end.
    for (int y = 0; y < goal.height(); ++y) {
      for (int x = 0; x < goal.width(); ++x) flipped.Set(x, goal.height() - 1 - y, goal.At(x, y));
    }
    canvas.DrawImage(flipped, at(-1.5f, -7.25f));
    const int disc = static_cast<int>(0.9f * unit);
    // Taken from the truncated pixel size (58, so 29) rather than from the world size, so that the
    // offset below centres the image exactly.
    const float discRadius = static_cast<float>(disc) * 0.5f;
    const art::Image home = art::StrikerDesign(0, disc), away = art::StrikerDesign(1, disc);
    // The second component is world z. These are the positions for the lower half; negating z
    // alone gives the other side, since the formation is symmetric in x.
    const glm::vec2 formation[5] = {{0, -6.3f}, {-2.2f, -4.3f}, {2.2f, -4.3f}, {-1.2f, -1.8f}, {1.2f, -1.8f}};
    for (int side = 0; side < 2; ++side) {
      for (const glm::vec2& p : formation) {
        const glm::vec2 c = at(p.x, side == 0 ? p.y : -p.y);
        canvas.FillSoft(art::Shape::Circle(c + glm::vec2(4, 7), discRadius), 8,
                        art::Color::Hex(0x000000, 80));
        canvas.DrawImage(side == 0 ? home : away, c - glm::vec2(discRadius));
      }
    }
    const int ball = static_cast<int>(0.5f * unit);
    const glm::vec2 ballCorner = at(0, 0) - glm::vec2(static_cast<float>(ball) * 0.5f);
    // The shadow image is 10 pixels larger than the ball, so this offset moves its centre 7 right
    // and 11 down from the ball's. It is drawn first to lie underneath.
    canvas.DrawImage(art::BallShadowTexture(ball + 10), ballCorner + glm::vec2(2, 6));
    canvas.DrawImage(art::BallTexture(ball), ballCorner);
    // Without fonts the panels, avatars and icons are left out together with the text, and the
    // rest of the screen is still saved.
    if (auto fonts = art::FontLibrary::Create()) {
      // A radius of half the height makes the ends semicircles. The bar is centred on x = 360, the
      // middle of the screen, and on y = 52, which the score and both avatars share.
      canvas.FillRoundRect({160, 14, 400, 76}, 38, art::Color::Hex(0x14213d, 220));
      canvas.DrawImage(art::Avatar(0, 60), {170, 22});
      canvas.DrawImage(art::Avatar(6, 60), {490, 22});
      art::TextStyle score;
      score.size = 44;
      canvas.DrawText(*fonts, "1 : 0", {360, 52}, score);
      art::TextStyle name;
      name.size = 18;
      name.face = art::FontFace::kSans;
      name.horizontal = art::Align::kStart;
      canvas.DrawText(*fonts, "You", {238, 40}, name);
      // The style is reused with the text now ending at its anchor: 482 is 8 pixels before the
      // right avatar, as 238 is 8 pixels after the left one.
      name.horizontal = art::Align::kEnd;
      canvas.DrawText(*fonts, "Rival", {482, 40}, name);
      canvas.FillRoundRect({20, h - 70.0f, 210, 52}, 26, art::Color::Hex(0x14213d, 220));
      canvas.DrawImage(art::CoinIcon(40), {28, h - 64.0f});
      canvas.DrawImage(art::GemIcon(40), {128, h - 64.0f});
      art::TextStyle amount;
      amount.size = 22;
      amount.horizontal = art::Align::kStart;
      amount.outline = 2;
      amount.outlineColor = art::Color::Hex(0x0b1326);
      canvas.DrawText(*fonts, "5000", {70, h - 44.0f}, amount);
      canvas.DrawText(*fonts, "10", {172, h - 44.0f}, amount);
    }
    save(screen, "mock_match");
  }
  for (const std::string_view name : art::SoundNames()) {
    // A string_view need not end in a null character, so the name is copied before c_str() hands
    // it to fprintf.
    const std::string file(name);
    // The dereference relies on SoundNames and MakeSound reading the same table, so each listed
    // name yields a sound.
    if (!art::WriteWav(*art::MakeSound(name), dir / (file + ".wav"))) {
      std::fprintf(stderr, "could not write %s\n", file.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
