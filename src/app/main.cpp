// brevanta: the game client. A window in portrait with the mouse as touch, or --headless with no
// window and no audio device; --driver reads automation commands on standard input.

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/cards_demo.h"
#include "app/carrom_demo.h"
#include "app/demo.h"
#include "app/device_fleet.h"
#include "app/driver.h"
#include "app/game_setup.h"
#include "app/solo_demos.h"
#include "app/terminal_password.h"
#include "core/scene_names.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/multiplayer.h"
#include "platform/prefs.h"
#include "platform/social_network.h"
#include "scenes/art_store.h"
#include "social/social_login.h"

namespace {

// An environment variable that is set but empty counts as unset. HOME=/home/u without
// XDG_DATA_HOME gives /home/u/.local/share/brevanta/profile.db; with neither, the file goes into
// the working directory.
std::filesystem::path DefaultProfilePath() {
  // The XDG base directory rules: $XDG_DATA_HOME, else ~/.local/share.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    return std::filesystem::path(data) / "brevanta" / "profile.db";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "brevanta" / "profile.db";
  }
  return std::filesystem::path("brevanta-profile.db");
}

constexpr std::string_view kInMemoryProfile = ":memory:";

// The generated art kept in the user's cache folder, so a start draws only what it never drew before.
std::shared_ptr<const scenes::ArtStore> ArtStoreOfUser() {
  const std::filesystem::path folder = scenes::ArtStore::DefaultFolder();
  if (folder.empty()) return nullptr;
  return std::make_shared<const scenes::ArtStore>(folder);
}

struct Options {
  bool headless = false;
  bool driver = false;
  std::string profile;
  bool profileInMemory = false;  // --profile :memory:
  std::uint64_t seed = 0;
  std::optional<std::int64_t> clockTicks;
  std::string scene{core::scene::kMenu};
  int devices = 1;
  std::string rooms;        // HOST:PORT of a running brevanta-rooms; empty: in-process for several devices
  std::string directory;    // URL of a fleet's directory, which names the room service of each match
  std::string demo;         // folder for the demo's frames; empty: no demo
  std::optional<int> seat;  // with --demo and --rooms: play only this one of the two players
  int rounds = 0;           // with --demo: the match length setting; 0 keeps the scene's own
  // with --demo: soccer (the online match), carrom (offline, one device), challenge or tutorial
  std::string mode = "soccer";
  bool adsFail = false;  // every advert load fails
  std::string login;     // a social-network name to log in with at start; the password is read, never given
  bool frameStats = false;  // the window prints its frame times
  std::string openUrl;  // the address that opened the game (a request's link), handed to the social client
};

// The address that opened the game goes to the device's social client, which keeps only the game's own
// link form and logs anything else.
void HandOverOpenUrl(engine::Device& device, const std::string& url) {
  if (!url.empty()) engine::social::SocialNetwork::Ensure(device).SetAppLink(url);
}

