// brevanta: the game client. A window in portrait with the mouse as touch, or --headless with no
// window and no audio device; --driver reads automation commands on standard input.

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/driver.h"
#include "app/game_setup.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace {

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

struct Options {
  bool headless = false;
  bool driver = false;
  std::string profile;
  std::uint64_t seed = 0;
  std::optional<std::int64_t> clockTicks;
  std::string scene = "menu";
};

// The window loop: SDL events become injected input; the frame time is the real clock.
int RunWindow(engine::Device& device) {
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
  bool running = true;
  while (running && !device.app().QuitRequested()) {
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
    if (renderer) {
      app::PresentFrame(device, renderer);
    } else {
      SDL_Delay(16);
    }
  }
  if (renderer) {
    app::ReleaseWindow(device, renderer);
    SDL_DestroyRenderer(renderer);
  }
  SDL_DestroyWindow(window);
  return 0;
}

// Headless without the driver: the game runs on the real clock until it asks to quit.
int RunHeadless(engine::Device& device) {
  auto last = std::chrono::steady_clock::now();
  while (!device.app().QuitRequested()) {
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
                 "Profile database file (default: $XDG_DATA_HOME/brevanta/profile.db)");
  cli.add_option("--seed", options.seed, "Seed of the device's random generator, for repeatable runs");
  cli.add_option(
      "--clock-ticks", options.clockTicks,
      "Start the local clock at this tick count (100 ns since 0001-01-01, local time) and hold it");
  cli.add_option("--scene", options.scene, "Scene to start in")->capture_default_str();
  CLI11_PARSE(cli, argc, argv);
  if (options.driver) options.headless = true;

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
  const std::filesystem::path profile =
      options.profile.empty() ? DefaultProfilePath() : std::filesystem::path(options.profile);

  engine::DeviceOptions deviceOptions;
  deviceOptions.name = "brevanta";
  deviceOptions.seed = options.seed ? options.seed : static_cast<std::uint64_t>(std::random_device{}());
  deviceOptions.logger = logger;
  deviceOptions.prefs = engine::Prefs::Open(profile, logger);
  deviceOptions.app = engine::App::Create(logger, clock);
  if (!options.headless) deviceOptions.screen = engine::Screen{450, 800, 96.0f};
  engine::Device device(std::move(deviceOptions));
  app::GameSetup setup = app::SetUpGame(device, {.headless = options.headless});

  if (options.driver) {
    app::Driver driver(device, setup.driverHooks);
    driver.Run(std::cin, std::cout);
    return 0;
  }
  if (device.catalog().HasScene(options.scene)) {
    device.LoadScene(options.scene);
  } else {
    logger->warn("scene '{}' is not built yet; the game starts with an empty scene", options.scene);
  }
  return options.headless ? RunHeadless(device) : RunWindow(device);
}
