// What a chat bubble may show of a line from the other device: plain text without control characters or
// broken UTF-8, cut to the bubble's length by characters, never inside one.
#include "match/chat_line.h"

#include <gtest/gtest.h>

#include <string>

#include "match/match_end_panel.h"

namespace match {
namespace {

struct Line {
  const char* name;
  std::string raw;
  std::string shown;
};

class ChatLine : public ::testing::TestWithParam<Line> {};

TEST_P(ChatLine, KeepsPlainTextAndDropsWhatABubbleMustNotShow) {
  EXPECT_EQ(PlainChatLine(GetParam().raw, 12), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Match, ChatLine,
    ::testing::Values(
        Line{"Plain", "Nice shot!", "Nice shot!"},
        // Markup is text like any other: shown as typed (the bubbles read none), cut to the length.
        Line{"MarkupIsKeptAsText", "<b>hi</b>", "<b>hi</b>"},
        Line{"LongMarkupIsCut", "<color=#ff0000ff>x</color>", "<color=#ff00"},
        Line{"ControlCharactersGo", std::string("a\nb\tc\rd\x1b[31me\x7f") + "\xc2\x85" + "f", "abcd[31mef"},
        Line{"ANulInsideGoes", std::string("go\0al", 5), "goal"},
        Line{"CutByCharactersNotBytes",
             "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
             "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
             "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3"
             "\xa9"},
        Line{"BrokenUtf8Goes", "ok\xff\xc3(\xe2\x82\xed\xa0\x80!", "ok(!"},
        Line{"OverlongFormsGo", "a\xc0\xafz", "az"},
        Line{"FourByteCharactersStay", "gol \xf0\x9f\x98\x80", "gol \xf0\x9f\x98\x80"},
        Line{"SpacesAtTheEndsGo", "   hey   ", "hey"}, Line{"NothingLeft", "\n\x01\x02", ""}),
    [](const ::testing::TestParamInfo<Line>& line) { return std::string(line.param.name); });

// The double-coins offer rests for a day either side of the day of the month it was taken on; across a
// month's end the days are far apart.
TEST(DoubleCoinsOffer, RestsWithinOneDayOfTheMonthOfTheLastTake) {
  struct Case {
    int taken;
    int today;
    bool resting;
  };
  for (const Case& c : {Case{14, 14, true}, Case{14, 15, true}, Case{15, 14, true}, Case{14, 16, false},
                        Case{30, 1, false}, Case{1, 31, false}, Case{100, 1, false}, Case{100, 31, false}}) {
    EXPECT_EQ(MatchEndPanel::OfferResting(c.taken, c.today), c.resting) << c.taken << " / " << c.today;
  }
}

}  // namespace
}  // namespace match
