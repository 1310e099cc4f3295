#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "scenes/art/avatar_art.h"
#include "scenes/art/ball_art.h"
#include "scenes/art/canvas.h"
#include "scenes/art/icon_art.h"
#include "scenes/art/pitch_art.h"
#include "scenes/art/png.h"
#include "scenes/art/sound_library.h"
#include "scenes/art/striker_art.h"
#include "scenes/art/wav.h"

namespace art {
namespace {

constexpr Color kGround = Color::Hex(0xffffff);
constexpr Color kInk = Color::Hex(0xff0000);

bool StrictlyBetween(uint8_t v, uint8_t a, uint8_t b) {
  return v > std::min(a, b) && v < std::max(a, b);
}

float Distance(Color a, Color b) {
  const float dr = static_cast<float>(a.r - b.r), dg = static_cast<float>(a.g - b.g),
              db = static_cast<float>(a.b - b.b);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// How far apart two pictures of one size look: the colour distance averaged over their pixels.
float MeanPixelDistance(const Image& a, const Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels().size(); ++i) sum += Distance(a.pixels()[i], b.pixels()[i]);
  return static_cast<float>(sum / static_cast<double>(a.pixels().size()));
}

struct ShapeCase {
  const char* name;
  Shape shape;
  glm::ivec2 inside, outside, edge;
};

// Every shape kind at pixels whose coverage is known: the inside pixel is fully covered and exactly the ink,
// the outside pixel untouched, and the edge pixel (its centre on or within a tenth of a pixel of the edge)
// a mix of both.
TEST(Canvas, ShapesCoverInsideLeaveOutsideAndBlendTheirEdge) {
  const std::vector<ShapeCase> cases{
      {"circle", Shape::Circle({32, 32}, 10.5f), {32, 32}, {50, 32}, {42, 32}},
      {"ellipse", Shape::Ellipse({32, 32}, {20.5f, 8}), {32, 32}, {32, 45}, {52, 32}},
      {"ring", Shape::Ring({32, 32}, 6, 12.5f), {41, 32}, {32, 32}, {44, 32}},
      {"box", Shape::Box({10, 10, 20.5f, 20}), {20, 20}, {40, 20}, {30, 20}},
      {"rounded rect corner", Shape::RoundRect({10, 10, 40, 40}, 12), {30, 30}, {10, 10}, {13, 13}},
      {"triangle", Shape::Polygon({{10, 50.5f}, {54, 50.5f}, {32, 10}}), {32, 40}, {12, 12}, {32, 50}},
      {"star", Shape::Star({32, 32}, 24, 10, 5, -1.5707964f), {32, 32}, {10, 10}, {32, 8}},
      {"line", Shape::Line({8, 32.5f}, {56, 32.5f}, 6), {32, 32}, {32, 40}, {32, 29}},
      {"arc", Shape::Arc({32, 32}, 15, 5, 0, 3.1415927f), {32, 47}, {32, 17}, {32, 49}},
      {"outline", Shape::Circle({32, 32}, 15).Outline(5), {47, 32}, {32, 32}, {49, 32}},
      {"cut out",
       Shape::Circle({32, 32}, 20).Subtract(Shape::Circle({32, 32}, 8.5f)),
       {32, 18},
       {32, 32},
       {32, 40}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(64, 64, kGround);
    Canvas(image).Fill(c.shape, kInk);
    EXPECT_EQ(image.At(c.inside.x, c.inside.y), kInk);
    EXPECT_EQ(image.At(c.outside.x, c.outside.y), kGround);
    const Color edge = image.At(c.edge.x, c.edge.y);
    EXPECT_EQ(edge.r, 255);
    EXPECT_TRUE(StrictlyBetween(edge.g, 0, 255)) << int{edge.g};
    EXPECT_EQ(edge.a, 255);
  }
}

TEST(Canvas, PaintsBlendAndClip) {
  Image image(64, 64, kGround);
  Canvas canvas(image);
  // Half-transparent ink over white is half way in every channel it changes.
  canvas.FillRect({0, 0, 16, 16}, kInk.WithAlpha(128));
  EXPECT_EQ(image.At(8, 8).r, 255);
  EXPECT_NEAR(image.At(8, 8).g, 127, 1);
  // A gradient runs from its first colour to its last, monotonically.
  canvas.FillRect({0, 20, 64, 4}, Paint::Linear({0, 0}, {64, 0}, colors::kBlack, colors::kWhite));
  for (int x = 1; x < 64; ++x) EXPECT_GE(image.At(x, 21).r, image.At(x - 1, 21).r);
  EXPECT_LT(image.At(0, 21).r, 8);
  EXPECT_GT(image.At(63, 21).r, 247);
  // Stripes alternate with their period.
  canvas.FillRect({0, 30, 64, 4}, Paint::Stripes(colors::kBlack, colors::kWhite, 8));
  EXPECT_EQ(image.At(1, 31), colors::kBlack);
  EXPECT_EQ(image.At(5, 31), colors::kWhite);
  EXPECT_EQ(image.At(9, 31), colors::kBlack);
  // A clip keeps the fill inside it.
  canvas.SetClip(Shape::Circle({48, 48}, 6));
  canvas.Fill(Shape::Everywhere(canvas.Bounds()), kInk);
  canvas.ResetClip();
  EXPECT_EQ(image.At(48, 48), kInk);
  EXPECT_EQ(image.At(40, 40), kGround);
  EXPECT_EQ(image.At(8, 40), kGround);
}

TEST(Canvas, TextDrawsGlyphPixelsAroundItsAnchor) {
  std::unique_ptr<FontLibrary> fonts = FontLibrary::Create();
  ASSERT_NE(fonts, nullptr);
  Image image(240, 80);
  Canvas canvas(image);
  TextStyle style;
  style.size = 36;
  style.paint = Color::Hex(0xffcc00);
  style.outline = 2;
  const std::optional<Rect> box = canvas.DrawText(*fonts, "Goal! 2:1", {120, 40}, style);
  ASSERT_TRUE(box.has_value());
  EXPECT_NEAR(box->Centre().x, 120, 1);
  EXPECT_NEAR(box->Centre().y, 40, 1);
  int body = 0, contour = 0, stray = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const Color c = image.At(x, y);
      if (c.a == 0) continue;
      const glm::vec2 p{static_cast<float>(x), static_cast<float>(y)};
      const bool near =
          p.x >= box->x - 3 && p.x <= box->Right() + 3 && p.y >= box->y - 3 && p.y <= box->Bottom() + 3;
      if (!near) ++stray;
      if (c == style.paint.At({0, 0})) ++body;
      if (c == colors::kBlack) ++contour;
    }
  }
  EXPECT_GT(body, 200);
  EXPECT_GT(contour, 100);
  EXPECT_EQ(stray, 0);

