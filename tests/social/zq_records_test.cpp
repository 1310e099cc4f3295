// The player records: their JSON form (the backend's stored format), the checked reader, the merge
// with the profile store in both directions, and the exact text of a save.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/profile_keys.h"
#include "platform/engine.h"
#include "social/zq_leaderboard_local_player.h"
#include "social/zq_leaderboard_player.h"
#include "social/zq_leaderboards.h"

namespace social::ZQModel {
namespace {

namespace profile = core::profile;
using Timestamp = ZQLeaderboards::Timestamp;

TEST(ZQLeaderboardPlayer, WritesTheTwelveMembersInOrderWithTheirDefaults) {
  // The text is compared whole, so member order counts as well as the values. Four defaults are
  // neither zero nor empty: avatar -1, level 1, strikers "0:1" and freeze 20.
  EXPECT_EQ(ZQLeaderboardPlayer().ToJsonText(),
            R"({"name":"","id":"","points":0,"avatar":-1,"coins":0,"level":1,"rank":0,"gems":0,)"
            R"("timestamp":"","striker":0,"strikers":"0:1","freeze":20})");
  ZQLeaderboardPlayer player;
  player.name = "Ada";
  player.id = "42";
  player.points = 450;
  player.coins = 7000;
  player.level = 3;
  player.timestamp = "638000000000000000";
  player.striker = 4;
  player.strikers = "0:1:4";
  const ZQLeaderboardPlayer copy(player);
  EXPECT_EQ(copy, player);
  // Equality after a round trip shows that writer and reader agree on the members; one known to
  // just one side would come back as its default.
  EXPECT_EQ(ZQLeaderboardPlayer::Parse(player.ToJsonText()), player);
}

TEST(ZQLeaderboardPlayer, ReadsOnlyObjectsWithMembersOfTheirOwnType) {
  struct Case {
    const char* text;
    bool record;
  };
  // One bad member rejects the whole record. The two coins values lie just outside a 32-bit range:
  // narrowed unchecked, 4294967296 would become 0 and -2147483649 would become 2147483647. A null
  // is not treated as an absent member, and 1.5 is not cut to 1.
  const Case cases[] = {
      {R"({"name":"Ada","id":"42","points":5})", true},  // absent members keep their defaults
      {R"({"id":"42","unknown":[1,2]})", true},          // unknown members are ignored
      {"{}", true},
      {"", false},
      {"not json", false},
      {"[]", false},
      {R"("a text")", false},
      {"42", false},
      {R"({"id":42})", false},
      {R"({"points":"5"})", false},
      {R"({"points":1.5})", false},
      {R"({"coins":4294967296})", false},
      {R"({"coins":-2147483649})", false},
      {R"({"strikers":null})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ZQLeaderboardPlayer::Parse(c.text).has_value(), c.record) << c.text;
  // The reader checks type and range, not sense: negative coins pass. Members left out keep the
  // record's defaults, not zero.
  const auto partial = ZQLeaderboardPlayer::Parse(R"({"name":"Ada","coins":-5})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->coins, -5);
  EXPECT_EQ(partial->avatar, -1);
  EXPECT_EQ(partial->freeze, 20);
}

TEST(ZQLeaderboardPlayer, ANameThatIsNotUtf8IsWrittenNotThrown) {
  ZQLeaderboardPlayer player;
  // The byte 0xff cannot occur in UTF-8, and nlohmann's dump throws on such text unless told to
  // replace or ignore it.
  player.name = "Ada\xff";
  const auto back = ZQLeaderboardPlayer::Parse(player.ToJsonText());
  ASSERT_TRUE(back);
  // Searching backwards from position 0 is a prefix test. What becomes of the bad byte is left
  // open.
  EXPECT_EQ(back->name.rfind("Ada", 0), 0u);
}

TEST(ZQLeaderboards, PeriodLookupsAndRequests) {
  EXPECT_EQ(ZQLeaderboardExtension::StringValue(Timestamp::AllTime), "alltime");
  EXPECT_EQ(ZQLeaderboardExtension::StringValue(Timestamp::Monthly), "monthly");
  EXPECT_EQ(ZQLeaderboardExtension::StringValue(Timestamp::Weekly), "weekly");
  EXPECT_EQ(ZQLeaderboardExtension::AWSLambdaFunction(Timestamp::AllTime), "ZQLFetchAllTimeScores-dev");
  EXPECT_EQ(ZQLeaderboardExtension::AWSLambdaFunction(Timestamp::Monthly), "ZQLFetchMonthlyScores-dev");
  EXPECT_EQ(ZQLeaderboardExtension::AWSLambdaFunction(Timestamp::Weekly), "ZQLFetchWeeklyScores-dev");
  // Numbers outside the three periods give an empty text, so the lookups must not index a table
  // unchecked.
  EXPECT_EQ(ZQLeaderboardExtension::StringValue(static_cast<Timestamp>(3)), "");
  EXPECT_EQ(ZQLeaderboardExtension::AWSLambdaFunction(static_cast<Timestamp>(-1)), "");
  // The order matters here too: a plain nlohmann::json sorts its keys and would put max before
  // min, so the payload needs an order-keeping type.
  EXPECT_EQ(ZQLeaderboards::ZQLListingPayload{}.ToJson().dump(),
            R"({"key":"brevanta","min":0,"max":100,"userId":""})");

  // Empty details are a valid answer and differ from an unreadable one, which gives no value at
  // all.
  EXPECT_EQ(ZQLeaderboards::ZQLUserDataResponse::Parse(R"({"details":""})")->details, "");
  // The details are JSON text inside a JSON string. Parsing the answer removes the outer escaping
  // only; the record within is still text to be parsed separately.
  EXPECT_EQ(ZQLeaderboards::ZQLUserDataResponse::Parse(R"({"details":"{\"id\":\"1\"}"})")->details,
            R"({"id":"1"})");
  for (const char* bad : {"", "[]", R"({"details":5})", R"({"other":""})"}) {
    EXPECT_FALSE(ZQLeaderboards::ZQLUserDataResponse::Parse(bad)) << bad;
  }
}

TEST(ZQLeaderboards, SharedIsOnePerDevice) {
  engine::Device first;
  engine::Device second;
  ZQLeaderboards* a = nullptr;
  ZQLeaderboards* b = nullptr;
  {
    // Shared takes no argument and finds its device through the scope in force, so a call needs
    // the right DeviceScope around it.
    engine::DeviceScope scope(first);
    a = &ZQLeaderboards::Shared();
    EXPECT_EQ(a, &ZQLeaderboards::Shared());
    EXPECT_EQ(&a->device(), &first);
  }
  {
    engine::DeviceScope scope(second);
    b = &ZQLeaderboards::Shared();
  }
  // Both pointers are used after their scopes have ended: an instance belongs to its device, not
  // to the scope. Until a record is set, LocalPlayer is null.
  EXPECT_NE(a, b);
  EXPECT_EQ(a->LocalPlayer(), nullptr);
}

TEST(ZQLeaderboardLocalPlayer, RanksArePerPeriodAndZeroWhenNone) {
  ZQLeaderboardLocalPlayer player;
  EXPECT_EQ(player.GetRank(Timestamp::Weekly), 0);
  player.SetRank(Timestamp::Weekly, 7);
  // Five billion does not fit in 32 bits, so a rank narrowed anywhere on its way in or out would
  // fail the check below.
  player.SetRank(Timestamp::AllTime, 5000000000LL);
  EXPECT_EQ(player.GetRank(Timestamp::Weekly), 7);
  EXPECT_EQ(player.GetRank(Timestamp::AllTime), 5000000000LL);
  EXPECT_EQ(player.GetRank(Timestamp::Monthly), 0);
  // The ranks are not part of the record's JSON.
  EXPECT_EQ(player.ToJsonText(), ZQLeaderboardPlayer().ToJsonText());
}

TEST(ZQLeaderboardLocalPlayer, ADownloadWinsEveryFieldAndAnUploadNeverLowersABalance) {
  engine::Device device;
  engine::Prefs& store = device.prefs();
  ZQLeaderboardPlayer cloud;
  cloud.name = "Ada";
  cloud.id = "42";
  cloud.points = 900;
  cloud.avatar = 3;
  cloud.coins = 100;
  cloud.level = 4;
  cloud.gems = 2;
  cloud.timestamp = "638000000000000000";
  cloud.striker = 5;
  cloud.strikers = "0:1:5";
  cloud.freeze = 7;
  ZQLeaderboardLocalPlayer record(cloud);
  // The profile starts with far more coins than the cloud has, so reading 100 afterwards shows
  // that a download may lower a balance.
  profile::SetInt(store, profile::COINS, 99999);
  record.SaveLocally(store);
  EXPECT_EQ(profile::GetString(store, profile::NAME), "Ada");
  // Some names differ between the two sides: the record's points are the profile's XP, and its
  // timestamp is the profile's MASTER_STRIKE_TIME.
  EXPECT_EQ(profile::GetInt(store, profile::XP), 900);
  EXPECT_EQ(profile::GetInt(store, profile::AVATAR), 3);
  EXPECT_EQ(profile::GetInt(store, profile::COINS), 100);
  EXPECT_EQ(profile::GetInt(store, profile::LEVEL), 4);
  EXPECT_EQ(profile::GetInt(store, profile::GEMS), 2);
  EXPECT_EQ(profile::GetString(store, profile::MASTER_STRIKE_TIME), "638000000000000000");
  EXPECT_EQ(profile::GetInt(store, profile::STRIKER), 5);
  EXPECT_EQ(profile::GetString(store, profile::STRIKERS), "0:1:5");
  EXPECT_EQ(profile::GetInt(store, profile::FREEZE), 7);

  // The store wins, except that XP, coins and gems never go down; the raised values are written back.
  profile::SetString(store, profile::NAME, "Ada L");
  // The profile is set below the record for XP (800 against 900) and coins (50 against 100) but
  // above it for gems (9 against 2), so both outcomes of taking the larger value are seen.
  profile::SetInt(store, profile::XP, 800);
  profile::SetInt(store, profile::COINS, 50);
  profile::SetInt(store, profile::GEMS, 9);
  // Freeze drops from 7 to 6 and the record follows: it is not among the protected balances, so a
  // spent one stays spent.
  profile::SetInt(store, profile::FREEZE, 6);
  profile::SetInt(store, profile::STRIKER, 1);
  record.Refresh(store);
  EXPECT_EQ(record.name, "Ada L");
  EXPECT_EQ(record.points, 900);
  EXPECT_EQ(record.coins, 100);
  EXPECT_EQ(record.gems, 9);
  EXPECT_EQ(record.freeze, 6);
  EXPECT_EQ(record.striker, 1);
  EXPECT_EQ(profile::GetInt(store, profile::XP), 900);
  EXPECT_EQ(profile::GetInt(store, profile::COINS), 100);
  EXPECT_EQ(profile::GetInt(store, profile::GEMS), 9);
  // The merge leaves the id alone; it names the account and is not taken from the profile.
  EXPECT_EQ(record.id, "42");
}

TEST(ZQLeaderboardLocalPlayer, AnEmptyRecordMergedFromAFreshStoreHasOnePointAndTheFallbacks) {
  engine::Device device;
  ZQLeaderboardLocalPlayer record;
  // Nothing is stored, so the profile's fallbacks meet the record's own defaults. Avatar goes from
  // -1 to 0 because the profile wins there, while coins become 5000 because that is more than 0.
  record.Refresh(device.prefs());
  EXPECT_EQ(record.points, 1);
  // The merged XP is written back, so a fresh profile holds a stored 1 after its first merge.
  EXPECT_EQ(profile::GetInt(device.prefs(), profile::XP), 1);
  EXPECT_EQ(record.coins, 5000);
  EXPECT_EQ(record.gems, 0);  // an absent gem balance counts as none for the cloud
  EXPECT_EQ(record.avatar, 0);
  EXPECT_EQ(record.level, 1);
  EXPECT_EQ(record.timestamp, "636913312439118356");
  EXPECT_EQ(record.strikers, "0:1");
  EXPECT_EQ(record.freeze, 20);
}

TEST(ZQLeaderboardLocalPlayer, TheSaveTextIsTheEnvelopeAroundTheRequestAroundTheRecord) {
  ZQLeaderboardLocalPlayer record;
  record.name = "Ada";
  record.id = "42";
  // The score in the text comes from these points; the delta is whatever the caller passes. Here
  // both are 50.
  record.points = 50;
  // For texts without quotes or backslashes: a record quote is three backslashes and a quote, a
  // request quote one backslash and a quote.
  EXPECT_EQ(
      record.SavePayload("42", 50),
      R"({ "body": "{\"key\":\"brevanta\",\"userId\":\"42\",\"score\":50,\"scoreDelta\":50,)"
      R"(\"data\":\"{\\\"name\\\":\\\"Ada\\\",\\\"id\\\":\\\"42\\\",\\\"points\\\":50,)"
      R"(\\\"avatar\\\":-1,\\\"coins\\\":0,\\\"level\\\":1,\\\"rank\\\":0,\\\"gems\\\":0,)"
      R"(\\\"timestamp\\\":\\\"\\\",\\\"striker\\\":0,\\\"strikers\\\":\\\"0:1\\\",\\\"freeze\\\":20}\"}" })");

  // Whatever a name holds, decoding the envelope and then the data gives back the exact record.
  for (const std::string& name : {std::string(R"(Ada "The \ Boss")"), std::string(R"(\")"),
                                  std::string("__USER_DATA__"), std::string("tab\tline\n")}) {
    // Quotes and backslashes test the nested escaping, the tab and newline need escapes of their
    // own in JSON, and the underscored name would be damaged if the text were built by replacing
    // such a marker.
    record.name = name;
    const nlohmann::json envelope = nlohmann::json::parse(record.SavePayload("42", -1));
    // A quote that ended its string too early would break the parse above or add members, so a
    // single member shows the name stayed inside.
    ASSERT_EQ(envelope.size(), 1u);
    // The body is a string, not an object, and so is the data within it: three parses in all lead
    // back to the record.
    const nlohmann::json request = nlohmann::json::parse(envelope["body"].get<std::string>());
    EXPECT_EQ(request["key"], "brevanta");
    EXPECT_EQ(request["userId"], "42");
    EXPECT_EQ(request["score"], 50);
    // The score stays at the record's 50 while the delta is the -1 passed in, so the two are
    // independent.
    EXPECT_EQ(request["scoreDelta"], -1);
    EXPECT_EQ(request["data"].get<std::string>(), record.ToJsonText()) << name;
    EXPECT_EQ(ZQLeaderboardPlayer::Parse(request["data"].get<std::string>())->name, name);
  }
}

}  // namespace
}  // namespace social::ZQModel
