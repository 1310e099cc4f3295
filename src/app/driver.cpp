/*
 * Turns JSON command lines into actions on game devices and answers with JSON replies. Run feeds
 * lines to Execute, which checks the command, picks the device and hands over to Dispatch; that
 * answers small commands itself and passes clicks, pointer events, drags and logins to their own
 * methods. Execute sets current_ before Dispatch, and Resolve and InjectPointer rely on it.
 * Commands that inject input run frames before they reply, so the game has had a chance to react,
 * and those frames go through step_, which moves all the devices and not just the addressed one.
 */
#include "app/driver.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <thread>
#include <variant>

#include "app/object_paths.h"
#include "platform/engine.h"
#include "platform/prefs.h"

namespace app {
namespace {

using nlohmann::json;

json Ok() {
  return json{{"ok", true}};
}
json Fail(std::string error) {
  return json{{"ok", false}, {"error", std::move(error)}};
}

// Reads a required field of the given JSON type; fills `error` when it is missing or of another type.
template <class T>
std::optional<T> Field(const json& command, const char* name, std::string& error) {
  // `error` is written only on failure, so a caller that reads several fields into one string is
  // left with the last failure.
  auto it = command.find(name);
  if (it == command.end()) {
    error = std::string("missing field '") + name + "'";
    return std::nullopt;
  }
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) {
      error = std::string("field '") + name + "' must be a string";
      return std::nullopt;
    }
  } else if constexpr (std::is_same_v<T, double>) {
    // Integers pass too, so a `seconds` of 2 reads as 2.0.
    if (!it->is_number()) {
      error = std::string("field '") + name + "' must be a number";
      return std::nullopt;
    }
  }
  return it->get<T>();
}

bool ReadPoint(const json& value, float& x, float& y) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return false;
  x = value[0].get<float>();
  y = value[1].get<float>();
  // Tested after the narrowing to float, since the float is what gets used. On a false result x
  // and y may already have been overwritten.
  return std::isfinite(x) && std::isfinite(y);
}

}  // namespace

Driver::Driver(engine::Device& device, DriverHooks hooks) : Driver(std::vector{&device}, std::move(hooks)) {}

Driver::Driver(std::vector<engine::Device*> devices, DriverHooks hooks, FrameStepper step)
    : devices_(std::move(devices)), step_(std::move(step)), hooks_(std::move(hooks)) {
  assert(!devices_.empty());
  if (!step_) {
    // The default stepper captures `this`, so a Driver built without `step` must stay at the
    // address where it was made.
    step_ = [this](double seconds) {
      for (engine::Device* d : devices_) d->Tick(seconds);
    };
  }
}

void Driver::Frame(double seconds) {
  step_(seconds);
}

json Driver::Execute(const std::string& line) {
  // With exceptions off, malformed input gives a discarded value instead of a throw, which matters
  // because this line is outside the try block.
  json command = json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (command.is_discarded()) return Fail("malformed JSON");
  if (!command.is_object()) return Fail("a command must be a JSON object");
  auto cmd = command.find("cmd");
  if (cmd == command.end() || !cmd->is_string()) return Fail("missing field 'cmd'");
  std::size_t index = 0;
  if (auto d = command.find("device"); d != command.end()) {
    // The range is checked on a signed 64-bit value, before the conversion to an unsigned index,
    // where -1 would turn into a huge number.
    if (!d->is_number_integer() || d->get<std::int64_t>() < 0 ||
        d->get<std::int64_t>() >= static_cast<std::int64_t>(devices_.size())) {
      return Fail("device must be an index below " + std::to_string(devices_.size()));
    }
    index = d->get<std::size_t>();
  }
  try {
    // Dispatch and its helpers take no device argument, so this must be set before the call. It
    // keeps its value until another command gets this far.
    current_ = devices_[index];
    engine::DeviceScope scope(*current_);
    return Dispatch(command);
  } catch (const std::exception& e) {
    // A wrongly typed field makes nlohmann throw; the reply says so and the driver goes on.
    return Fail(std::string("bad command: ") + e.what());
  }
}