// Several devices on one clock for the driver and the demo, with the room service in process (or a real
// one): the game's device fleet, which the tests and benchmarks run as well.
int RunDevices(const Options& options, const std::shared_ptr<engine::Logger>& logger,
               const std::shared_ptr<engine::LocalClock>& clock) {
  app::FleetOptions fleetOptions;
  fleetOptions.roomsAddress = options.rooms;
  fleetOptions.directoryUrl = options.directory;
  fleetOptions.service.deterministic_seed = options.seed ? options.seed : 1;
  fleetOptions.hub.seed = options.seed ? options.seed : 1;
  app::DeviceFleet fleet(fleetOptions);
  app::DriverHooks hooks;
  std::vector<int> seats;
  for (int i = 0; i < options.devices; ++i) seats.push_back(options.seat.value_or(i));
  for (const int i : seats) {
    engine::DeviceOptions deviceOptions;
    deviceOptions.name = "device-" + std::to_string(i);
    deviceOptions.seed = (options.seed ? options.seed : 1) + static_cast<std::uint64_t>(i);
    deviceOptions.logger = engine::Logger::Create(deviceOptions.name);
    // Every device is its own player: its own profile, in memory unless a file is named.
    deviceOptions.prefs =
        options.profile.empty()
            ? engine::Prefs::OpenInMemory(deviceOptions.logger)
            : engine::Prefs::Open(options.profile + "-" + std::to_string(i), deviceOptions.logger);
    deviceOptions.app = engine::App::Create(deviceOptions.logger, clock);
    engine::Device& device = fleet.Add(std::move(deviceOptions));
    hooks =
        app::SetUpGame(device, {.headless = true, .adsFail = options.adsFail, .artStore = ArtStoreOfUser()})
            .driverHooks;
    // The first device is the one a link opened; the others are other players.
    if (i == seats.front()) HandOverOpenUrl(device, options.openUrl);
  }
  logger->info("{} devices on one clock, room service {}", options.devices,
               fleet.hub()                 ? std::string("in process")
               : options.directory.empty() ? options.rooms
                                           : "through the directory at " + options.directory);
  if (!options.demo.empty()) {
    return app::RunDemo(fleet, seats, options.demo, options.rounds, std::cout);
  }
  app::Driver driver(fleet.devices(), hooks, [&fleet](double seconds) { fleet.Frame(seconds); });
  driver.Run(std::cin, std::cout);
  return 0;
}

// The single-player demos: one headless phone-sized device from the menu, with a profile of its own.
int RunSoloDemo(const Options& options, const std::shared_ptr<engine::Logger>& logger,
                const std::shared_ptr<engine::LocalClock>& clock) {
  engine::DeviceOptions deviceOptions;
  deviceOptions.name = "brevanta";
  deviceOptions.seed = options.seed ? options.seed : 1;
  deviceOptions.logger = logger;
  deviceOptions.prefs = options.profile.empty() ? engine::Prefs::OpenInMemory(logger)
                                                : engine::Prefs::Open(options.profile, logger);
  deviceOptions.app = engine::App::Create(logger, clock);
  deviceOptions.screen = engine::Screen{450, 800, 96.0f};
  engine::Device device(std::move(deviceOptions));
  app::SetUpGame(device, {.headless = true, .adsFail = options.adsFail, .artStore = ArtStoreOfUser()});
  if (options.mode == "cards")
    return app::RunCardsDemo(device, options.demo, options.seed ? options.seed : 1, std::cout);
  return options.mode == "challenge" ? app::RunChallengeDemo(device, options.demo, std::cout)
                                     : app::RunTutorialDemo(device, options.demo, std::cout);
}

// The carrom demo: one headless device at a phone's size, its own in-memory profile, both sides scripted.
int RunCarromDemo(const Options& options, const std::shared_ptr<engine::Logger>& logger,
                  const std::shared_ptr<engine::LocalClock>& clock) {
  const std::uint64_t seed = options.seed ? options.seed : 1;
  engine::DeviceOptions deviceOptions;
  deviceOptions.name = "carrom";
  deviceOptions.seed = seed;
  deviceOptions.logger = logger;
  deviceOptions.prefs = engine::Prefs::OpenInMemory(logger);
  deviceOptions.app = engine::App::Create(logger, clock);
  deviceOptions.screen = engine::Screen{450, 800, 96.0f};
  app::DeviceFleet fleet;
  engine::Device& device = fleet.Add(std::move(deviceOptions));
  app::SetUpGame(device, {.headless = true, .adsFail = options.adsFail, .artStore = ArtStoreOfUser()});
  return app::RunCarromDemo(fleet, 0, options.demo, seed, std::cout);
}

