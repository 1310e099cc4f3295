#pragma once
// The controller of the card game against the computer, in the scene "offline". It deals, lets the
// player choose and deal a card through taps, has the computer follow, lead and hit by the rules of
// card_rules.h, moves the cards across the table, shows the one-time hints and ends the game with its
// coins, XP and adverts.
//
// One game: creation (flags, TOTAL_CARDS) -> start (banner, hints or the deal) -> AddCard lays the hand
// out card by card -> the opening lead -> tricks: a card is led, answered and resolved (cleared off the
// table, or taken back by the side that led) -> the next lead -> until a hand is empty. Every wait is a
// named delayed call on the device clock, so a test steps a whole game on a manual clock; the player
// may choose and deal only while `playerTurn` is on.
//
// The scene data sets every reference below; any may be absent, which makes its step do nothing.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "cards/card_rules.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace cards {

class GameManager : public engine::Component {
 public:
  using Suit = Card::Suit;

  static constexpr std::string_view MENU_SCENE = "menu";
  static constexpr std::string_view GAME_SCENE = "offline";
  static constexpr int32_t WIN_COINS = rules::WIN_COINS;
  // The XP shown when no progression object exists to say what a game grants (its default).
  static constexpr int32_t DEFAULT_GAME_XP = 50;
  static constexpr std::string_view SLIDE = "slide";
  static constexpr std::string_view MOVE = "move";

  static constexpr std::string_view NOT_ALL_DEALT = "All cards are not distributed\n in a 2-player game";
  static constexpr std::string_view CHOOSE_BEFORE_DEAL = "Choose a card before pressing \u2018DEAL\u2019";
  static constexpr std::string_view TUTORIAL_QUIT_MESSAGE = "Do you want to\nexit the tutorials?";
  static constexpr std::string_view TUTORIAL_QUIT_BUTTON = "Exit";
  // A tap on another suit while the player holds the led one.
  static std::string_view SelectSuitMessage(Suit suit);
  // DEAL with nothing chosen while the player holds the led suit.
  static std::string_view DealSuitMessage(Suit suit);

  // Seconds of the play sequence.
  static constexpr float DEAL_INTERVAL = 0.05f;
  static constexpr float CARD_FLIGHT = 0.5f;
  static constexpr float PICK_UP_FLIGHT = 1.0f;
  static constexpr float TAKE_BACK_FLIGHT = 2.0f;
  static constexpr float CLEAR_DELAY = 1.0f;
  static constexpr float CLEARED_LIFETIME = 2.0f;
  static constexpr float SLIDER_RESET = 2.2f;
  static constexpr float NEXT_ROUND_DELAY = 1.7f;
  static constexpr float LEAD_DELAY = 1.6f;
  static constexpr float TURN_AFTER_LOST_FOLLOW = 2.0f;
  static constexpr float TURN_AFTER_PICK_UP = 0.25f;
  static constexpr float TAKEN_BACK_LIFETIME = 2.1f;
  static constexpr float LEAD_AFTER_TAKE_BACK = 2.2f;
  static constexpr float GAME_OVER_PANEL_DELAY = 2.0f;
  static constexpr float AD_DELAY = 1.0f;
  // Layout of a suit area: each card 0.35 above the one before; a chosen card stands 0.25 out of its column.
  static constexpr float CARD_STEP = 0.35f;
  static constexpr float CHOSEN_SHIFT = 0.25f;
  static constexpr float PLAYED_SCALE = 0.8f;
  // Screens at least twice as high as wide (whole-number division) bring the columns closer together.
  static constexpr float TALL_AREA_X[4] = {-1.9f, -0.6f, 0.69f, 2.0f};

  // ---- the deck and the settings (scene data)
  // The 52 card templates: each object carries the Card it shows and is named after the template that
  // makes a copy of it. Index 0 is the ace of spades; each suit's 13 cards lie together.
  std::vector<engine::Ref<Card>> cards;
  int TOTAL_CARDS_LOW = 39;
  int TOTAL_CARDS_HIGH = 46;
  int TOTAL_CARDS = 0;  // drawn at creation
  engine::Color enabledColor = engine::Color::White();
  engine::Color disabledColor = engine::Color(0.55f, 0.55f, 0.55f, 1.0f);

  // ---- hands and beliefs
  rules::Hand usercards;
  rules::Hand comcards;
  rules::Beliefs userSuitAvailablity;
  // Cards that left the game with a cleared trick, in the order they left; the rest of the deck was
  // never dealt.
  std::vector<int> outOfPlay;

  // ---- flags read at creation
  bool firstLaunch = false;
  bool userTurnHelpShown = true;
  bool hitHelpShown = true;
  bool opponentHitHelpShown = true;

  // ---- play state (deck indices; -1 for none)
  int thrownCard = -1;    // the card led in the current trick
  int lastUserCard = -1;  // the cards each side put into the current trick
  int lastCompCard = -1;
  engine::Ref<engine::GameObject> userTouchedCard;  // the chosen card's object
  int lastCard = -1;                                // the chosen card
  bool playerTurn = false;                          // the player may choose and deal
  bool userTurn = false;                            // the computer has just led
  bool turnOne = false;                             // the opening lead is pending
  bool hittingUser = false;                         // a pick-up to the player is flying
  bool isGameOver = false;
  std::optional<bool> playerWon;  // set when the game ends
  int tricks = 0;                 // tricks resolved, for tools that watch a game