int Driver::Run(std::istream& in, std::ostream& out) {
  int failures = 0;
  std::string line;
  while (!quit_ && std::getline(in, line)) {
    // Blank lines, a lone carriage return among them, get no reply and do not count as failures.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const json reply = Execute(line);
    if (!reply.value("ok", false)) ++failures;
    // Flushed after each reply, so a program that waits for the answer before sending its next
    // command is not left hanging.
    out << reply.dump() << '\n' << std::flush;
  }
  return failures;
}

engine::GameObject* Driver::Resolve(const json& command, std::string& error) {
  auto path = Field<std::string>(command, "path", error);
  if (!path) return nullptr;
  engine::GameObject* object = FindByPath(*current_, *path);
  if (!object) error = "no object at '" + *path + "'";
  return object;
}

// Takes the kind as an int because the header does not declare PointerEvent. On a screen 720 high,
// y 100 from the top becomes 620. It runs no frame itself; the caller has to do that.
void Driver::InjectPointer(int kind, float x, float y) {
  // Driver coordinates are screenshot pixels (origin top-left); the engine's screen space has y up.
  const float engineY = static_cast<float>(current_->screen().height) - y;
  current_->input().InjectPointer({static_cast<engine::PointerEvent::Kind>(kind), {x, engineY}});
}