// The window loop: SDL events become injected input; the frame time is the real clock.
int RunWindow(engine::Device& device, bool frameStats) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    device.log().error(
        "cannot open a window: {} (try --headless, or ./dev demo on a machine without a display)",
        SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Brevanta", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 450, 800,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    device.log().error("cannot open a window: {}", SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  SDL_StartTextInput();
  auto last = std::chrono::steady_clock::now();
  // With --frame-stats: a report every few seconds (what the player just saw) and one for the whole run.
  engine::FrameStats recent;
  engine::FrameStats whole;
  std::optional<std::chrono::steady_clock::time_point> previousStart;
  double previousWork = 0;
  auto reported = last;
  bool running = true;
  while (running && !device.app().QuitRequested()) {
    const auto frameStart = std::chrono::steady_clock::now();
    if (frameStats && previousStart) {
      // A frame lasts from its start to the next one's, its wait on the display included.
      const double seconds = std::chrono::duration<double>(frameStart - *previousStart).count();
      recent.Add(seconds, previousWork);
      whole.Add(seconds, previousWork);
      if (frameStart - reported >= std::chrono::seconds(5)) {
        std::cout << "frame stats (last 5 s): " << recent.Report() << std::endl;
        recent.Clear();
        reported = frameStart;
      }
    }
    previousStart = frameStart;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    device.screen().width = width;
    device.screen().height = height;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      auto flipY = [&](int y) { return static_cast<float>(height - y); };
      switch (event.type) {
        case SDL_QUIT:
          running = false;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (event.button.button == SDL_BUTTON_LEFT) {
            device.input().InjectPointer({engine::PointerEvent::Kind::kDown,
                                          {static_cast<float>(event.button.x), flipY(event.button.y)}});
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (event.button.button == SDL_BUTTON_LEFT) {
            device.input().InjectPointer({engine::PointerEvent::Kind::kUp,
                                          {static_cast<float>(event.button.x), flipY(event.button.y)}});
          }
          break;
        case SDL_MOUSEMOTION:
          device.input().InjectPointer({engine::PointerEvent::Kind::kMove,
                                        {static_cast<float>(event.motion.x), flipY(event.motion.y)}});
          break;
        case SDL_KEYDOWN:
          if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) {
            device.input().InjectKey(engine::Key::kEscape);
          } else if (event.key.keysym.sym == SDLK_RETURN) {
            device.input().InjectKey(engine::Key::kReturn);
          } else if (event.key.keysym.sym == SDLK_BACKSPACE) {
            device.input().InjectKey(engine::Key::kBackspace);
          }
          break;
        case SDL_TEXTINPUT:
          device.input().InjectText(event.text.text);
          break;
        default:
          break;
      }
    }
    const auto now = std::chrono::steady_clock::now();
    device.Tick(std::chrono::duration<double>(now - last).count());
    last = now;
    if (renderer) app::DrawFrame(device, renderer);
    previousWork = std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
    if (renderer) {
      SDL_RenderPresent(renderer);
    } else {
      SDL_Delay(16);
    }
  }
  if (renderer) {
    app::ReleaseWindow(device, renderer);
    SDL_DestroyRenderer(renderer);
  }
  SDL_DestroyWindow(window);
  if (frameStats && !whole.empty()) std::cout << "frame stats (whole run): " << whole.Report() << std::endl;
  return 0;
}

