// The layering check on today's tree, and on a small tree of its own where each case writes one file
// with one include and reads what the check says about it.
#include "layering/include_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(Layering, TheSourceTreeKeepsItsDependenciesOneWay) {
  const std::vector<layering::Violation> violations = layering::CheckTree(BREVANTA_SOURCE_ROOT);
  std::string report;
  for (const layering::Violation& violation : violations) report += layering::Describe(violation) + "\n";
  EXPECT_TRUE(violations.empty()) << report;
}

class LayeringFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("brevanta-layering-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* file :
         {"src/platform/engine.h", "src/platform/engine/device.h", "src/platform/audio/internal/pcm.h",
          "src/core/profile.h", "src/core/internal/singleton.h", "src/match/ball.h", "src/menu/menu.h",
          "net/protocol/message.h", "net/transport/enet_client.h", "net/rooms_enet/enet_server.h",
          "net/cloud_api/functions.h", "server/rooms/service.h", "tests/support/harness.h",
          "src/scenes/art/canvas.h", "src/scenes/ui_builder.h"}) {
      Write(file, "#pragma once\n");
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }

  // What the check says about `file` holding `include` on its second line ("" when it is allowed).
  std::string Verdict(const std::string& file, const std::string& include) {
    Write(file, "// a source file\n#include " + include + "\n");
    std::string verdict;
    for (const layering::Violation& violation : layering::CheckTree(root_)) {
      EXPECT_EQ(violation.file, file);
      EXPECT_EQ(violation.line, 2);
      verdict += violation.reason;
    }
    fs::remove(root_ / file);
    return verdict;
  }

  fs::path root_;
};

