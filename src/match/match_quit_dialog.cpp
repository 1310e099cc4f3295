/*
 * Runs the quit dialog from two inputs: its controls call the show, hide and confirm methods,
 * while Update polls the back key and watches for the end of the match. Opening goes through
 * QuitGame, which picks the texts from the controller's IsGameStarted flag at that moment.
 */
#include "match/match_quit_dialog.h"

#include <string>

#include "core/audio_manager.h"
#include "core/level_manager.h"
#include "core/scene_views.h"
#include "match/match_chat.h"
#include "match/purse.h"
#include "match/soccer_game_manager.h"

namespace match {

using core::SetText;
using core::Show;

SoccerGameManager* MatchQuitDialog::Controller() const {
  return gameObject().GetComponent<SoccerGameManager>();
}

bool MatchQuitDialog::IsOpen() const {
  return core::Shown(quitPanel);
}

void MatchQuitDialog::ShowQuitDialog() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(quitPanel, true);
  QuitGame();
}

void MatchQuitDialog::QuitGame() {
  const SoccerGameManager* controller = Controller();
  if (controller && controller->IsGameStarted) {
    SetText(quitMessage, GIVE_UP_MESSAGE);
    SetText(quitSubMessage, "You will lose " + std::to_string(purse::StakeOfTheMatch()) + " bet coins");
    SetText(quitButton, GIVE_UP_BUTTON);
  } else {
    SetText(quitMessage, QUIT_MESSAGE);
    // The text object keeps its last content, so a stake warning from an earlier opening has to be
    // cleared.
    SetText(quitSubMessage, "");
    SetText(quitButton, QUIT_BUTTON);
  }
}

void MatchQuitDialog::HideQuitDialog() {
  core::PlaySound(core::AudioManager::PLAY_CLICK);
  Show(quitPanel, false);
}

void MatchQuitDialog::ConfirmQuit() {
  Show(quitPanel, false);
  if (SoccerGameManager* controller = Controller()) controller->OnHomeClicked();
}

void MatchQuitDialog::Update() {
  const SoccerGameManager* controller = Controller();
  // With no controller the match counts as still running, so the back key keeps working.
  const bool over = controller && controller->isGameOver;
  if (over) {
    // The end card has its own way home; a dialog about giving up no longer applies.
    Show(quitControl, false);
    if (IsOpen()) Show(quitPanel, false);
    return;
  }
  if (!device().input().GetKeyDown(engine::Key::kEscape)) return;
  // The order decides what one press does: it closes the dialog first, then the chat, and opens
  // the dialog only when neither was open. Each return keeps a press to a single step.
  if (IsOpen()) {
    HideQuitDialog();
    return;
  }
  if (auto* chat = gameObject().GetComponent<MatchChat>(); chat && chat->IsChatPannelOpen()) {
    chat->CloseChatWindow();
    return;
  }
  ShowQuitDialog();
}

}  // namespace match
