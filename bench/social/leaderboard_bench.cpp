// The leaderboard screen on a real menu against brevanta-cloud over loopback, with 5,000 seeded players:
// a tab switch from the cache (the rows of 100 players cleared and built again, one frame drawn), and a
// logged-in player's tab switch with its download (request, answer read, rows built).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "cloud/seed.h"
#include "cloud/server.h"
#include "cloud/sqlite_storage.h"
#include "core/leader_board_manager.h"
#include "core/profile_keys.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/social_network.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "scenes/leaderboard_panel.h"
#include "scenes/menu_screen.h"
#include "social/social_login.h"
#include "support/game_device.h"

namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60;

// The seeded service, started once for the program.
class Backend {
 public:
  // The backend is built on the first call and then shared by both benchmarks; its destructor runs
  // at program exit, which is when the server stops and the data directory goes away.
  static Backend& Get() {
    static Backend backend;
    return backend;
  }
  // Gives 0 when opening the storage, seeding it or creating the server failed, since the
  // constructor then leaves server_ null.
  int port() const { return server_ ? server_->port() : 0; }
  ~Backend() {
    // Stop has to come before join, because join waits for Run to return on the serving thread.
    // The server is destroyed before its data directory is removed.
    if (server_) server_->Stop();
    if (serving_.joinable()) serving_.join();
    server_.reset();
    // The error_code overload reports a failed removal without throwing, which matters inside a
    // destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  // The process id in the name gives two runs at the same time a directory each.
  Backend() : dir_(fs::temp_directory_path() / ("brevanta-leaderboard-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_ / "data");
    fs::permissions(dir_ / "data", fs::perms::owner_all, fs::perm_options::replace);
    std::string error;
    {
      // The inner block closes the seeding storage before the server below is created on the same
      // data directory.
      auto storage = cloud::SqliteStorage::Open(dir_ / "data" / "cloud.db", {}, error);
      if (!storage) return;
      cloud::SeedOptions options;
      options.players = 5000;
      options.now = std::time(nullptr);
      if (!cloud::SeedPlayers(*storage, options, error)) return;
    }
    cloud::ServerOptions options;
    // Port 0 lets the system pick a free port, which port() then passes on to each Phone.
    options.port = 0;
    options.data_dir = dir_ / "data";
    options.threads = 16;
    options.settings.password_iterations = 1000;
    // With a million requests per second allowed, the request limit stays out of the measured
    // times.
    options.settings.limits.requests_per_second = 1e6;
    options.settings.limits.request_burst = 1e6;
    server_ = cloud::Server::Create(options, error);
    // Run occupies its own thread for the life of the server. The captured `this` stays valid
    // because the destructor joins the thread before the members go.
    if (server_) serving_ = std::thread([this] { server_->Run(); });
  }

  fs::path dir_;
  std::unique_ptr<cloud::Server> server_;
  std::thread serving_;
};

// One simulated game device, already at the menu and pointed at the local backend. Frames advance
// when a caller ticks the device, so a download is waited for by ticking, as WaitForRows does.
struct Phone {
  engine::Device device;

  explicit Phone(int port) : device(Options()) {
    support::SetUpGame(device);
    // The server address and the profile go into the preferences before the menu scene is loaded,
    // so they are in place for whatever the scene reads as it starts.
    core::profile::SetString(device.prefs(), core::profile::CLOUD_SERVER,
                             "127.0.0.1:" + std::to_string(port));
    core::profile::SetString(device.prefs(), core::profile::NAME, "Bench");
    core::profile::SetInt(device.prefs(), core::profile::EXISTING_PLAYER, 0);
    core::profile::SetInt(device.prefs(), core::profile::SHOW_HELP, 0);
    device.LoadScene("menu");
    device.Tick(kFrame);
    device.Tick(kFrame);
  }
  // Static because it supplies the constructor argument of `device`, at a point where no member of
  // Phone exists yet.
  static engine::DeviceOptions Options() {
    engine::DeviceOptions options;
    options.screen.width = 450;
    options.screen.height = 800;
    options.logger = engine::Logger::Create("bench", engine::LogLevel::err);
    return options;
  }
  core::LeaderBoardManager& board() { return *core::LeaderBoardManager::instance.GetFor(device); }
  bool Loading() {
    // The loader is inactive once the rows are shown, so the search has to include inactive
    // objects. A loader that is not found counts as not loading.
    engine::GameObject* loader = device.FindIncludingInactive(scenes::leaderboard_panel::kLoader);
    return loader && loader->activeSelf();
  }
  // Runs frames until the rows are shown.
  bool WaitForRows() {
    // No sleep between frames: the frames are what is timed.
    return support::WaitUntil(device, [this] { return !Loading(); }, {.wall = std::chrono::seconds(10)});
  }
  // The menu's leaderboard button: the panel shown, so every frame draws its rows.
  void Open() {
    engine::DeviceScope scope(device);
    device.Find(scenes::menu_screen::kManager)->GetComponent<menu::MenuManager>()->ShowLeaderBoard();
  }
  void Select(bool allTime) {
    engine::DeviceScope scope(device);
    if (allTime) {
      board().GetAllTimeLeaderBoard();
    } else {
      board().GetWeeklyLeaderBoard();
    }
  }
};

void BM_CachedTabSwitch(benchmark::State& state) {
  Phone phone(Backend::Get().port());
  phone.Open();
  phone.WaitForRows();
  // Opening the panel and then waiting on the all-time tab happens before timing starts. The loop
  // begins with the weekly tab, so its first iteration is already a real switch.
  phone.Select(true);
  if (!phone.WaitForRows()) return state.SkipWithError("no rows from the backend");
  bool allTime = false;
  for (auto _ : state) {
    phone.Select(allTime);  // a logged-out player's lists come from memory
    phone.device.Tick(kFrame);
    allTime = !allTime;
  }
  // Reports how many row objects the panel holds after the last switch, so a time can be read
  // against the amount of work behind it.
  state.counters["rows"] = static_cast<double>(
      phone.device.FindIncludingInactive(scenes::leaderboard_panel::kContent)->transform().childCount());
}
BENCHMARK(BM_CachedTabSwitch)->Unit(benchmark::kMillisecond);

void BM_LoggedInTabSwitchWithDownload(benchmark::State& state) {
  Phone phone(Backend::Get().port());
  // The callback writes to this local by reference, and the loop below polls it between frames.
  bool loggedIn = false;
  {
    engine::DeviceScope scope(phone.device);
    social::LogIn(phone.device, "Bench Player", "bench-password",
                  [&loggedIn](const social::SocialLoginOutcome& outcome) { loggedIn = outcome.ok(); });
  }
  // Each round sleeps at least a millisecond, so the login gets two seconds or more before the
  // benchmark gives up.
  for (int i = 0; i < 2000 && !loggedIn; ++i) {
    phone.device.Tick(kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!loggedIn) return state.SkipWithError("no login");
  phone.Open();
  phone.WaitForRows();
  bool allTime = true;
  for (auto _ : state) {
    // Each iteration lasts from the selection to the frame on which the loader is gone, so the
    // request, the answer and the building of rows are all inside the timing.
    phone.Select(allTime);
    if (!phone.WaitForRows()) return state.SkipWithError("the listing did not arrive");
    allTime = !allTime;
  }
}
// Much of the wait is for the server's threads and the socket, which this thread's CPU time would
// miss, so wall time is used.
BENCHMARK(BM_LoggedInTabSwitchWithDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