  // A font folder without the fonts draws nothing rather than failing.
  std::unique_ptr<FontLibrary> missing = FontLibrary::Create("/nonexistent/fonts");
  ASSERT_NE(missing, nullptr);
  Image blank(64, 64);
  EXPECT_FALSE(Canvas(blank).DrawText(*missing, "x", {32, 32}, style).has_value());
  EXPECT_EQ(blank, Image(64, 64));
}

class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "art_test_XXXXXX").string();
    path_ = mkdtemp(templ.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(Png, RoundTripKeepsEveryPixelAndRejectsNonImages) {
  const TempDir dir;
  // A design has opaque, transparent and partly transparent pixels, which is what a PNG must keep.
  const Image design = StrikerDesign(4, 96);
  ASSERT_TRUE(SavePng(design, dir.path() / "design.png"));
  const std::optional<Image> loaded = LoadPng(dir.path() / "design.png");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, design);

  std::ofstream(dir.path() / "not.png") << "not an image";
  EXPECT_FALSE(LoadPng(dir.path() / "not.png").has_value());
  EXPECT_FALSE(LoadPng(dir.path() / "missing.png").has_value());
  EXPECT_FALSE(SavePng(design, dir.path() / "no" / "such" / "folder.png"));
}

// The lines sit where the game's world coordinates put them: 20 pixels per unit for an 11 x 16 unit image
// (pitch 10 x 15 plus the default half-unit margin), +z at the top.
TEST(PitchTexture, LinesLieAtTheirWorldPositions) {
  const Image pitch = PitchTexture(220, 320);
  auto px = [](float x, float z) {
    return glm::ivec2(static_cast<int>((x + 5.5f) * 20), static_cast<int>((8.0f - z) * 20) - 1);
  };
  auto isChalk = [](Color c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  auto isGrass = [](Color c) { return c.g > c.r + 40 && c.g > c.b + 40; };
  struct Probe {
    const char* what;
    glm::vec2 world;
    bool chalk;
  };
  const std::vector<Probe> probes{
      {"halfway line", {2.5f, 0.0f}, true},
      {"centre spot", {0.0f, 0.0f}, true},
      {"centre circle", {0.0f, 1.45f}, true},
      {"goal line +z", {3.5f, 7.5f}, true},
      {"goal line -z", {-3.5f, -7.5f}, true},
      {"grass in a half", {2.5f, 3.0f}, false},
      {"grass inside the circle", {0.5f, 0.7f}, false},
      {"grass beyond the goal line", {0.0f, 7.8f}, false},
      {"penalty spot", {0.0f, 7.5f - 1.65f}, true},
      {"penalty area front", {1.0f, -7.5f + 2.3f}, true},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    const glm::ivec2 at = px(p.world.x, p.world.y);
    const Color c = pitch.At(at.x, at.y + 1);
    EXPECT_EQ(p.chalk ? isChalk(c) : isGrass(c), true) << int{c.r} << "," << int{c.g} << "," << int{c.b};
  }
  // Touchline at x = 5: column 210 is the line's middle.
  EXPECT_TRUE(isChalk(pitch.At(209, 100)) || isChalk(pitch.At(210, 100)));
  EXPECT_TRUE(isGrass(pitch.At(200, 100)));
}

TEST(GeneratedArt, DesignsAvatarsAndIconsAreDistinctRoundPictures) {
  ASSERT_GE(StrikerDesignCount(), 8);
  ASSERT_GE(AvatarCount(), 8);
  std::vector<Image> designs;
  designs.reserve(static_cast<size_t>(StrikerDesignCount()));
  for (int i = 0; i < StrikerDesignCount(); ++i) designs.push_back(StrikerDesign(i, 64));
  std::vector<Image> avatars;
  avatars.reserve(static_cast<size_t>(AvatarCount()));
  for (int i = 0; i < AvatarCount(); ++i) avatars.push_back(Avatar(i, 64));
  // The two default sides: a blue first design and a red second one.
  const Color blue = designs[0].MeanColor(), red = designs[1].MeanColor();
  EXPECT_GT(blue.b, blue.r + 60);
  EXPECT_GT(red.r, red.b + 60);
  for (const auto* set : {&designs, &avatars}) {
    for (size_t i = 0; i < set->size(); ++i) {
      const Image& a = (*set)[i];
      // Round: opaque in the middle, transparent in the corners.
      EXPECT_EQ(a.At(32, 32).a, 255);
      EXPECT_EQ(a.At(0, 0).a, 0);
      EXPECT_EQ(a.At(63, 63).a, 0);
      for (size_t j = i + 1; j < set->size(); ++j) {
        EXPECT_GT(MeanPixelDistance(a, (*set)[j]), 40.0f) << "pictures " << i << " and " << j;
      }
    }
  }
  for (const Image& icon : {CoinIcon(64), GemIcon(64), BallTexture(64)}) {
    EXPECT_EQ(icon.At(32, 32).a, 255);
    EXPECT_EQ(icon.At(1, 1).a, 0);
  }
  EXPECT_GT(CoinIcon(64).MeanColor().r, CoinIcon(64).MeanColor().b + 80);  // gold
  EXPECT_GT(GemIcon(64).MeanColor().b, GemIcon(64).MeanColor().r + 60);    // blue stone
  // Same request, same pixels: the art is data, not chance.
  EXPECT_EQ(StrikerDesign(7, 64), designs[7]);
}

// --- Sound ------------------------------------------------------------------------------------------

// The game's sound table, spelled out here so a name missing from the library is caught.
const std::vector<std::string> kGameSounds{
    "click",        "background",   "kick", "hit_piller",  "whistle",  "whistle_slow",
    "goaled",       "crowd",        "clap", "freeze",      "chat",     "player_turn",
    "point_scored", "foul",         "tick", "player_left", "gameover", "win",
    "coin_collect", "striker_drag", "hit",  "hit_pillar",  "lost"};

int Peak(const Sound& s) {
  int peak = 0;
  for (int16_t v : s.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak;
}

// Zero crossings per second over half: a rough pitch that tells a thump from a whistle.
double CrossingHz(const Sound& s) {
  int crossings = 0;
  for (size_t i = 1; i < s.samples.size(); ++i) crossings += (s.samples[i - 1] < 0) != (s.samples[i] < 0);
  return crossings / 2.0 / s.Seconds();
}

double Rms(const Sound& s, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count; ++i) sum += static_cast<double>(s.samples[i]) * s.samples[i];
  return std::sqrt(sum / static_cast<double>(count));
}

TEST(Sounds, EveryGameSoundIsAudibleUnclippedAndOfSensibleLength) {
  const std::set<std::string> listed(SoundNames().begin(), SoundNames().end());
  EXPECT_EQ(listed, std::set<std::string>(kGameSounds.begin(), kGameSounds.end()));
  for (const std::string& name : kGameSounds) {
    SCOPED_TRACE(name);
    const std::optional<Sound> s = MakeSound(name);
    ASSERT_TRUE(s.has_value());
    EXPECT_GE(s->Seconds(), 0.03);
    EXPECT_LE(s->Seconds(), 30.0);
    // Below full scale (no flattened peaks) yet clearly audible.
    EXPECT_LT(Peak(*s), 32767 * 95 / 100);
    EXPECT_GT(Peak(*s), 32767 / 4);
    EXPECT_GT(Rms(*s, 0, s->samples.size()), 300.0);
    // A one-shot ends in silence, so stopping at its end never clicks.
    if (!IsSeamlessLoop(name)) {
      EXPECT_LT(std::abs(s->samples.back()), 200);
    }
  }
}

TEST(Sounds, UnknownNamesGiveNothing) {
  for (const char* name : {"", "Click", "hit_pilar", "kick ", "music"}) {
    EXPECT_FALSE(MakeSound(name).has_value()) << name;
    EXPECT_FALSE(IsSeamlessLoop(name));
  }
}

TEST(Sounds, CharacterFitsTheName) {
  // A whistle is a high tone, a kick a low thump, a click short.
  EXPECT_GT(CrossingHz(*MakeSound("whistle")), 2000);
  EXPECT_GT(CrossingHz(*MakeSound("whistle_slow")), 2000);
  EXPECT_LT(CrossingHz(*MakeSound("kick")), 400);
  EXPECT_LT(MakeSound("click")->Seconds(), 0.15);
  EXPECT_LT(MakeSound("kick")->Seconds(), 0.5);
  EXPECT_GT(MakeSound("background")->Seconds(), 8);
  // The waiting clock ticks once a second when looped.
  EXPECT_NEAR(MakeSound("tick")->Seconds(), 1.0, 1e-3);
  EXPECT_EQ(MakeSound("goaled")->samples, MakeSound("goaled")->samples);
}

// A seamless loop neither jumps where its end meets its start nor fades in or out there.
TEST(Sounds, LoopsJoinSeamlessly) {
  for (const char* name : {"background", "crowd"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(IsSeamlessLoop(name));
    const Sound s = *MakeSound(name);
    std::vector<int> steps;
    for (size_t i = 1; i < s.samples.size(); ++i) steps.push_back(std::abs(s.samples[i] - s.samples[i - 1]));
    std::sort(steps.begin(), steps.end());
    const int typicalLargeStep = steps[steps.size() * 99 / 100];
    EXPECT_LE(std::abs(s.samples.front() - s.samples.back()), typicalLargeStep);
    const size_t window = Sound::kSampleRate / 10;
    const double whole = Rms(s, 0, s.samples.size());
    for (const double edge : {Rms(s, 0, window), Rms(s, s.samples.size() - window, window)}) {
      EXPECT_GT(edge, whole * 0.3);
      EXPECT_LT(edge, whole * 3.0);
    }
  }
}

TEST(Sounds, WavEncodingIsReadBackBySdl) {
  const Sound s = *MakeSound("coin_collect");
  const std::vector<uint8_t> wav = EncodeWav(s);
  SDL_AudioSpec wavFormat{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1, &wavFormat,
                           &buffer, &length),
            nullptr)
      << SDL_GetError();
  EXPECT_EQ(wavFormat.freq, Sound::kSampleRate);
  EXPECT_EQ(wavFormat.format, AUDIO_S16LSB);
  EXPECT_EQ(wavFormat.channels, 1);
  ASSERT_EQ(length, s.samples.size() * 2);
  std::vector<int16_t> back(s.samples.size());
  std::memcpy(back.data(), buffer, length);
  SDL_FreeWAV(buffer);
  EXPECT_EQ(back, s.samples);
}

}  // namespace
}  // namespace art
