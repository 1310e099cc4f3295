#pragma once
// The chat of an online match: a panel of ready-made lines (and, where allowed, a free-text box) that sends
// "ShowMessage" to both devices, and the two bubbles that show what was said: the local player's on the
// left, the opponent's on the right, each popped by its animator (trigger "chat").
//
// Who said a line is the sender the room service stamped on the call, never the call's own argument: a
// device cannot put words in the other player's bubble. What the other device sends is shown as plain
// text, without control characters and cut to a bubble's length (match/chat_line.h).
//
// It lives on the match controller's object and answers that object's network view.

#include <string>

#include "platform/engine.h"
#include "platform/multiplayer.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace match {

class MatchChat : public engine::Component {
 public:
  // ---- scene data
  engine::Ref<engine::GameObject> chatMessagePanel;
  engine::Ref<engine::InputField> messageBox;
  engine::Ref<engine::GameObject> sendMessageButton;
  // When false, a match against a random opponent offers only the ready-made lines; a private match
  // always offers the free-text box.
  bool showCustomMessages = false;
  engine::Ref<engine::Text> leftChatText;
  engine::Ref<engine::Animator> chatAnimatorLeft;
  engine::Ref<engine::Text> rightChatText;
  engine::Ref<engine::Animator> chatAnimatorRight;

  void OpenChatWindow();
  void CloseChatWindow();
  bool IsChatPannelOpen() const;
  // Whether this match lets the player type a line of their own.
  bool FreeTextAllowed() const;
  // The free-text box's line; an empty one (or one where free text is not allowed) is not sent.
  void sendChatMessage();
  // A ready-made line: the text of the control's label.
  void sendChatMessage(const engine::Ref<engine::Text>& label);
  // "ShowMessage" (both devices). `senderID` is what the sender claims; the bubble follows `info.sender`.
  void ShowMessage(const std::string& message, int senderID, const engine::net::RpcInfo& info);

  void Awake() override;

 private:
  void Send(const std::string& line);

  engine::Ref<engine::net::NetworkView> view_;
};

}  // namespace match
