#pragma once
// The device's share sheet ("Share Via"): one tree above every scene's, kept across scene loads and
// built on first use, with the subject, the text, a status line and three controls: Copy (the text to
// the clipboard, through SDL), Mail (a draft with the subject and the text in the desktop's mail
// program, opened through the application's link opener, never a shell) and Close. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/ref.h"
#include "platform/engine/subsystem.h"

namespace engine {
class Button;
class Device;
class GameObject;
class Text;
}  // namespace engine

namespace engine::share {

class ShareSheet final : public Subsystem {
 public:
  static constexpr const char* ROOT = "Share Via";
  static constexpr const char* SUBJECT = "Share Via/Card/Subject";
  static constexpr const char* TEXT = "Share Via/Card/Text/Words";
  static constexpr const char* STATUS = "Share Via/Card/Status";
  static constexpr const char* COPY = "Share Via/Card/Copy";
  static constexpr const char* MAIL = "Share Via/Card/Mail";
  static constexpr const char* CLOSE = "Share Via/Card/Close";

  // The device's sheet, added on first use.
  static ShareSheet& Ensure(Device& device);

  explicit ShareSheet(Device& device);
  ~ShareSheet() override;
  ShareSheet(const ShareSheet&) = delete;
  ShareSheet& operator=(const ShareSheet&) = delete;

  // Shows the sheet for `text` under `subject`, in place of what it showed.
  void Show(std::string subject, std::string text);
  bool IsShown() const;
  void Close();
  const std::string& subject() const { return subject_; }
  const std::string& text() const { return text_; }

  // What the controls do. False (and the reason on the status line) when the desktop refused.
  bool CopyToClipboard();
  bool OpenMailDraft();

  // The mailto: link of a draft: the subject and the body percent-encoded (UTF-8, line breaks as
  // CRLF), so nothing in them can add a recipient or a header.
  static std::string MailDraftLink(std::string_view subject, std::string_view body);

 private:
  void Build();
  void Say(const std::string& words);

  Device& device_;
  Ref<GameObject> root_;
  Ref<Text> subjectText_, words_, status_;
  std::string subject_, text_;
  // The sheet holds a start of SDL's video subsystem (for the clipboard) from its first copy on.
  bool startedVideo_ = false;
};

}  // namespace engine::share
