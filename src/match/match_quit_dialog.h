#pragma once
// The match's quit dialog, opened by the quit control or the back key while searching or playing: before
// the match has begun it asks whether to quit, afterwards whether to give up the stake. Its confirm
// control leaves the match as the home control does. The back key closes the chat panel or this dialog
// when one is open.
//
// It lives on the match controller's object and reads the controller's match flags.

#include "platform/engine.h"
#include "platform/ui.h"

namespace match {

class SoccerGameManager;

class MatchQuitDialog : public engine::Component {
 public:
  static constexpr std::string_view QUIT_MESSAGE = "Do you want to quit the game?";
  static constexpr std::string_view QUIT_BUTTON = "Quit";
  static constexpr std::string_view GIVE_UP_MESSAGE = "Do you want to give up?";
  static constexpr std::string_view GIVE_UP_BUTTON = "Give Up";

  // ---- scene data
  engine::Ref<engine::GameObject> quitPanel;
  engine::Ref<engine::Text> quitMessage;
  engine::Ref<engine::Text> quitSubMessage;
  engine::Ref<engine::Text> quitButton;         // the confirm control's caption
  engine::Ref<engine::GameObject> quitControl;  // the control that opens the dialog; gone at game over

  void ShowQuitDialog();
  // The dialog's texts for the match's state.
  void QuitGame();
  void HideQuitDialog();
  // The confirm control: leaves the match.
  void ConfirmQuit();
  bool IsOpen() const;

  void Update() override;

 private:
  SoccerGameManager* Controller() const;
};

}  // namespace match