json Driver::Dispatch(const json& command) {
  const std::string cmd = command["cmd"].get<std::string>();
  std::string error;

  if (cmd == "load") {
    auto scene = Field<std::string>(command, "scene", error);
    if (!scene) return Fail(error);
    if (!current_->LoadScene(*scene)) return Fail("no scene named '" + *scene + "'");
    Frame();  // the load takes effect at the end of this frame
    return Ok();
  }
  if (cmd == "step") {
    auto seconds = Field<double>(command, "seconds", error);
    if (!seconds) return Fail(error);
    // Zero passes and runs no frame. A step of 0.04 s runs as two whole frames and one of about
    // 0.0067 s; the 1e-9 limit in the loop keeps rounding residue from adding another tiny frame.
    if (!std::isfinite(*seconds) || *seconds < 0 || *seconds > 24 * 3600) {
      return Fail("seconds must be between 0 and 86400");
    }
    // Whole frames of 1/60 s, the last one shortened so the step ends exactly where it was asked to.
    for (double left = *seconds; left > 1e-9; left -= kFrameSeconds) Frame(std::min(left, kFrameSeconds));
    return json{{"ok", true}, {"time", current_->time().time}};
  }
  if (cmd == "scene") return json{{"ok", true}, {"scene", current_->activeSceneName()}};
  if (cmd == "devices") return json{{"ok", true}, {"devices", devices_.size()}};
  if (cmd == "objects") {
    json list = json::array();
    for (engine::GameObject* o : current_->AllObjects()) {
      const glm::vec3 p = o->transform().position();
      list.push_back({{"path", UniquePath(*current_, *o)},
                      {"name", o->name},
                      {"tag", o->tag},
                      {"active", o->activeInHierarchy()},
                      {"position", {p.x, p.y, p.z}}});
      float x = 0;
      float y = 0;
      // `screen` and `text` are added only when a hook gives a value, so a reader of the list must
      // expect either to be absent.
      if (hooks_.screenPoint && hooks_.screenPoint(*o, x, y)) list.back()["screen"] = {x, y};
      if (hooks_.ownText) {
        if (std::optional<std::string> text = hooks_.ownText(*o)) list.back()["text"] = std::move(*text);
      }
    }
    return json{{"ok", true}, {"objects", std::move(list)}};
  }
  if (cmd == "active") {
    engine::GameObject* object = Resolve(command, error);
    if (!object) return Fail(error);
    return json{{"ok", true}, {"active", object->activeInHierarchy()}, {"activeSelf", object->activeSelf()}};
  }
  if (cmd == "text") {
    engine::GameObject* object = Resolve(command, error);
    if (!object) return Fail(error);
    // A missing hook and an object without text end in the same error.
    std::optional<std::string> text = hooks_.text ? hooks_.text(*object) : std::nullopt;
    if (!text) return Fail("'" + object->path() + "' shows no text");
    return json{{"ok", true}, {"text", *text}};
  }
  if (cmd == "click") return Click(command);
  if (cmd == "pointer") return Pointer(command);
  if (cmd == "drag") return Drag(command);
  if (cmd == "key") {
    auto name = Field<std::string>(command, "name", error);
    if (!name) return Fail(error);
    // Needs no initial value, because each branch below either assigns it or returns.
    engine::Key key;
    if (*name == "escape" || *name == "back") {
      key = engine::Key::kEscape;
    } else if (*name == "return" || *name == "enter") {
      key = engine::Key::kReturn;
    } else if (*name == "backspace") {
      key = engine::Key::kBackspace;
    } else if (*name == "space") {
      key = engine::Key::kSpace;
    } else {
      return Fail("unknown key '" + *name + "'");
    }
    current_->input().InjectKey(key);
    Frame();
    return Ok();
  }
  if (cmd == "type") {
    engine::GameObject* object = Resolve(command, error);
    if (!object) return Fail(error);
    auto text = Field<std::string>(command, "text", error);
    if (!text) return Fail(error);
    if (!hooks_.type) return Fail("'" + object->path() + "' is not an input field");
    if (auto failure = hooks_.type(*object, *text)) return Fail(*failure);
    Frame();
    return Ok();
  }
  if (cmd == "prefs.get") {
    auto key = Field<std::string>(command, "key", error);
    if (!key) return Fail(error);
    auto value = current_->prefs().Get(*key);
    // An absent key is a normal answer and not an error, so it does not add to Run's count of
    // failures.
    if (!value) return json{{"ok", true}, {"absent", true}};
    if (auto* i = std::get_if<std::int32_t>(&*value)) return json{{"ok", true}, {"int", *i}};
    return json{{"ok", true}, {"text", std::get<std::string>(*value)}};
  }
  if (cmd == "prefs.set") {
    auto key = Field<std::string>(command, "key", error);
    if (!key) return Fail(error);
    // When a command carries both fields, `int` wins and `text` is ignored.
    if (auto i = command.find("int"); i != command.end()) {
      if (!i->is_number_integer()) return Fail("field 'int' must be an integer");
      // Read as 64 bits first, so 3000000000 is refused instead of being wrapped into a 32-bit
      // number.
      const auto v = i->get<std::int64_t>();
      if (v < INT32_MIN || v > INT32_MAX) return Fail("field 'int' is outside the 32-bit range");
      current_->prefs().SetInt(*key, static_cast<std::int32_t>(v));
      return Ok();
    }
    if (auto t = command.find("text"); t != command.end()) {
      if (!t->is_string()) return Fail("field 'text' must be a string");
      current_->prefs().SetString(*key, t->get<std::string>());
      return Ok();
    }
    return Fail("prefs.set needs 'int' or 'text'");
  }
  if (cmd == "screenshot") {
    auto file = Field<std::string>(command, "file", error);
    if (!file) return Fail(error);
    if (!hooks_.screenshot) return Fail("this build draws nothing yet, so there is nothing to capture");
    // No frame is run before the capture, so the picture shows the state the previous command
    // left.
    if (auto failure = hooks_.screenshot(*current_, *file)) return Fail(*failure);
    return Ok();
  }
  if (cmd == "sounds") {
    // Unlike a screenshot, a missing hook is no failure here: the list is just empty.
    if (!hooks_.sounds) return json{{"ok", true}, {"sounds", json::array()}};
    return json{{"ok", true}, {"sounds", hooks_.sounds(*current_)}};
  }
  if (cmd == "social.login") return SocialLogin(command);
  if (cmd == "social.logout") {
    if (!hooks_.socialLogout) return Fail("this build has no social network");
    return hooks_.socialLogout(*current_);
  }
  if (cmd == "quit") {
    // Run still writes this reply, then stops before it reads another line.
    quit_ = true;
    return Ok();
  }
  return Fail("unknown command '" + cmd + "'");
}

