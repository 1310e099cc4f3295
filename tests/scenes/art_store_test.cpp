// Generated art kept on disk: read back pixel for pixel, never trusted when damaged, and used by a device's
// art cache so a second run draws nothing it drew before.
#include "scenes/art_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "scenes/art_cache.h"

namespace {

namespace fs = std::filesystem;

class ArtStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("art_store_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static art::Image Picture() {
    art::Image image(5, 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x)
        image.Set(x, y, art::Color{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(80 * y), 7, 200});
    }
    return image;
  }

  fs::path FileOf(const scenes::ArtStore& store, const std::string& key) const {
    return store.folder() / (key + ".art");
  }

  fs::path folder_;
};

std::vector<std::uint8_t> Bytes(const engine::Texture& texture) {
  const auto pixels = texture.rgbaTopDown();
  return {pixels.begin(), pixels.end()};
}

TEST_F(ArtStoreTest, KeepsAPicturePixelForPixelUnderTheGeneratorsVersion) {
  const scenes::ArtStore store(folder_);
  EXPECT_FALSE(store.Load("pitch_0.5"));
  ASSERT_TRUE(store.Save("pitch_0.5", Picture()));
  EXPECT_EQ(store.folder(), folder_ / std::string(scenes::ArtStore::GeneratorVersion()));
  const auto loaded = scenes::ArtStore(folder_).Load("pitch_0.5");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, Picture());
  // Sounds beside the pictures, under their own kind: a picture's file is no sound.
  const art::Sound sound{{0, 1200, -32768, 32767, 5}};
  ASSERT_TRUE(store.SaveSound("kick", sound));
  EXPECT_EQ(store.LoadSound("kick")->samples, sound.samples);
  fs::copy_file(store.folder() / "kick.snd", FileOf(store, "kick"));
  EXPECT_FALSE(store.Load("kick"));
  // A key that could leave the folder or hide a file is never a file name.
  for (const char* key : {"../x", "a/b", ".hidden", ""}) EXPECT_FALSE(store.Save(key, Picture())) << key;
}

TEST_F(ArtStoreTest, ADamagedFileIsMissingAndTheNextSaveMendsIt) {
  const scenes::ArtStore store(folder_);
  ASSERT_TRUE(store.Save("ball", Picture()));
  const fs::path file = FileOf(store, "ball");
  const auto size = fs::file_size(file);
  // Each damage on a fresh copy: a flipped pixel byte, a cut tail, a longer file, a header that lies.
  const std::function<void()> damages[] = {
      [&] {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size - 2));
        f.put('\x5a');
      },
      [&] { fs::resize_file(file, size - 1); },
      [&] { std::ofstream(file, std::ios::app | std::ios::binary) << 'x'; },
      [&] {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);
        f.put('\x7f');  // width
      },
  };
  for (std::size_t i = 0; i < std::size(damages); ++i) {
    ASSERT_TRUE(store.Save("ball", Picture()));
    damages[i]();
    EXPECT_FALSE(store.Load("ball")) << "damage " << i;
  }
  ASSERT_TRUE(store.Save("ball", Picture()));
  EXPECT_EQ(store.Load("ball"), Picture());
}

TEST_F(ArtStoreTest, ADeviceDrawsOnlyWhatNoEarlierRunKept) {
  auto store = std::make_shared<const scenes::ArtStore>(folder_);
  int drawn = 0;
  auto draw = [&] {
    ++drawn;
    return Picture();
  };
  std::shared_ptr<engine::Texture> first;
  {
    engine::Device device;
    scenes::ArtCache::Of(device).KeepOnDisk(store);
    first = scenes::ArtCache::Of(device).Texture("dot", draw);
    scenes::ArtCache::Of(device).Texture("dot", draw);
  }
  EXPECT_EQ(drawn, 1);
  engine::Device later;
  scenes::ArtCache::Of(later).KeepOnDisk(store);
  const auto again = scenes::ArtCache::Of(later).Texture("dot", draw);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(Bytes(*again), Bytes(*first));

  // Damaged on disk: drawn again, and kept mended.
  fs::resize_file(FileOf(*store, "dot"), 10);
  engine::Device third;
  scenes::ArtCache::Of(third).KeepOnDisk(store);
  EXPECT_EQ(Bytes(*scenes::ArtCache::Of(third).Texture("dot", draw)), Bytes(*first));
  EXPECT_EQ(drawn, 2);
  EXPECT_EQ(store->Load("dot"), Picture());
}

}  // namespace
