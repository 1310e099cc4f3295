#pragma once
// The automation driver: one JSON command per line in, one JSON reply per line out.
//
//   {"cmd":"load","scene":"menu"}            -> {"ok":true}
//   {"cmd":"step","seconds":2}                -> {"ok":true,"time":2.0}
//   {"cmd":"prefs.get","key":"coins"}         -> {"ok":true,"int":5000}
//   garbage                                   -> {"ok":false,"error":"..."}
//
// Every command acts through the device's real paths: scene loads, injected pointer events, the
// profile store. With several devices every command takes an optional "device" (its index, default 0),
// and time moves for all of them together, frame by frame, so they stay on one clock. Controls, texts and
// screenshots belong to kinds built on top of the core; they plug in through DriverHooks and answer an error
// until they are wired.

#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace app {

struct DriverHooks {
  // The text shown by the object, when it shows one (a control answers its label's).
  std::function<std::optional<std::string>(engine::GameObject&)> text;
  // The text the object itself shows, not a child's: what `objects` lists beside each object, so a
  // listing names every label once.
  std::function<std::optional<std::string>(engine::GameObject&)> ownText;
  // The centre of the control's screen rectangle (pixels, origin top-left), or an error text when the
  // object is not a clickable control (hidden, not interactable, no control at all).
  std::function<std::optional<std::string>(engine::GameObject&, float& x, float& y)> clickTarget;
  // Puts `text` into the input field on the object; an error text when it is not one.
  std::function<std::optional<std::string>(engine::GameObject&, const std::string& text)> type;
  // Writes the current frame to a PNG; an error text on failure.
  std::function<std::optional<std::string>(engine::Device&, const std::string& file)> screenshot;
  // Where the object is seen on the screen (pixels, origin top-left, as in a screenshot): the centre of an
  // interface object's rectangle, or a drawn object's projection through the main camera. False when no
  // camera sees it there.
  std::function<bool(engine::GameObject&, float& x, float& y)> screenPoint;
  // Names of the sounds started since the last call, in order.
  std::function<nlohmann::json(engine::Device&)> sounds;
  // Logs the device's player in to the social network; `answer` receives the reply once the network
  // has answered (on a later frame).
  std::function<void(engine::Device&, const std::string& name, const std::string& password,
                     std::function<void(nlohmann::json)> answer)>
      socialLogin;
  // Logs the device's player out of the social network; returns the reply.
  std::function<nlohmann::json(engine::Device&)> socialLogout;
};

class Driver {
 public:
  // Moves every device (and whatever they share, such as an in-process room service) on by one frame.
  using FrameStepper = std::function<void(double seconds)>;

  Driver(engine::Device& device, DriverHooks hooks);
  // `step` defaults to ticking each device in turn.
  Driver(std::vector<engine::Device*> devices, DriverHooks hooks, FrameStepper step = nullptr);

  // Runs one command line and returns the reply (without a newline). Never throws.
  nlohmann::json Execute(const std::string& line);
  // Reads commands until end of input or "quit"; returns the number of failed commands.
  int Run(std::istream& in, std::ostream& out);

  bool quitRequested() const { return quit_; }

  static constexpr double kFrameSeconds = 1.0 / 60.0;
  // The longest wall-clock wait for an outside service's answer (the social network's login).
  static constexpr double kServiceWaitSeconds = 20.0;

 private:
  nlohmann::json Dispatch(const nlohmann::json& command);
  nlohmann::json Pointer(const nlohmann::json& command);
  nlohmann::json Drag(const nlohmann::json& command);
  nlohmann::json Click(const nlohmann::json& command);
  nlohmann::json SocialLogin(const nlohmann::json& command);
  engine::GameObject* Resolve(const nlohmann::json& command, std::string& error);
  void InjectPointer(int kind, float x, float y);
  void Frame(double seconds = kFrameSeconds);

  std::vector<engine::Device*> devices_;
  FrameStepper step_;
  engine::Device* current_ = nullptr;  // the device the command in progress addresses
  DriverHooks hooks_;
  bool quit_ = false;
};

}  // namespace app
