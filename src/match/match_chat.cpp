/*
 * Carries a chat line from the panel to both devices and into a bubble. Both sendChatMessage
 * overloads end in Send, which broadcasts the text; ShowMessage receives it, on the sender's
 * device too, cleans it and picks the bubble. Nothing is displayed at sending time, so the local
 * bubble also waits for that call. Awake must run first: it finds the view Send uses and registers
 * the handler.
 */
#include "match/match_chat.h"

#include "core/audio_manager.h"
#include "core/level_manager.h"
#include "core/scene_views.h"
#include "match/chat_line.h"

namespace match {

using core::Show;

void MatchChat::Awake() {
  view_ = gameObject().GetComponent<engine::net::NetworkView>();
  if (engine::net::NetworkView* view = view_.get())
    view->RegisterRpc("ShowMessage", this, &MatchChat::ShowMessage);
  // The bubbles never read markup: what the other device sends is shown as it is.
  for (const engine::Ref<engine::Text>* bubble : {&leftChatText, &rightChatText}) {
    if (engine::Text* text = bubble->get()) text->supportRichText = false;
  }
  if (engine::InputField* box = messageBox.get()) {
    box->characterLimit = static_cast<int>(MAX_CHAT_CHARACTERS);
    if (engine::Text* shown = box->textComponent.get()) shown->supportRichText = false;
  }
}

bool MatchChat::FreeTextAllowed() const {
  const core::LevelManager* settings = core::LevelManager::instance;
  // Free text is withheld only when settings exist, the mode is MULTIPLAYER and showCustomMessages
  // is off; missing settings allow it.
  return showCustomMessages || !settings || settings->gameMode != core::LevelManager::GameMode::MULTIPLAYER;
}

void MatchChat::OpenChatWindow() {
  const bool freeText = FreeTextAllowed();
  // Box and button are set on each opening, so a changed mode or flag shows the next time the
  // panel opens.
  if (engine::InputField* box = messageBox.get()) box->gameObject().SetActive(freeText);
  Show(sendMessageButton, freeText);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(chatMessagePanel, true);
}

void MatchChat::CloseChatWindow() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(chatMessagePanel, false);
}

bool MatchChat::IsChatPannelOpen() const {
  return core::Shown(chatMessagePanel);
}

void MatchChat::sendChatMessage(const engine::Ref<engine::Text>& label) {
  Show(chatMessagePanel, false);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  if (const engine::Text* text = label.get()) Send(text->text);
}

void MatchChat::sendChatMessage() {
  engine::InputField* box = messageBox.get();
  // A box the player cannot see sends nothing, whatever it holds.
  if (!box || !FreeTextAllowed()) return;
  const std::string line = PlainChatLine(box->text());
  // A line of spaces alone is trimmed to nothing and stops here, with the panel still open and the
  // box untouched.
  if (line.empty()) return;
  Show(chatMessagePanel, false);
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Send(line);
  box->SetText("");
}

void MatchChat::Send(const std::string& line) {
  engine::net::NetworkView* view = view_.get();
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  if (!view || !client) return;
  view->Rpc("ShowMessage", engine::net::RpcTarget::kAll, line, client->localPlayer().actorNumber());
}

void MatchChat::ShowMessage(const std::string& message, int /*senderID: claimed, not trusted*/,
                            const engine::net::RpcInfo& info) {
  // Ready-made labels are sent as they are, so this is their only cleaning; a typed line has
  // already been through it and comes out unchanged.
  const std::string line = PlainChatLine(message);
  if (line.empty()) return;
  core::PlaySound(core::AudioManager::PLAY_CHAT);
  const engine::net::NetworkClient* client = engine::net::NetworkClient::Find(device());
  // With local actor 2, a call from actor 2 goes left and one from actor 1 goes right. Without a
  // client the line counts as the opponent's.
  const bool mine = client && info.sender.actorNumber() == client->localPlayer().actorNumber();
  const engine::Ref<engine::Text>& bubble = mine ? leftChatText : rightChatText;
  const engine::Ref<engine::Animator>& pop = mine ? chatAnimatorLeft : chatAnimatorRight;
  core::SetText(bubble, line);
  if (engine::Animator* animator = pop.get()) animator->SetTrigger("chat");
}

}  // namespace match
