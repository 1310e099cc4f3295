#pragma once
// The network's own login form, drawn over the game as the network's client would show it: the account
// name, the password (shown as asterisks), a line for the network's words, and the Log in and Cancel
// controls. One tree ("Social Login") on a canvas above every scene's, kept across scene loads and built
// on first use. Main thread only.

#include <functional>
#include <string>

#include "platform/engine/ref.h"

namespace engine {
class Button;
class Device;
class GameObject;
class InputField;
class Text;
}  // namespace engine

namespace engine::social::internal {

class LoginDialog {
 public:
  // Paths of the tree, for the driver and tests.
  static constexpr const char* ROOT = "Social Login";
  static constexpr const char* NAME = "Social Login/Card/Name";
  static constexpr const char* PASSWORD = "Social Login/Card/Password";
  static constexpr const char* MESSAGE = "Social Login/Card/Message";
  static constexpr const char* LOG_IN = "Social Login/Card/Log In";
  static constexpr const char* CANCEL = "Social Login/Card/Cancel";

  explicit LoginDialog(Device& device) : device_(device) {}

  // Shows the form empty. `submit` gets what was typed (never empty: the form asks for both itself);
  // `cancel` runs for the Cancel control.
  void Open(std::function<void(std::string name, std::string password)> submit, std::function<void()> cancel);
  // While an answer is awaited: the words shown and Log in held.
  void ShowWaiting();
  void Close();
  bool IsOpen() const;

 private:
  void Build();
  void Submit();

  Device& device_;
  Ref<GameObject> root_;
  Ref<InputField> name_, password_;
  Ref<Text> message_;
  Ref<Button> logIn_;
  std::function<void(std::string, std::string)> submit_;
  std::function<void()> cancel_;
};

}  // namespace engine::social::internal
