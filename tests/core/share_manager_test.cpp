// The share sheet as a player meets it: a part of the game hands ShareManager its text, the "Share Via"
// sheet comes up at the end of the frame with the subject and the text, Copy puts the text on SDL's
// clipboard and Mail opens a draft through the desktop's handler (no shell).
#include "core/share_manager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/share_texts.h"
#include "platform/app.h"
#include "platform/share.h"
#include "support/game_device.h"

namespace {

using engine::share::ShareSheet;

constexpr const char* kLink = "https://brevanta.example/play";

TEST(ShareTexts, EachCallersTextIsItsOwnFollowedByTheLink) {
  namespace texts = core::share_texts;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {texts::App(kLink),
       "I'm winnning at Brevanta. Think you can beat me?\nDownload today and join me for an exciting match\n"
       "https://brevanta.example/play"},
      {texts::Carrom(kLink),
       "I'm playing Brevanta.\nDownload today and join me!\nhttps://brevanta.example/play"},
      {texts::MatchWon(12500, kLink),
       "I earned 12500 coins playing Brevanta, the most fun soccer game. Download now and join me!\n"
       "https://brevanta.example/play"},
      {texts::PrivateMatchCode("4821", kLink),
       "Join me for a round of Soccer game using the PRIVATE MATCH code 4821.\nClick on the link to download "
       "this awesome,fun game BREVANTA!\nhttps://brevanta.example/play"},
  };
  for (const auto& [made, expected] : cases) EXPECT_EQ(made, expected);
}

TEST(ShareSheetMail, ADraftCarriesTheSubjectAndTextEncodedSoNothingInThemAddsAHeader) {
  EXPECT_EQ(ShareSheet::MailDraftLink("Hi & bye", "a=b\nc?d é"),
            "mailto:?subject=Hi%20%26%20bye&body=a%3Db%0D%0Ac%3Fd%20%C3%A9");
  EXPECT_EQ(ShareSheet::MailDraftLink("s", "x\r\ny"), "mailto:?subject=s&body=x%0D%0Ay");
  EXPECT_EQ(ShareSheet::MailDraftLink("s", "&cc=spy@example.com"),
            "mailto:?subject=s&body=%26cc%3Dspy%40example.com");
}

class ShareSheetTest : public ::testing::Test {
 protected:
  ShareSheetTest() : phone_(Options()) {}
  engine::DeviceOptions Options() {
    // The clipboard lives in SDL's video subsystem; a test machine has no display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    engine::DeviceOptions options = support::Phone();
    options.app = engine::App::Create(nullptr, nullptr, [this](const std::vector<std::string>& argv) {
      launched_.push_back(argv);
      return true;
    });
    return options;
  }
  core::ShareManager& AddShareManager(const std::string& name) {
    auto& share = phone_.device.CreateGameObject(name).AddComponent<core::ShareManager>();
    phone_.device.Tick(1.0 / 60);
    return share;
  }

  support::GameDevice phone_;
  std::vector<std::vector<std::string>> launched_;
};

TEST_F(ShareSheetTest, TheSheetShowsAfterTheFrameAndCopiesTheTextToTheClipboardOrOpensAMailDraft) {
  AddShareManager("First Share");
  core::ShareManager& share = AddShareManager("Share");
  {
    engine::DeviceScope scope(phone_.device);
    ASSERT_EQ(core::ShareManager::insatnce, &share) << "the component created last";
  }
  share.subject = "Brevanta";
  const std::string text = core::share_texts::App(share.link);
  share.ShareAndroidText(text);
  EXPECT_FALSE(phone_.Shown(ShareSheet::ROOT)) << "not inside the frame that asked";
  phone_.device.Tick(1.0 / 60);
  ASSERT_TRUE(phone_.Shown(ShareSheet::ROOT));
  EXPECT_EQ(phone_.TextOf("Share Via/Card/Band/Title"), "Share Via");
  EXPECT_EQ(phone_.TextOf(ShareSheet::SUBJECT), "Brevanta");
  EXPECT_EQ(phone_.TextOf(ShareSheet::TEXT), text);

  ASSERT_TRUE(phone_.Tap(ShareSheet::COPY));
  EXPECT_EQ(phone_.TextOf(ShareSheet::STATUS), "Copied to the clipboard.");
  char* copied = SDL_GetClipboardText();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(std::string(copied), text);
  SDL_free(copied);
  EXPECT_TRUE(launched_.empty());

  ASSERT_TRUE(phone_.Tap(ShareSheet::MAIL));
  ASSERT_EQ(launched_.size(), 1u);
  EXPECT_EQ(launched_[0],
            (std::vector<std::string>{"xdg-open", ShareSheet::MailDraftLink("Brevanta", text)}));
  EXPECT_FALSE(phone_.Shown(ShareSheet::ROOT));

  // A room code's share brings the sheet back with its own text; Close only closes it.
  share.ShareRoomId(core::share_texts::PrivateMatchCode("1234", share.link));
  phone_.device.Tick(1.0 / 60);
  EXPECT_NE(phone_.TextOf(ShareSheet::TEXT).find("PRIVATE MATCH code 1234."), std::string::npos);
  ASSERT_TRUE(phone_.Tap(ShareSheet::CLOSE));
  EXPECT_FALSE(phone_.Shown(ShareSheet::ROOT));
  EXPECT_EQ(launched_.size(), 1u);
}

}  // namespace
