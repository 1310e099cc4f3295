// A striker bought and equipped through the real `brevanta --headless --driver` program, by clicks on the
// store's paths, as QA scripts do; the profile and the analytics log beside it keep the purchase.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/menu_screen.h"
#include "scenes/store_panel.h"
#include "support/program.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
namespace store_paths = scenes::store_panel;

// Takes `fields` by value, so the "cmd" key goes into the function's own copy; a call without
// fields starts from an empty object. Command("step", {{"seconds", 1.5}}) gives
// {"cmd":"step","seconds":1.5}.
json Command(std::string cmd, json fields = json::object()) {
  fields["cmd"] = std::move(cmd);
  return fields;
}

// Runs the program over `commands` and returns one reply per command.
std::vector<json> RunDriver(const fs::path& dir, const std::vector<json>& commands) {
  std::string script;
  // dump() without an indent writes one line and escapes line breaks inside strings, so the
  // newline added here is what ends a command.
  for (const json& c : commands) script += c.dump() + "\n";
  const support::Finished run = support::Run(
      {support::GameProgramPath(), "--headless", "--driver", "--profile", (dir / "profile.db").string()},
      script);
  // EXPECT and not ASSERT, because the fatal macros need a function that returns void. Replies
  // printed before a failure are still parsed below.
  EXPECT_EQ(run.status, 0) << run.output << run.log;
  const std::string& output = run.output;
  std::vector<json> replies;
  std::istringstream lines(output);
  // Every line of the output has to be a whole JSON document: parse throws on anything else, a
  // blank line included, and that fails the test.
  for (std::string reply; std::getline(lines, reply);) replies.push_back(json::parse(reply));
  return replies;
}

TEST(StoreDriver, APlayerBuysAndEquipsAStrikerByClickingTheStoresPaths) {
  // The process id keeps runs at the same time apart. What an earlier process with the same id
  // left is removed first, or its analytics lines would join the events compared at the end.
  const fs::path dir = fs::temp_directory_path() / ("brevanta-store-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string button = store_paths::RowPath(4, "Button");
  // The checks below pick replies by position in this list, counted from 0, so a command added in
  // the middle shifts every index after it.
  const std::vector<json> commands = {
      Command("prefs.set", {{"key", "name"}, {"text", "Ann"}}),
      Command("prefs.set", {{"key", "existing_player_v1.5"}, {"int", 0}}),
      Command("prefs.set", {{"key", "show_help"}, {"int", 0}}),
      Command("prefs.set", {{"key", "coins"}, {"int", 6000}}),
      Command("load", {{"scene", "menu"}}),
      Command("step", {{"seconds", 1.5}}),
      Command("click", {{"path", scenes::menu_screen::kShop}}),
      Command("text", {{"path", store_paths::RowPath(4, "Button/Price")}}),
      Command("click", {{"path", button}}),
      Command("text", {{"path", store_paths::kBuyMessage}}),
      Command("click", {{"path", store_paths::kBuyConfirm}}),
      Command("step", {{"seconds", 0.1}}),
      Command("active", {{"path", store_paths::RowPath(4, "Selector")}}),
      Command("text", {{"path", store_paths::kCoins}}),
      Command("prefs.get", {{"key", "coins"}}),
      Command("prefs.get", {{"key", "strikers"}}),
      Command("prefs.get", {{"key", "striker"}}),
      // An owned design is used with one click, at no charge.
      Command("click", {{"path", store_paths::RowPath(1, "Button")}}),
      Command("prefs.get", {{"key", "striker"}}),
      Command("sounds"),
      // With sound off the store is silent.
      Command("prefs.set", {{"key", "audio"}, {"int", 0}}),
      Command("click", {{"path", store_paths::RowPath(0, "Button")}}),
      Command("sounds"),
      Command("prefs.get", {{"key", "striker"}}),
      Command("click", {{"path", store_paths::kClose}}),
      Command("quit"),
  };
  const std::vector<json> replies = RunDriver(dir, commands);
  // Fatal, because the indexed checks below hold only when each command has its reply.
  ASSERT_EQ(replies.size(), commands.size());
  for (std::size_t i = 0; i < replies.size(); ++i)
    EXPECT_TRUE(replies[i]["ok"].get<bool>()) << commands[i].dump() << " -> " << replies[i].dump();
  EXPECT_EQ(replies[7]["text"], "5000");
  EXPECT_EQ(replies[9]["text"], "Buy this striker for 5000 coins?");
  EXPECT_EQ(replies[12]["active"], true);
  // 6000 coins less the price of 5000.
  EXPECT_EQ(replies[13]["text"], "1000");
  EXPECT_EQ(replies[14]["int"], 1000);
  // No list was stored before the purchase, so it starts from the free designs 0 and 1, and 4 is
  // appended.
  EXPECT_EQ(replies[15]["text"], "0:1:4");
  EXPECT_EQ(replies[16]["int"], 4);
  EXPECT_EQ(replies[18]["int"], 1);
  // Searched and not compared whole, as other sounds may stand beside the purchase's.
  const json heard = replies[19]["sounds"];
  EXPECT_NE(std::find(heard.begin(), heard.end(), "coin_collect"), heard.end()) << heard.dump();
  // Reading the sounds empties the record, so this reply covers only what followed the previous
  // reading.
  EXPECT_EQ(replies[22]["sounds"], json::array());
  EXPECT_EQ(replies[23]["int"], 0);

  std::ifstream log(dir / "profile-analytics.jsonl");
  std::vector<std::string> events;
  for (std::string line; std::getline(log, line);) events.push_back(json::parse(line)["event"]);
  // Equipping the owned designs 1 and 0 adds no event.
  EXPECT_EQ(events, (std::vector<std::string>{"BuyStrikerClick", "PurchasedStriker"}));
  fs::remove_all(dir);
}

}  // namespace
