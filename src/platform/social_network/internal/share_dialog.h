#pragma once
// The network's share-link dialog, drawn over the game as the network's client would show it: a preview
// of the post (title, description, link), a line for the network's words, and the Post and Cancel
// controls. One tree ("Social Share") above every scene's, kept across scene loads and built on first
// use. Main thread only.

#include <functional>
#include <string>

#include "platform/engine/ref.h"

namespace engine {
class Button;
class Device;
class GameObject;
class Text;
}  // namespace engine

namespace engine::social::internal {

class ShareDialog {
 public:
  static constexpr const char* ROOT = "Social Share";
  static constexpr const char* POST_TITLE = "Social Share/Card/Preview/Title";
  static constexpr const char* POST_DESCRIPTION = "Social Share/Card/Preview/Description";
  static constexpr const char* POST_LINK = "Social Share/Card/Preview/Link";
  static constexpr const char* STATUS = "Social Share/Card/Status";
  static constexpr const char* POST = "Social Share/Card/Post";
  static constexpr const char* CANCEL = "Social Share/Card/Cancel";

  explicit ShareDialog(Device& device) : device_(device) {}

  void Open(const std::string& title, const std::string& description, const std::string& link,
            std::function<void()> post, std::function<void()> cancel);
  void ShowWaiting();
  void Close();
  bool IsOpen() const;

 private:
  void Build();

  Device& device_;
  Ref<GameObject> root_;
  Ref<Text> title_, description_, link_, status_;
  Ref<Button> post_;
  std::function<void()> postCallback_;
  std::function<void()> cancel_;
};

}  // namespace engine::social::internal