// Headless without the driver: the game runs on the real clock until it asks to quit.
int RunHeadless(engine::Device& device) {
  auto last = std::chrono::steady_clock::now();
  while (!device.app().QuitRequested()) {
    // Holds the loop to about 60 frames a second at most. The tick gets the measured time and not
    // a fixed 16 ms, so a late wake-up does not make the game fall behind the clock.
    SDL_Delay(16);
    const auto now = std::chrono::steady_clock::now();
    device.Tick(std::chrono::duration<double>(now - last).count());
    last = now;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App cli{"Brevanta: turn-based finger soccer"};
  cli.add_flag("--headless", options.headless, "Run with no window and no audio device");
  cli.add_flag("--driver", options.driver,
               "Read automation commands (one JSON object per line) on standard input; implies --headless");
  cli.add_option("--profile", options.profile,
                 "Profile database file (default: $XDG_DATA_HOME/brevanta/profile.db); :memory: keeps the "
                 "profile in memory for this run only (./:memory: is a file of that name)");
  cli.add_option("--seed", options.seed, "Seed of the device's random generator, for repeatable runs");
  cli.add_option(
      "--clock-ticks", options.clockTicks,
      "Start the local clock at this tick count (100 ns since 0001-01-01, local time) and hold it");
  cli.add_option("--scene", options.scene, "Scene to start in")->capture_default_str();
  cli.add_option("--devices", options.devices,
                 "With --driver: this many devices on one clock, each a player of its own; commands take "
                 "\"device\": index")
      ->check(CLI::Range(1, 8));
  cli.add_option(
      "--demo", options.demo,
      "Play a whole match between two scripted players headless and write PNG frames to this folder");
  cli.add_option(
      "--rooms", options.rooms,
      "With --devices: HOST:PORT of a running brevanta-rooms (default: a room service in process)");
  cli.add_option("--directory", options.directory,
                 "URL of a fleet's directory (http://HOST:PORT, from brevanta-rooms directory): each match "
                 "connects to the room service it names, instead of --rooms or the stored address");
  cli.add_option("--seat", options.seat,
                 "With --demo and --rooms: play only player 0 (who waits in a room) or player 1 (who joins "
                 "two seconds later), so two programs meet through a running brevanta-rooms")
      ->check(CLI::Range(0, 1));
  cli.add_option(
         "--mode", options.mode,
         "With --demo: soccer plays an online match between two devices; carrom plays an offline "
         "carrom match for two on one device; challenge plays one daily challenge; tutorial plays the "
         "lesson to its completion; cards plays a card game against the computer to its winner")
      ->check(CLI::IsMember({"soccer", "carrom", "challenge", "tutorial", "cards"}))
      ->capture_default_str();
  cli.add_option("--rounds", options.rounds,
                 "With --demo: the match length setting of the match scene (the winning score is half of it, "
                 "rounded to even: 3 gives 2 goals, 2 gives 1); both programs of a --seat match must agree")
      ->check(CLI::Range(2, 99));
  cli.add_flag("--ads-fail", options.adsFail,
               "Every advert load fails, to see the game's retry and not-available paths (the profile key "
               "ads_fail_loads = 1 does the same at run time)");
  cli.add_option("--login", options.login,
                 "Log in to the social network as NAME at start (the password is asked on the terminal, or "
                 "read from the first line of standard input when that is not a terminal; never give it on "
                 "the command line); the cloud copy of the profile and the leaderboard follow that account")
      ->type_name("NAME");
  cli.add_flag("--frame-stats", options.frameStats,
               "Print the window's frame times every 5 seconds and for the whole run at exit (median, p95, "
               "p99, max, frames over 20 ms, and the part the game worked before waiting on the display)");
  cli.add_option("--open-url", options.openUrl,
                 "The address that opened the game, as a click on a request's link hands it over "
                 "(brevanta://open?request_ids=ID&ref=notif); any other address is ignored with a log line")
      ->type_name("URL");
  // The desktop entry hands a clicked link as the program's one argument (its %u, which is nothing when
  // the game is started from the menu), so the bare form is the same as --open-url.
  cli.add_option("link", options.openUrl, "The same as --open-url URL")->type_name("URL");
  cli.set_version_flag("--version", [] { return "brevanta " + engine::App::Create()->VersionLabel(); });
  CLI11_PARSE(cli, argc, argv);
  // SQLite's name for a database that lives in memory; the profile store itself reads every name as a
  // file, so the meaning is given here, where the user typed it.
  if (options.profile == kInMemoryProfile) {
    options.profile.clear();
    options.profileInMemory = true;
  }
  if (options.driver) options.headless = true;
  if (!options.login.empty() && (options.driver || !options.demo.empty())) {
    std::cerr << "--login is for a player's own window; a driver script logs in with social.login\n";
    return 2;
  }
  std::optional<std::string> password;
  if (!options.login.empty()) {
    password = app::ReadPassword(options.login, std::cin);
    if (!password || password->empty()) {
      std::cerr << "--login " << options.login << ": no password given; starting logged out\n";
      password.reset();
    }
  }
  if (options.seat && (options.demo.empty() || (options.rooms.empty() && options.directory.empty()))) {
    std::cerr << "--seat needs --demo and --rooms (or --directory): one scripted player meets the other "
                 "through a running brevanta-rooms\n";
    return 2;
  }

  // SDL is shut down only after the device (and the audio mixer it owns) is gone.
  struct SdlLifetime {
    SdlLifetime() { SDL_Init(0); }
    ~SdlLifetime() { SDL_Quit(); }
  } sdl;

  auto logger = engine::Logger::Create("brevanta");
  std::shared_ptr<engine::LocalClock> clock;
  if (options.clockTicks) {
    if (*options.clockTicks < 0 || *options.clockTicks > engine::kMaxTicks) {
      std::cerr << "--clock-ticks must be between 0 and " << engine::kMaxTicks << "\n";
      return 2;
    }
    clock = std::make_shared<engine::ManualLocalClock>(*options.clockTicks);
  }
  if (!options.demo.empty() && options.mode == "carrom") return RunCarromDemo(options, logger, clock);
  if (!options.demo.empty() &&
      (options.mode == "challenge" || options.mode == "tutorial" || options.mode == "cards"))
    return RunSoloDemo(options, logger, clock);
  if (!options.demo.empty()) {
    options.headless = true;
    options.devices = options.seat ? 1 : std::max(options.devices, 2);
  }
  if (!options.demo.empty() ||
      (options.driver && (options.devices > 1 || !options.rooms.empty() || !options.directory.empty()))) {
    return RunDevices(options, logger, clock);
  }

  const std::filesystem::path profile =
      options.profile.empty() ? DefaultProfilePath() : std::filesystem::path(options.profile);

  engine::DeviceOptions deviceOptions;
  deviceOptions.name = "brevanta";
  deviceOptions.seed = options.seed ? options.seed : static_cast<std::uint64_t>(std::random_device{}());
  deviceOptions.logger = logger;
  if (options.profileInMemory) logger->info("profile: in memory for this run; nothing is kept");
  deviceOptions.prefs =
      options.profileInMemory ? engine::Prefs::OpenInMemory(logger) : engine::Prefs::Open(profile, logger);
  deviceOptions.app = engine::App::Create(logger, clock);
  if (!options.headless) deviceOptions.screen = engine::Screen{450, 800, 96.0f};
  engine::Device device(std::move(deviceOptions));
  app::GameSetup setup = app::SetUpGame(
      device, {.headless = options.headless, .adsFail = options.adsFail, .artStore = ArtStoreOfUser()});
  // For this run only: the profile keeps its own setting (rooms_directory) for the runs after.
  if (!options.directory.empty())
    engine::net::NetworkClient::Ensure(device).connectionSettings.directoryUrl = options.directory;
  HandOverOpenUrl(device, options.openUrl);

  if (options.driver) {
    app::Driver driver(device, setup.driverHooks);
    driver.Run(std::cin, std::cout);
    return 0;
  }
  if (password) {
    // The link to the cloud identity and the download wait for the menu, which brings the cloud client up.
    social::LogIn(device, options.login, std::move(*password),
                  [logger, name = options.login](const social::SocialLoginOutcome& outcome) {
                    if (outcome.ok()) {
                      logger->info(
                          "logged in to the social network as {} (user {}){}", name, outcome.userId,
                          outcome.profileDownloaded ? "; the cloud copy of the profile is downloaded" : "");
                    } else {
                      logger->error("could not log in as {}: {}", name,
                                    outcome.cancelled ? "cancelled" : outcome.error);
                    }
                  });
    password.reset();
  }
  if (device.catalog().HasScene(options.scene)) {
    if (options.scene != "menu") {
      // The menu brings up what lives for the whole run (sound, adverts, progression), as it does when
      // a player reaches the scene from it.
      device.LoadScene("menu");
      device.Tick(0.0);
    }
    device.LoadScene(options.scene);
  } else {
    logger->warn("scene '{}' is not built yet; the game starts with an empty scene", options.scene);
  }
  return options.headless ? RunHeadless(device) : RunWindow(device, options.frameStats);
}