  // ---- scene objects
  engine::Ref<engine::GameObject> spadeContainer;
  engine::Ref<engine::GameObject> heartContainer;
  engine::Ref<engine::GameObject> clubesContainer;
  engine::Ref<engine::GameObject> diamondContainer;
  std::vector<engine::Ref<engine::GameObject>> defaultCards;  // the computer's card backs, in a row
  engine::Ref<engine::GameObject> computerArea;
  engine::Ref<engine::Text> computerCount;  // how many cards the computer holds
  engine::Ref<engine::GameObject> cardHolder;
  engine::Ref<engine::GameObject> closeButton;
  engine::Ref<engine::GameObject> cardDesitnation;  // where the player's card lands
  engine::Ref<engine::GameObject> computerCardLocation;
  engine::Ref<engine::GameObject> computerCardStartLocation;
  engine::Ref<engine::GameObject> pushButton;
  engine::Ref<engine::GameObject> glow;
  engine::Ref<engine::GameObject> arrowImage;
  engine::Ref<engine::GameObject> moveContainer;
  engine::Ref<engine::Animator> animator;  // bool "slide"
  engine::Ref<engine::Text> dealMessage;
  engine::Ref<engine::Animator> dealAnimator;  // trigger "move"
  // The hints, in the order a first launch meets them.
  engine::Ref<engine::GameObject> helpPanel;            // NextButtonHelpClicked
  engine::Ref<engine::GameObject> cardHelpPanel;        // BeginClicked deals
  engine::Ref<engine::GameObject> handHelpPanel;        // OKCardHelpClick
  engine::Ref<engine::GameObject> aceHelpPanel;         // OKCardAceHelpClick
  engine::Ref<engine::GameObject> dealButtonHelpPanel;  // OKDealButtonHelpClicked
  engine::Ref<engine::GameObject> dealDialog;           // OKDealDialogClick; leaves the cards free
  engine::Ref<engine::GameObject> userTurnPanel;        // UserTurnOkClicked
  engine::Ref<engine::GameObject> hitHelpPanel;         // HitHelpOkClicked
  engine::Ref<engine::GameObject> opponentHitPanel;     // OpponentHitClicked
  engine::Ref<engine::GameObject> quitDialog;
  engine::Ref<engine::Text> quitMessage;
  engine::Ref<engine::Text> quitButton;
  engine::Ref<engine::GameObject> youWinPanel;
  engine::Ref<engine::GameObject> winParticle;
  engine::Ref<engine::GameObject> gameOverPanel;
  engine::Ref<engine::Text> playerName;
  engine::Ref<engine::Text> winCoins;
  engine::Ref<engine::Text> xps;
  engine::Ref<engine::GameObject> trophy;
  engine::Ref<engine::Image> winProfilePic;
  engine::Ref<engine::Image> profilePic;
  std::vector<engine::Sprite> avatars;
  engine::Ref<engine::Button> homeButton;
  engine::Ref<engine::Button> retryButton;

  // ---- controls
  void pushUserCard();
  void GoBackToMenu();
  void ReplayClicked();
  void showQuitDialog();
  void CancelQuit();
  void NextButtonHelpClicked();
  void BeginClicked();
  void OKCardHelpClick();
  void OKCardAceHelpClick();
  void OKDealButtonHelpClicked();
  void OKDealDialogClick();
  void UserTurnOkClicked();
  void HitHelpOkClicked();
  void OpponentHitClicked();

  // ---- the play sequence (the delayed calls run these)
  void AddCard();
  void showPushControl();
  void computerRandomMove();
  void hitUser();
  void clear();
  void resetSlider();
  void showGameOverPanel();
  void showAd();
  void setProfilePicture();

  // The deck's faces, read from `cards` at creation.
  rules::Deck deck() const { return faces_; }
  // The object of a card in the player's hand; null for any other card.
  engine::GameObject* UserCardObject(int card) const;
  // The suit area of `suit`.
  engine::GameObject* Area(Suit suit) const;
  // Whether a hint, the quit dialog or the end of the game covers the table.
  bool PanelOpen() const;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  // game_manager.cpp: the deal and the tricks.
  void LayOutCard(int card);
  void StartPlay();
  void Choose(int card);
  void Unchoose();
  void ResolveTrick();
  void PlayerLeadsNext();
  // The computer puts `card` on the table; `then` runs once it has landed.
  void PlayComputerCard(int card, bool lead, std::function<void()> then = {});
  void ComputerCardLanded(bool lead);
  void GiveToPlayer(int card, engine::GameObject& object);
  void LayOutArea(Suit suit);
  void TakeBack();
  void EndTrick();
  bool CheckEnd();
  void GameOver(bool won);
  void UpdateComputerCards();
  void TintAreas(std::optional<Suit> playable);
  engine::GameObject* MakeCard(int card, const glm::vec3& at);
  const rules::Face& FaceOf(int card) const { return faces_[static_cast<std::size_t>(card)]; }

  // game_manager_screen.cpp: panels, messages, the picture and the screen.
  void ShowMessage(std::string_view text);
  void AdaptToScreen();
  void ShowPicture(const engine::Sprite& sprite);
  int32_t GameXp() const;

  std::vector<rules::Face> faces_;
  std::map<int, engine::Ref<engine::GameObject>> userCardObjects_;
  engine::Ref<engine::GameObject> userTrickCard_;
  engine::Ref<engine::GameObject> compTrickCard_;
  // A resolved trick's cards, waiting for `clear`; the cards of a pick-up on their way into the hand.
  std::vector<engine::Ref<engine::GameObject>> clearing_;
  std::vector<engine::Ref<engine::GameObject>> arriving_;
};

}  // namespace cards
