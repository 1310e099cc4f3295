#pragma once
// The network's request dialog, drawn over the game as the network's client would show it: the request's
// title and message, the player's friends to choose from (at most the request's limit), a line for the
// network's words, and the Send and Cancel controls. One tree ("Social Request") above every scene's,
// kept across scene loads and built on first use. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/ref.h"

namespace engine {
class Button;
class Device;
class GameObject;
class Text;
class Toggle;
}  // namespace engine

namespace engine::social::internal {

class RequestDialog {
 public:
  // Paths of the tree, for the driver and tests; the friends' rows are "Friend 1" to "Friend 6".
  static constexpr const char* ROOT = "Social Request";
  static constexpr const char* TITLE = "Social Request/Card/Band/Title";
  static constexpr const char* MESSAGE = "Social Request/Card/Message";
  static constexpr const char* FRIENDS = "Social Request/Card/Friends";
  static constexpr const char* STATUS = "Social Request/Card/Status";
  static constexpr const char* SEND = "Social Request/Card/Send";
  static constexpr const char* CANCEL = "Social Request/Card/Cancel";
  static constexpr int kRows = 6;

  struct Friend {
    std::string id;
    std::string name;
  };

  explicit RequestDialog(Device& device) : device_(device) {}

  // Shows the dialog with nobody chosen. `send` gets the ids chosen (one to `maxChosen`; the dialog asks
  // for a choice itself); `cancel` runs for the Cancel control. Friends past the rows are not offered.
  void Open(const std::string& title, const std::string& message, std::vector<Friend> friends, int maxChosen,
            std::function<void(std::vector<std::string> ids)> send, std::function<void()> cancel);
  // While the network's answer is awaited: the words shown and Send held.
  void ShowWaiting();
  void Close();
  bool IsOpen() const;

 private:
  void Build();
  void OnToggled(int row, bool on);
  void Send();
  void Say(const std::string& words);

  Device& device_;
  Ref<GameObject> root_;
  Ref<Text> title_, message_, status_;
  Ref<Button> send_;
  std::vector<Ref<GameObject>> rows_;
  std::vector<Ref<Toggle>> toggles_;
  std::vector<Ref<Text>> names_;
  std::vector<Friend> friends_;
  int maxChosen_ = 1;
  std::function<void(std::vector<std::string>)> send_callback_;
  std::function<void()> cancel_;
};

}  // namespace engine::social::internal