json Driver::Click(const json& command) {
  std::string error;
  engine::GameObject* object = Resolve(command, error);
  if (!object) return Fail(error);
  if (!object->activeInHierarchy()) return Fail("'" + object->path() + "' is hidden");
  if (!hooks_.clickTarget) return Fail("'" + object->path() + "' is not a control");
  float x = 0, y = 0;
  // The hook either returns an error or fills x and y in pixels from the top-left, the form
  // InjectPointer expects.
  if (auto failure = hooks_.clickTarget(*object, x, y)) return Fail(*failure);
  InjectPointer(static_cast<int>(engine::PointerEvent::Kind::kDown), x, y);
  InjectPointer(static_cast<int>(engine::PointerEvent::Kind::kUp), x, y);
  // A press and a release are seen on consecutive frames; one more frame lets handlers settle.
  Frame();
  Frame();
  return Ok();
}

json Driver::SocialLogin(const json& command) {
  std::string error;
  auto name = Field<std::string>(command, "name", error);
  if (!name) return Fail(error);
  auto password = Field<std::string>(command, "password", error);
  if (!password) return Fail(error);
  if (!hooks_.socialLogin) return Fail("this build has no social network");
  // Shared with the answer: one that comes after the wait has given up must not write into this frame.
  auto reply = std::make_shared<std::optional<json>>();
  // If the answer comes during this call, the loop below is skipped and no frame runs.
  hooks_.socialLogin(*current_, *name, *password, [reply](json answer) { *reply = std::move(answer); });
  // The answer is delivered between frames, so the game keeps running while the network answers.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kServiceWaitSeconds);
  // The limit is in wall time, but each pass moves the game by 1/60 s and may sleep only about a
  // millisecond. Game time can therefore run well ahead of the wall clock here, and game timers
  // with it.
  while (!*reply && std::chrono::steady_clock::now() < deadline) {
    Frame();
    if (!*reply) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!*reply) return Fail("the social network did not answer in time");
  return std::move(**reply);
}

json Driver::Pointer(const json& command) {
  std::string error;
  auto action = Field<std::string>(command, "action", error);
  auto x = Field<double>(command, "x", error);
  auto y = Field<double>(command, "y", error);
  // All three fields are read before this check, so when x and y are both missing the reply names
  // y.
  if (!action || !x || !y) return Fail(error);
  engine::PointerEvent::Kind kind;
  if (*action == "down") {
    kind = engine::PointerEvent::Kind::kDown;
  } else if (*action == "move") {
    kind = engine::PointerEvent::Kind::kMove;
  } else if (*action == "up") {
    kind = engine::PointerEvent::Kind::kUp;
  } else {
    return Fail("action must be down, move or up");
  }
  InjectPointer(static_cast<int>(kind), static_cast<float>(*x), static_cast<float>(*y));
  // One frame per event, so a press and a release sent as two commands fall on different frames.
  Frame();
  return Ok();
}

json Driver::Drag(const json& command) {
  std::string error;
  float fromX, fromY, toX, toY;
  // `contains` has to come first, because indexing a const json object with an absent key is not
  // allowed.
  if (!command.contains("from") || !ReadPoint(command["from"], fromX, fromY))
    return Fail("'from' must be [x, y]");
  if (!command.contains("to") || !ReadPoint(command["to"], toX, toY)) return Fail("'to' must be [x, y]");
  // A `seconds` that is not a number makes this throw, and Execute turns that into an error reply.
  const double seconds = command.value("seconds", 0.5);
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 60) return Fail("seconds must be between 0 and 60");
  // The default 0.5 s gives 30 moves, and with one frame each for the press and the release 32
  // frames run. With 0 s there is still one move, so the pointer reaches the target before it is
  // released.
  const int frames = std::max(1, static_cast<int>(std::lround(seconds / kFrameSeconds)));
  InjectPointer(static_cast<int>(engine::PointerEvent::Kind::kDown), fromX, fromY);
  Frame();
  for (int i = 1; i <= frames; ++i) {
    // Reaches exactly 1 on the last move. From x 100 to x 400 in 30 moves, the 15th has t = 0.5
    // and lands on 250.
    const float t = static_cast<float>(i) / static_cast<float>(frames);
    InjectPointer(static_cast<int>(engine::PointerEvent::Kind::kMove), fromX + (toX - fromX) * t,
                  fromY + (toY - fromY) * t);
    Frame();
  }
  InjectPointer(static_cast<int>(engine::PointerEvent::Kind::kUp), toX, toY);
  Frame();
  return Ok();
}

}  // namespace app