TEST_F(LayeringFixture, EachFolderIncludesOnlyWhatItsRuleAllows) {
  struct Case {
    const char* file;
    const char* include;
    const char* verdict;  // a part of the reason, or "" for an allowed include
  };
  const Case cases[] = {
      // The game stands on the engine's public headers and on core/.
      {"src/match/a.cpp", "\"platform/engine.h\"", ""},
      {"src/match/a.cpp", "\"core/profile.h\"", ""},
      {"src/match/a.cpp", "\"ball.h\"", ""},
      {"src/match/a.cpp", "<vector>", ""},
      {"src/match/a.cpp", "\"platform/engine/device.h\"", "not src/platform/engine"},
      {"src/match/a.cpp", "\"menu/menu.h\"",
       "src/match may include src/platform/*.h, src/core; not src/menu"},
      {"src/match/a.cpp", "<menu/menu.h>", "not src/menu"},
      {"src/match/a.cpp", "\"carrom/board.h\"", "not src/carrom"},
      {"src/match/a.cpp", "\"core/internal/singleton.h\"", "src/core/internal is private to src/core"},
      {"src/match/a.cpp", "\"nowhere.h\"", "names no file"},
      {"src/core/a.cpp", "\"core/internal/singleton.h\"", ""},
      {"src/carrom/a.cpp", "\"match/ball.h\"", "not src/match"},
      {"src/scenes/a.cpp", "\"match/ball.h\"", ""},
      // The generated art is a leaf that every layer may draw with.
      {"src/scenes/a.cpp", "\"scenes/art/canvas.h\"", ""},
      {"src/app/a.cpp", "\"scenes/art/canvas.h\"", ""},
      {"src/scenes/art/a.cpp", "\"scenes/art/canvas.h\"", ""},
      {"src/scenes/art/a.cpp", "\"scenes/ui_builder.h\"",
       "src/scenes/art may include nothing outside itself"},
      {"src/scenes/art/a.cpp", "\"platform/engine.h\"", "not src/platform/*.h"},
      {"src/social/a.cpp", "\"protocol/message.h\"", "not net/protocol"},
      // The engine never includes the game nor the services; only its room client speaks the wire,
      // and only through the protocol and the client's host.
      {"src/platform/render/a.cpp", "\"platform/engine/device.h\"", ""},
      {"src/platform/engine.h", "\"platform/engine/device.h\"", ""},
      {"src/platform/render/a.cpp", "\"match/ball.h\"", "not src/match"},
      {"src/platform/render/a.cpp", "\"platform/audio/internal/pcm.h\"", "private to src/platform/audio"},
      {"src/platform/render/a.cpp", "\"protocol/message.h\"", "not net/protocol"},
      // The physics kinds share their report code's internals with each other alone.
      {"src/platform/physics2d/a.cpp", "\"platform/physics_common/internal/contact_reports.h\"", ""},
      {"src/platform/physics3d/a.cpp", "\"platform/physics_common/internal/contact_reports.h\"", ""},
      {"src/platform/render/a.cpp", "\"platform/physics_common/internal/contact_reports.h\"",
       "private to src/platform/physics_common"},
      {"src/match/a.cpp", "\"platform/physics_common/internal/contact_reports.h\"",
       "private to src/platform/physics_common"},
      {"src/platform/multiplayer/a.cpp", "\"transport/enet_client.h\"", ""},
      {"src/platform/multiplayer/a.cpp", "\"protocol/message.h\"", ""},
      {"src/platform/multiplayer/a.cpp", "\"rooms/service.h\"", "not server/rooms"},
      {"src/platform/multiplayer/a.cpp", "\"rooms_enet/enet_server.h\"", "not net/rooms_enet"},
      // Only main() hosts a room service in process.
      {"src/app/a.cpp", "\"rooms/service.h\"", ""},
      {"src/app/a.cpp", "\"match/ball.h\"", ""},
      // The services never include the game; the wire includes neither, and the client's host knows
      // nothing of the rooms.
      {"server/rooms/a.cpp", "\"platform/engine.h\"", "not src/platform/*.h"},
      {"server/rooms/a.cpp", "\"transport/enet_client.h\"", ""},
      {"server/rooms/a.cpp", "\"rooms_enet/enet_server.h\"", ""},
      {"net/transport/a.cpp", "\"rooms/service.h\"", "not server/rooms"},
      {"net/transport/a.cpp", "\"protocol/message.h\"", ""},
      {"net/protocol/a.cpp", "\"transport/enet_client.h\"", "not net/transport"},
      {"net/rooms_enet/a.cpp", "\"rooms/service.h\"", ""},
      // The cloud's contract is shared by the service and the game's backend client alone.
      {"server/cloud/a.cpp", "\"cloud_api/functions.h\"", ""},
      {"src/social/a.cpp", "\"cloud_api/functions.h\"", ""},
      {"src/platform/cloud/a.cpp", "\"cloud_api/functions.h\"", ""},
      {"src/platform/render/a.cpp", "\"cloud_api/functions.h\"", "not net/cloud_api"},
      {"net/cloud_api/a.cpp", "\"protocol/message.h\"", "not net/protocol"},
      {"net/rooms_enet/a.cpp", "\"platform/engine.h\"", "not src/platform/*.h"},
      {"server/cloud/a.cpp", "\"match/ball.h\"", "not src/match"},
      // Tests and benchmarks reach what they test, internals included; the services' tests stay on server/.
      {"tests/match/a.cpp", "\"platform/audio/internal/pcm.h\"", ""},
      {"tests/match/a.cpp", "\"support/harness.h\"", ""},
      {"tests/server/a.cpp", "\"platform/engine.h\"", "not src/platform/*.h"},
      {"tests/net/a.cpp", "\"rooms/service.h\"", "not server/rooms"},
      {"bench/match/a.cpp", "\"rooms/service.h\"", ""},
      {"fuzz/a.cpp", "\"match/ball.h\"", "not src/match"},
      // A folder the table does not know cannot build until it is placed.
      {"src/newgame/a.cpp", "\"platform/engine.h\"", "src/newgame has no layering rule"},
  };
  for (const Case& c : cases) {
    const std::string verdict = Verdict(c.file, c.include);
    if (std::string(c.verdict).empty()) {
      EXPECT_EQ(verdict, "") << c.file << " including " << c.include;
    } else {
      EXPECT_NE(verdict.find(c.verdict), std::string::npos)
          << c.file << " including " << c.include << " gave: " << verdict;
    }
  }
}

TEST_F(LayeringFixture, AViolationIsReportedAsFileLineAndTheInclude) {
  Write("src/match/shot.cpp", "#include \"platform/engine.h\"\n\n  #  include \"menu/menu.h\"  // x\n");
  const std::vector<layering::Violation> violations = layering::CheckTree(root_);
  ASSERT_EQ(violations.size(), 1u);
  EXPECT_EQ(layering::Describe(violations[0]),
            "src/match/shot.cpp:3: #include \"menu/menu.h\": src/match may include src/platform/*.h, "
            "src/core; not src/menu");
}

}  // namespace
