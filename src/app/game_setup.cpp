#include "app/game_setup.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/physics2d.h"
#include "platform/physics3d.h"
#include "platform/push.h"
#include "platform/render.h"
#include "platform/social_network.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "scenes/game_scenes.h"
#include "social/profile_cloud_sync.h"
#include "social/social_login.h"
#include "social/zq_leaderboards_source.h"

namespace app {
namespace {

// Gives the point in screenshot pixels, turning the engine's upward y around: on a screen 800
// high, a centre at y = 600 is reported as 200. x and y stay untouched when it returns false.
bool ScreenPoint(engine::GameObject& object, float& x, float& y) {
  const engine::Screen& screen = object.device().screen();
  if (const auto* rect = object.GetComponent<engine::RectTransform>()) {
    // An interface object outside a canvas counts as not seen; it does not fall through to the
    // camera projection below.
    if (!object.GetComponentInParent<engine::Canvas>()) return false;
    const glm::vec2 centre = rect->screenRect().center();
    x = centre.x;
    y = static_cast<float>(screen.height) - centre.y;
    return true;
  }
  const engine::Camera* camera = engine::Camera::main(object.device());
  if (!camera) return false;
  const glm::vec3 at = camera->WorldToScreenPoint(object.transform().position());
  // z is held against the clip planes, which drops points behind the camera or too far away; the
  // screen's edges count as inside.
  const bool seen = at.z >= camera->nearClipPlane && at.z <= camera->farClipPlane && at.x >= 0 && at.y >= 0 &&
                    at.x <= static_cast<float>(screen.width) && at.y <= static_cast<float>(screen.height);
  if (!seen) return false;
  x = at.x;
  y = static_cast<float>(screen.height) - at.y;
  return true;
}

}  // namespace

GameSetup SetUpGame(engine::Device& device, const SetupOptions& options) {
  // Every kind is added up front, in the order its frame hooks must run: network and platform events,
  // physics steps, pointer dispatch before Update, then drawing.
  engine::net::NetworkClient::Ensure(device);
  // Web and cloud results are delivered with the other platform events, at the start of a frame.
  engine::web::WebClient::Ensure(device);
  engine::Physics3D::Ensure(device);
  engine::Physics2D::Ensure(device);
  device.AddSubsystem(std::make_unique<engine::EventSystem>(device));
  if (options.adverts) {
    device.AddSubsystem(std::make_unique<engine::ads::AdsClient>(
        device, engine::ads::AdsOptions{.forceLoadFailures = options.adsFail}));
  }
  // Push messages arrive with the other platform events; the menu's handler registers through it.
  device.AddSubsystem(std::make_unique<engine::push::PushClient>(options.push));
  device.AddSubsystem(
      std::make_unique<engine::Audio>(device, engine::AudioOptions{.headless = options.headless}));
  // Screenshots are drawn at twice the size and averaged down for smooth edges; windows are unaffected.
  device.AddSubsystem(std::make_unique<engine::Renderer>(device, engine::RendererOptions{.supersample = 2}));

  // The leaderboard screen's listings, login and pictures.
  device.AddSubsystem(std::make_unique<social::ZQLeaderboardsSource>(device));
  // Where the progression's cloud hooks upload to; they do nothing until a login has downloaded the copy.
  social::ProfileCloudSync::Ensure(device);
  scenes::RegisterGameScenes(device);
  // A login outlives the run beside a profile kept in a file, never beside one kept in memory.
  if (auto profile = device.prefs().File()) {
    profile->concat("-login");
    engine::social::SocialNetwork::Ensure(device).KeepLoginsIn(*profile);
  }

  GameSetup setup;
  setup.driverHooks.text = engine::ShownText;
  setup.driverHooks.ownText = engine::OwnText;
  setup.driverHooks.clickTarget = [](engine::GameObject& object, float& x,
                                     float& y) -> std::optional<std::string> {
    const engine::ClickPoint click = engine::ClickTarget(object);
    if (!click) return click.refusal;
    x = click.x;
    y = click.y;
    return std::nullopt;
  };
  setup.driverHooks.type = engine::TypeText;
  setup.driverHooks.screenshot = engine::TakeScreenshot;
  setup.driverHooks.screenPoint = ScreenPoint;
  setup.driverHooks.sounds = [](engine::Device& d) {
    nlohmann::json names = nlohmann::json::array();
    if (auto* audio = d.GetSubsystem<engine::Audio>()) {
      for (std::string& name : audio->TakeStartedSounds()) names.push_back(std::move(name));
    }
    return names;
  };
  setup.driverHooks.socialLogin = [](engine::Device& d, const std::string& name, const std::string& password,
                                     std::function<void(nlohmann::json)> answer) {
    social::LogIn(
        d, name, password, [&d, answer = std::move(answer)](const social::SocialLoginOutcome& outcome) {
          const bool loggedIn = engine::social::SocialNetwork::Ensure(d).IsLoggedIn();
          if (outcome.ok()) {
            answer(nlohmann::json{{"ok", true},
                                  {"loggedIn", loggedIn},
                                  {"userId", outcome.userId},
                                  {"profileDownloaded", outcome.profileDownloaded}});
            return;
          }
          answer(nlohmann::json{
              {"ok", false},
              {"loggedIn", loggedIn},
              {"error",
               outcome.cancelled ? "the login was overtaken by a logout or another login" : outcome.error}});
        });
  };
  setup.driverHooks.socialLogout = [](engine::Device& d) {
    social::LogOut(d);
    return nlohmann::json{{"ok", true}, {"loggedIn", false}};
  };
  return setup;
}

void PresentFrame(engine::Device& device, SDL_Renderer* renderer) {
  DrawFrame(device, renderer);
  SDL_RenderPresent(renderer);
}

void DrawFrame(engine::Device& device, SDL_Renderer* renderer) {
  if (auto* drawing = device.GetSubsystem<engine::Renderer>()) {
    drawing->DrawInto(renderer);
  } else {
    SDL_SetRenderDrawColor(renderer, 38, 120, 60, 255);
    SDL_RenderClear(renderer);
  }
}

void ReleaseWindow(engine::Device& device, SDL_Renderer* renderer) {
  // Does nothing on a device without a renderer subsystem.
  if (auto* drawing = device.GetSubsystem<engine::Renderer>()) drawing->ForgetTarget(renderer);
}

}  // namespace app
