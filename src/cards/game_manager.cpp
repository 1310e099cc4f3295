/*
 * Runs one card game as a chain of taps, card flights and delayed calls. A tap in Update chooses a
 * card, pushUserCard sends it to the table, and the end of that flight calls ResolveTrick, which
 * branches on `userTurn`, the flag for who led. From there a trick is cleared, handed to the
 * player by hitUser or returned to the computer by TakeBack, and showPushControl opens the next
 * turn. The hand lists change when a card starts moving, not when it lands, so CheckEnd can judge
 * the game while cards still fly. `userCardObjects_` mirrors `usercards` for objects on screen,
 * and the two have to be changed together.
 */
#include "cards/game_manager.h"

#include <algorithm>
#include <utility>

#include "cards/card_flight.h"
#include "core/advert_placement.h"
#include "core/audio_manager.h"
#include "core/leader_board_manager.h"
#include "core/level_manager.h"
#include "core/profile_keys.h"
#include "platform/physics2d.h"

namespace cards {
namespace {

using Audio = core::AudioManager;

// Cards on the table and in flight draw over the hand; the hand over the felt.
constexpr int kTableCardOrder = 10;
constexpr int kHandCardOrder = 0;

void Play(std::string_view sound) {
  if (Audio* audio = Audio::instance) audio->PlaySound(sound);
}
void Stop(std::string_view sound) {
  if (Audio* audio = Audio::instance) audio->StopSound(sound);
}
void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* o = object.get()) o->SetActive(shown);
}
// A missing point gives the origin, so a flight still has a target and its landing callback still
// has a flight to follow.
glm::vec3 PositionOf(const engine::Ref<engine::GameObject>& point) {
  const engine::GameObject* o = point.get();
  return o ? o->transform().position() : glm::vec3(0.0f);
}
void SetOrder(engine::GameObject& card, int order) {
  if (auto* sprite = card.GetComponent<engine::SpriteRenderer>()) sprite->sortingOrder = order;
}
void SetTouchable(engine::GameObject& card, bool on) {
  if (auto* collider = card.GetComponent<engine::Collider2D>()) collider->enabled = on;
}
// Reuses the flight a card already carries, because a card that was played and then picked up
// flies more than once.
CardFlight& FlightOf(engine::GameObject& card) {
  CardFlight* flight = card.GetComponent<CardFlight>();
  return flight ? *flight : card.AddComponent<CardFlight>();
}
// Looks at the whole hierarchy: a panel that is active itself but sits under an inactive parent
// counts as hidden.
bool IsShown(const engine::Ref<engine::GameObject>& panel) {
  const engine::GameObject* o = panel.get();
  return o && o->activeInHierarchy();
}

}  // namespace

std::string_view GameManager::SelectSuitMessage(Suit suit) {
  switch (suit) {
    case Suit::SPADE:
      return "Choose a Spade <color=yellow>(\u2660)</color> card and press 'DEAL'";
    case Suit::HEART:
      return "Choose a Heart <color=yellow>(\u2665)</color> card and press 'DEAL'";
    case Suit::CLUB:
      return "Choose a Club <color=yellow>(\u2663)</color> card and press 'DEAL'";
    case Suit::DIAMOND:
      return "Choose a Diamond <color=yellow>(\u2666)</color> card and press 'DEAL'";
  }
  // Reached only with a value outside the four suits; the caller then gets an empty text.
  return {};
}

std::string_view GameManager::DealSuitMessage(Suit suit) {
  switch (suit) {
    case Suit::SPADE:
      return "Choose a Spade card and press 'deal'";
    case Suit::HEART:
      return "Choose a Heart card and press 'deal'";
    case Suit::CLUB:
      return "Choose a Club card and press 'deal'";
    case Suit::DIAMOND:
      return "Choose a Diamond card and press 'deal'";
  }
  return {};
}

// ---------------------------------------------------------------------------------------------- creation

void GameManager::Awake() {
  // `faces_` has to keep the same indices as `cards`, since a card is known everywhere by its deck
  // index. A missing template therefore takes the standard face of its position instead of being
  // skipped, which would shift all later cards.
  faces_.clear();
  const auto& standard = rules::StandardDeck();
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const Card* card = cards[i].get();
    faces_.push_back(card ? rules::Face{card->suit, card->value} : standard[i % standard.size()]);
  }

  engine::Prefs& prefs = device().prefs();
  core::profile::SetInt(prefs, core::profile::SHOW_HELP, 0);
  const core::LevelManager* settings = core::LevelManager::instance;
  // The tutorial forces every hint on for this game and leaves the stored FIRST_LAUNCH flag as it
  // is.
  if (settings && settings->gameMode == core::LevelManager::GameMode::HELP_MODE) {
    firstLaunch = true;
    userTurnHelpShown = hitHelpShown = opponentHitHelpShown = false;
    if (engine::Text* message = quitMessage.get()) message->text = std::string(TUTORIAL_QUIT_MESSAGE);
    if (engine::Text* button = quitButton.get()) button->text = std::string(TUTORIAL_QUIT_BUTTON);
  } else {
    // The stored hint flags mean "still to be shown", so they are inverted into the `...Shown`
    // members. FIRST_LAUNCH is switched off after it is read, so the next ordinary game starts
    // without the opening hints.
    firstLaunch = core::profile::IsOn(prefs, core::profile::FIRST_LAUNCH);
    userTurnHelpShown = !core::profile::IsOn(prefs, core::profile::USER_TURN);
    hitHelpShown = !core::profile::IsOn(prefs, core::profile::HIT_HELP);
    opponentHitHelpShown = !core::profile::IsOn(prefs, core::profile::OPPONENT_HIT_HELP);
    core::profile::SetInt(prefs, core::profile::FIRST_LAUNCH, 0);
  }
  // Comes after the faces are filled, because the size of the deck is passed to the draw.
  TOTAL_CARDS = rules::DrawTotalCards(device().random(), TOTAL_CARDS_LOW, TOTAL_CARDS_HIGH,
                                      static_cast<int>(faces_.size()));
}

void GameManager::Start() {
  userSuitAvailablity = rules::FreshBeliefs();
  if (core::AdvertPlacement* adverts = core::AdvertPlacement::Find(device())) adverts->showAd();
  // Both buttons stay dead until showAd switches them on again.
  for (const engine::Ref<engine::Button>& button : {homeButton, retryButton})
    if (engine::Button* b = button.get()) b->interactable = false;
  // With the hints on, nothing is dealt yet: BeginClicked calls AddCard once the first two panels
  // are done.
  if (firstLaunch) {
    Show(helpPanel, true);
  } else {
    AddCard();
  }
  setProfilePicture();
  AdaptToScreen();
}

// -------------------------------------------------------------------------------------------------- deal

engine::GameObject* GameManager::Area(Suit suit) const {
  switch (suit) {
    case Suit::SPADE:
      return spadeContainer.get();
    case Suit::HEART:
      return heartContainer.get();
    case Suit::CLUB:
      return clubesContainer.get();
    case Suit::DIAMOND:
      return diamondContainer.get();
  }
  return nullptr;
}

engine::GameObject* GameManager::UserCardObject(int card) const {
  const auto found = userCardObjects_.find(card);
  return found == userCardObjects_.end() ? nullptr : found->second.get();
}

engine::GameObject* GameManager::MakeCard(int card, const glm::vec3& at) {
  if (card < 0 || static_cast<std::size_t>(card) >= cards.size()) return nullptr;
  const Card* templ = cards[static_cast<std::size_t>(card)].get();
  if (!templ) return nullptr;
  return device().Instantiate(templ->gameObject().name, at);
}

// Starts from an empty table: old card objects are destroyed and both hands replaced before the
// layout is scheduled. The hands are complete at once; only their display is spread over time.
void GameManager::AddCard() {
  Play(Audio::HIT_PILLAR);
  for (auto& [card, object] : userCardObjects_)
    if (engine::GameObject* o = object.get()) device().Destroy(*o);
  userCardObjects_.clear();
  rules::Deal deal =
      rules::DealHands(device().random(), TOTAL_CARDS, firstLaunch, static_cast<int>(faces_.size()));
  usercards = std::move(deal.user);
  comcards = std::move(deal.computer);
  outOfPlay.clear();

  // All layout steps share one name, so this single call drops what is left of an earlier deal.
  // Otherwise old steps would lay out cards that are no longer in the hand.
  CancelInvoke("layOutHand");
  const rules::Hand hand = usercards;
  for (std::size_t k = 0; k < hand.size(); ++k) {
    const int card = hand[k];
    // Card k appears after 0.05 * k seconds. With 20 cards the last one comes at 0.95 s, and the
    // closing step below, scheduled for k = 20, opens play at 1.0 s.
    Invoke("layOutHand", DEAL_INTERVAL * static_cast<double>(k), [this, card] { LayOutCard(card); });
  }
  Invoke("layOutHand", DEAL_INTERVAL * static_cast<double>(hand.size()), [this] {
    Show(computerArea, true);
    Show(cardHolder, true);
    Show(closeButton, true);
    UpdateComputerCards();
    Stop(Audio::HIT_PILLAR);
    StartPlay();
  });
}

void GameManager::LayOutCard(int card) {
  engine::GameObject* area = Area(FaceOf(card).suit);
  if (!area) return;
  // The count is read before the new card joins the area, so the first card lies at height 0 and
  // the third at 0.35 * 2 = 0.70.
  const float count = static_cast<float>(area->transform().childCount());
  engine::GameObject* object = MakeCard(card, area->transform().position());
  if (!object) return;
  object->transform().SetParent(&area->transform(), false);
  object->transform().SetLocalPosition({0, CARD_STEP * count, static_cast<float>(card % rules::SUIT_SIZE)});
  SetOrder(*object, kHandCardOrder);
  // From here on a tap can find the card, as Update looks up only objects held in this map.
  userCardObjects_[card] = *object;
}

// Opens the first turn once the hand is laid out. A first launch gives the turn straight away but
// covers the table with the hand hint; otherwise whoever holds the ace of spades decides who
// begins.
void GameManager::StartPlay() {
  if (CheckEnd()) return;
  if (firstLaunch) {
    Show(handHelpPanel, true);
    turnOne = true;
    showPushControl();
    return;
  }
  ShowMessage(NOT_ALL_DEALT);
  if (rules::Contains(usercards, rules::ACE_OF_SPADES)) {
    turnOne = true;
    showPushControl();
    const engine::GameObject* spades = spadeContainer.get();
    const engine::GameObject* ace = UserCardObject(rules::ACE_OF_SPADES);
    // The ace is chosen for the player only when it is the first child of the spade area and the
    // player has not chosen anything yet.
    const bool firstInArea = spades && ace && spades->transform().childCount() > 0 &&
                             &spades->transform().GetChild(0)->gameObject() == ace;
    if (firstInArea && lastCard < 0) Choose(rules::ACE_OF_SPADES);
  } else {
    // The player answers once the ace lies on the table.
    PlayComputerCard(rules::ACE_OF_SPADES, /*lead=*/true, [this] { showPushControl(); });
  }
}

// ------------------------------------------------------------------------------------- the player's turn

void GameManager::showPushControl() {
  if (isGameOver) return;
  playerTurn = true;
  Show(glow, true);
  std::optional<Suit> playable;
  // Only a suit that was led and that the player holds limits the choice. With hearts led and a
  // heart in hand, the other three areas go dark; with no heart, `playable` stays empty and all
  // areas stay bright.
  if (thrownCard >= 0 && rules::Holds(usercards, deck(), FaceOf(thrownCard).suit))
    playable = FaceOf(thrownCard).suit;
  TintAreas(playable);
  Show(pushButton, true);
  Play(Audio::PLAY_PLAYER_TURN);
}

void GameManager::TintAreas(std::optional<Suit> playable) {
  for (const Suit suit : rules::ALL_SUITS) {
    engine::GameObject* area = Area(suit);
    if (!area) continue;
    const engine::Color& tint = !playable || *playable == suit ? enabledColor : disabledColor;
    for (engine::SpriteRenderer* sprite : area->GetComponentsInChildren<engine::SpriteRenderer>(true))
      sprite->color = tint;
  }
}

// An open panel here stops card taps in Update. `dealDialog` is left out on purpose of play: its
// hint is shown while the player picks a card. A new hint that should block the table has to be
// added to this list.
bool GameManager::PanelOpen() const {
  for (const engine::Ref<engine::GameObject>* panel :
       {&helpPanel, &cardHelpPanel, &handHelpPanel, &aceHelpPanel, &dealButtonHelpPanel, &userTurnPanel,
        &hitHelpPanel, &opponentHitPanel, &quitDialog, &youWinPanel, &gameOverPanel}) {
    if (IsShown(*panel)) return true;
  }
  return false;
}

void GameManager::Update() {
  engine::Input& input = device().input();
  if (!input.GetMouseButtonDown(0) || PanelOpen()) return;
  // A press on a button must not also choose the card lying behind it.
  if (const auto* events = device().GetSubsystem<engine::EventSystem>();
      events && events->IsPointerOverGameObject())
    return;
  engine::Camera* camera = engine::Camera::main(device());
  auto* physics = device().GetSubsystem<engine::Physics2D>();
  if (!camera || !physics) return;
  const glm::vec2 at = input.mousePosition();
  const glm::vec3 world = camera->ScreenToWorldPoint({at.x, at.y, 0.0f});
  const engine::Collider2D* collider = physics->OverlapPoint({world.x, world.y});
  if (!collider) return;
  // The hit collider is matched to a deck index by object identity. Cards on the table have left
  // the map, so they give -1 and are ignored.
  int card = -1;
  for (const auto& [index, object] : userCardObjects_) {
    if (object.get() == &collider->gameObject()) card = index;
  }
  if (card < 0 || !playerTurn || hittingUser) return;
  // When answering, a card of another suit is refused as long as the player holds the led one.
  // pushUserCard checks the choice again, because Choose is also called from places other than a
  // tap.
  if (thrownCard >= 0) {
    const Suit led = FaceOf(thrownCard).suit;
    if (FaceOf(card).suit != led && rules::Holds(usercards, deck(), led)) {
      ShowMessage(SelectSuitMessage(led));
      return;
    }
  }
  Choose(card);
}

void GameManager::Choose(int card) {
  engine::GameObject* object = UserCardObject(card);
  if (!object) return;
  // At most one card stands out of its column. Tapping the chosen card again keeps it chosen, and
  // since x is set rather than added to, it does not drift further.
  if (lastCard != card) Unchoose();
  glm::vec3 local = object->transform().localPosition();
  // Diamonds step out to the left, the other suits to the right.
  local.x = FaceOf(card).suit == Suit::DIAMOND ? -CHOSEN_SHIFT : CHOSEN_SHIFT;
  object->transform().SetLocalPosition(local);
  lastCard = card;
  userTouchedCard = *object;
  if (core::profile::IsOn(device().prefs(), core::profile::AUDIO)) {
    if (auto* sound = object->GetComponent<engine::AudioSource>()) sound->Play();
  }
  Show(arrowImage, true);
}

void GameManager::Unchoose() {
  if (engine::GameObject* previous = userTouchedCard.get()) {
    glm::vec3 local = previous->transform().localPosition();
    local.x = 0;
    previous->transform().SetLocalPosition(local);
  }
  userTouchedCard = nullptr;
  lastCard = -1;
}

// Plays the chosen card. A refused choice is dropped with a message and leaves the turn open; an
// accepted one closes the turn at once, so a second press during the flight does nothing.
void GameManager::pushUserCard() {
  Play(Audio::PLAY_CLICK);
  if (!playerTurn || isGameOver) return;
  // Empty when the player is leading, which frees the choice from any suit.
  const std::optional<int> led = thrownCard >= 0 ? std::optional<int>(thrownCard) : std::nullopt;
  engine::GameObject* object = lastCard >= 0 ? UserCardObject(lastCard) : nullptr;
  if (!object || !rules::MayChoose(usercards, deck(), led, lastCard)) {
    Unchoose();
    if (led && rules::Holds(usercards, deck(), FaceOf(*led).suit)) {
      ShowMessage(DealSuitMessage(FaceOf(*led).suit));
    } else {
      ShowMessage(CHOOSE_BEFORE_DEAL);
    }
    return;
  }
  // Kept in a local because `lastCard` is reset further down.
  const int card = lastCard;
  turnOne = false;
  playerTurn = false;
  for (const engine::Ref<engine::GameObject>* hidden :
       {&pushButton, &arrowImage, &glow, &dealButtonHelpPanel, &dealDialog})
    Show(*hidden, false);
  lastUserCard = card;
  // As leader, the player's card also becomes the led card. The cleared `userTurn` later tells
  // ResolveTrick that the computer still has to answer.
  if (!led) {
    thrownCard = card;
    userTurn = false;
  }

  // The cards above it in its column close the gap.
  const rules::Face played = FaceOf(card);
  if (engine::GameObject* area = Area(played.suit)) {
    for (engine::Transform* child : area->transform().children()) {
      const Card* other = child->gameObject().GetComponent<Card>();
      // Columns run from high to low values, so the cards above the played one are those with a
      // lower value. If the card at 0.70 leaves, the one at 1.05 drops to 0.70 and the one at 0.35
      // stays.
      if (!other || &child->gameObject() == object || other->value >= played.value) continue;
      glm::vec3 local = child->localPosition();
      local.y = std::max(0.0f, local.y - CARD_STEP);
      child->SetLocalPosition(local);
    }
  }
  // Keeps the world position, so the flight starts from where the card lay in the hand.
  object->transform().SetParent(nullptr, true);
  SetTouchable(*object, false);
  SetOrder(*object, kTableCardOrder);
  rules::Remove(usercards, card);
  userCardObjects_.erase(card);
  // The choice is reset by hand here. Unchoose would set the card's local x to 0, and without a
  // parent that would move the card sideways just before its flight.
  userTouchedCard = nullptr;
  lastCard = -1;
  TintAreas(std::nullopt);
  Play(Audio::KICK);
  userTrickCard_ = *object;
  FlightOf(*object).FlyTo(PositionOf(cardDesitnation), PLAYED_SCALE, CARD_FLIGHT, [this] { ResolveTrick(); });
}

// ----------------------------------------------------------------------------------------------- tricks

void GameManager::PlayComputerCard(int card, bool lead, std::function<void()> then) {
  rules::Remove(comcards, card);
  UpdateComputerCards();
  lastCompCard = card;
  if (lead) {
    thrownCard = card;
    userTurn = true;
  }
  engine::GameObject* object = MakeCard(card, PositionOf(computerCardStartLocation));
  compTrickCard_ = object;
  Play(Audio::KICK);
  if (!object) return;
  SetTouchable(*object, false);
  SetOrder(*object, kTableCardOrder);
  FlightOf(*object).FlyTo(PositionOf(computerCardLocation), PLAYED_SCALE, CARD_FLIGHT,
                          [this, lead, then = std::move(then)] {
                            ComputerCardLanded(lead);
                            if (then) then();
                          });
}

// Shows the hit hint once, the first time the computer leads a suit the player does not hold. The
// stored flag is cleared too, so later games skip it.
void GameManager::ComputerCardLanded(bool lead) {
  if (!lead || !userTurn || thrownCard < 0 || hitHelpShown) return;
  if (rules::Holds(usercards, deck(), FaceOf(thrownCard).suit)) return;
  hitHelpShown = true;
  core::profile::SetInt(device().prefs(), core::profile::HIT_HELP, 0);
  Show(hitHelpPanel, true);
}

void GameManager::computerRandomMove() {
  if (isGameOver || comcards.empty()) return;
  PlayComputerCard(rules::ComputerLead(comcards, deck(), userSuitAvailablity, device().random()),
                   /*lead=*/true);
}

// Runs when the player's card lands. After the player's lead the computer answers here, or hits if
// it has no answer; after the computer's lead both cards are already down and only the outcome is
// left to settle.
void GameManager::ResolveTrick() {
  if (isGameOver || lastUserCard < 0) return;
  ++tricks;
  if (!userTurn) {
    // The player led.
    const std::optional<int> answer =
        rules::ComputerFollow(comcards, deck(), FaceOf(lastUserCard).suit, device().random());
    if (!answer) {
      hitUser();
      return;
    }
    PlayComputerCard(*answer, /*lead=*/false);
    // The winner has to be worked out before EndTrick, which sets `lastUserCard` to -1.
    const bool computerLeads =
        rules::Resolve(deck(), lastUserCard, *answer) == rules::TrickOutcome::kFollowerWins;
    EndTrick();
    // The answer lands after 0.5 s, so both cards lie still for another 0.5 s before they slide
    // away. The call is made before CheckEnd so that the last trick is cleared as well.
    Invoke("clear", CLEAR_DELAY, [this] { clear(); });
    if (CheckEnd()) return;
    Invoke("startNextRound", NEXT_ROUND_DELAY, [this, computerLeads] {
      if (computerLeads) {
        // The two waits add up: 1.7 s to the next round and 1.6 s more, so the computer leads 3.3
        // s after the player's card landed.
        Invoke("computerRandomMove", LEAD_DELAY, [this] { computerRandomMove(); });
        Invoke("showPushControl", LEAD_DELAY, [this] { showPushControl(); });
      } else {
        PlayerLeadsNext();
      }
    });
    return;
  }
  // The computer led and the player answered.
  const rules::TrickOutcome outcome = rules::Resolve(deck(), thrownCard, lastUserCard);
  if (outcome == rules::TrickOutcome::kLeaderTakesBoth) {
    TakeBack();
    return;
  }
  EndTrick();
  Invoke("clear", CLEAR_DELAY, [this] { clear(); });
  if (CheckEnd()) return;
  if (outcome == rules::TrickOutcome::kLeaderWins) {
    Invoke("computerRandomMove", LEAD_DELAY, [this] { computerRandomMove(); });
    // The turn opens 0.4 s after the computer starts its lead, so `thrownCard` is set by then and
    // the right areas are tinted.
    Invoke("showPushControl", TURN_AFTER_LOST_FOLLOW, [this] { showPushControl(); });
  } else {
    Invoke("showPushControl", LEAD_DELAY, [this] { showPushControl(); });
  }
}

// Retires both cards of a finished trick. Their objects move to `clearing_` so that the next trick
// can use the two trick references while the old cards still wait for clear.
void GameManager::EndTrick() {
  for (const int card : {lastUserCard, lastCompCard})
    if (card >= 0) outOfPlay.push_back(card);
  for (engine::Ref<engine::GameObject>* card : {&userTrickCard_, &compTrickCard_}) {
    if (engine::GameObject* object = card->get()) clearing_.push_back(*object);
    *card = nullptr;
  }
  thrownCard = lastUserCard = lastCompCard = -1;
  userTurn = false;
}

// Gives the player the lead after winning their own trick. The first time a hint comes in between,
// and the turn waits for UserTurnOkClicked.
void GameManager::PlayerLeadsNext() {
  if (isGameOver) return;
  if (!userTurnHelpShown) {
    userTurnHelpShown = true;
    core::profile::SetInt(device().prefs(), core::profile::USER_TURN, 0);
    Show(userTurnPanel, true);  // its button gives the turn
    return;
  }
  showPushControl();
}

void GameManager::clear() {
  engine::GameObject* container = moveContainer.get();
  engine::Animator* slider = animator.get();
  // A slide still under way would carry these cards off from where it has got to: finish it first.
  if (slider && slider->GetBool(SLIDE)) {
    // The old reset would otherwise fire during the new slide and destroy its cards early. For
    // example, after winning an answer the player can lead at 1.6 s and have that card land at 2.1
    // s; the next clear comes at 3.1 s, while the first slide, begun at 1.0 s, is due to reset at
    // 3.2 s.
    CancelInvoke("resetSlider");
    resetSlider();
  }
  for (const engine::Ref<engine::GameObject>& card : clearing_) {
    engine::GameObject* object = card.get();
    if (!object) continue;
    // Keeps each card where it lies on screen; from then on it moves with the container. The cards
    // live 2.0 s and the reset comes at 2.2 s, so they are gone before the container jumps back.
    if (container) object->transform().SetParent(&container->transform(), true);
    device().Destroy(*object, CLEARED_LIFETIME);
  }
  clearing_.clear();
  if (slider) slider->SetBool(SLIDE, true);
  Invoke("resetSlider", SLIDER_RESET, [this] { resetSlider(); });
}

void GameManager::resetSlider() {
  engine::GameObject* container = moveContainer.get();
  if (container) {
    // Matters when clear calls this early: cards of the unfinished slide would otherwise jump back
    // with the container.
    for (engine::Transform* child : container->transform().children()) device().Destroy(child->gameObject());
    container->transform().SetLocalPosition(glm::vec3(0.0f));
  }
  if (engine::Animator* slider = animator.get()) {
    slider->SetBool(SLIDE, false);
    slider->Play("Rest");
  }
}

// The computer cannot follow the player's lead, so the player takes back their own card plus one
// the computer picks. The player then leads again.
void GameManager::hitUser() {
  const int given = rules::ComputerHit(comcards, deck(), userSuitAvailablity);
  rules::Remove(comcards, given);
  UpdateComputerCards();
  // Blocks card taps in Update until the cards have reached the hand.
  hittingUser = true;
  Play(Audio::PLAY_HIT_CARD);
  arriving_.clear();
  engine::GameObject* givenObject = MakeCard(given, PositionOf(computerCardStartLocation));
  if (givenObject) {
    givenObject->transform().SetLocalScale(glm::vec3(PLAYED_SCALE));
    SetOrder(*givenObject, kTableCardOrder);
    GiveToPlayer(given, *givenObject);
  } else {
    // Without an object the card still enters the hand list, so the rules keep counting it.
    rules::Insert(usercards, given);
  }
  if (engine::GameObject* own = userTrickCard_.get()) {
    // Undoes the switch-off from pushUserCard; without it the returned card could not be tapped
    // again.
    SetTouchable(*own, true);
    GiveToPlayer(lastUserCard, *own);
  } else {
    rules::Insert(usercards, lastUserCard);
  }
  userTrickCard_ = nullptr;
  thrownCard = lastUserCard = lastCompCard = -1;
  userTurn = false;
  // Giving away a card may have emptied the computer's hand, so the end is checked now. The result
  // is carried into the delayed step, which still has to settle the flying cards but must not open
  // another turn.
  const bool ended = CheckEnd();
  Invoke("pickUp", PICK_UP_FLIGHT, [this, ended] {
    hittingUser = false;
    for (const engine::Ref<engine::GameObject>& card : arriving_)
      if (engine::GameObject* object = card.get()) SetOrder(*object, kHandCardOrder);
    arriving_.clear();
    if (ended) return;
    if (!opponentHitHelpShown) {
      opponentHitHelpShown = true;
      core::profile::SetInt(device().prefs(), core::profile::OPPONENT_HIT_HELP, 0);
      Show(opponentHitPanel, true);
    }
    Invoke("showPushControl", TURN_AFTER_PICK_UP, [this] { showPushControl(); });
  });
}

// Puts a card into the player's hand and sends its object to its sorted place in the suit column.
void GameManager::GiveToPlayer(int card, engine::GameObject& object) {
  rules::Insert(usercards, card);
  userCardObjects_[card] = object;
  // Has to come before LayOutArea, which lets cards in this list fly and sets all others in place
  // directly.
  arriving_.push_back(object);
  const rules::Face face = FaceOf(card);
  engine::GameObject* area = Area(face.suit);
  if (!area) return;
  engine::Transform& column = area->transform();
  object.transform().SetParent(&column, true);
  // The card already counts as a child, so the last index is the default for the lowest value.
  // With 12, 9 and 4 in the column and a 10 arriving, the search stops at the 9 and gives index 1:
  // 12, 10, 9, 4.
  std::size_t at = column.childCount() - 1;
  for (std::size_t i = 0; i < column.childCount(); ++i) {
    const engine::GameObject& other = column.GetChild(i)->gameObject();
    const Card* c = other.GetComponent<Card>();
    if (&other != &object && c && c->value < face.value) {
      at = i;
      break;
    }
  }
  object.transform().SetSiblingIndex(at);
  LayOutArea(face.suit);
}

void GameManager::LayOutArea(Suit suit) {
  engine::GameObject* area = Area(suit);
  if (!area) return;
  const std::vector<engine::Transform*> column = area->transform().children();
  for (std::size_t i = 0; i < column.size(); ++i) {
    const auto f = static_cast<float>(i);
    const glm::vec3 slot{0, CARD_STEP * f, f};
    engine::GameObject& card = column[i]->gameObject();
    const bool flying =
        std::any_of(arriving_.begin(), arriving_.end(),
                    [&card](const engine::Ref<engine::GameObject>& a) { return a.get() == &card; });
    if (flying) {
      // The flight also brings the card from its table scale of 0.8 back to full size.
      FlightOf(card).FlyTo(slot, 1.0f, PICK_UP_FLIGHT);
    } else {
      column[i]->SetLocalPosition(slot);
    }
  }
}

// The player answered the computer's lead without taking the trick out of play, so both cards
// return to the computer's hand.
void GameManager::TakeBack() {
  const Suit led = FaceOf(thrownCard).suit;
  rules::Insert(comcards, thrownCard);
  rules::Insert(comcards, lastUserCard);
  // Remembers that the player has run out of the led suit. The computer's choice of leads and hits
  // is given these beliefs.
  userSuitAvailablity[led] = false;
  UpdateComputerCards();
  for (engine::Ref<engine::GameObject>* card : {&userTrickCard_, &compTrickCard_}) {
    if (engine::GameObject* object = card->get()) {
      // The times follow each other: the flight ends at 2.0 s, the objects go at 2.1 s and the
      // computer leads again at 2.2 s.
      FlightOf(*object).FlyTo(PositionOf(computerCardStartLocation), PLAYED_SCALE, TAKE_BACK_FLIGHT);
      device().Destroy(*object, TAKEN_BACK_LIFETIME);
    }
    *card = nullptr;
  }
  thrownCard = lastUserCard = lastCompCard = -1;
  userTurn = false;
  if (CheckEnd()) return;
  Invoke("computerRandomMove", LEAD_AFTER_TAKE_BACK, [this] { computerRandomMove(); });
  Invoke("showPushControl", LEAD_AFTER_TAKE_BACK, [this] { showPushControl(); });
}

void GameManager::UpdateComputerCards() {
  const std::size_t first = rules::FirstBackShown(comcards.size(), defaultCards.size());
  // Shows only the end of the row, from `first` on; the number beside it gives the exact count.
  for (std::size_t i = 0; i < defaultCards.size(); ++i) Show(defaultCards[i], i >= first);
  if (engine::Text* count = computerCount.get()) count->text = std::to_string(comcards.size());
}

// ------------------------------------------------------------------------------------------ end of game

bool GameManager::CheckEnd() {
  const rules::Winner winner = rules::WinnerOf(usercards, comcards);
  if (winner == rules::Winner::kNone) return false;
  GameOver(winner == rules::Winner::kPlayer);
  return true;
}

void GameManager::GameOver(bool won) {
  // Lets the payout, the points and the panels happen only once per game.
  if (isGameOver) return;
  isGameOver = true;
  playerWon = won;
  playerTurn = false;
  for (const engine::Ref<engine::GameObject>* hidden : {&pushButton, &arrowImage, &glow, &dealDialog})
    Show(*hidden, false);
  if (won) {
    Show(youWinPanel, true);
    Show(winParticle, true);
    Play(Audio::PLAY_WIN);
    Play(Audio::GAME_OVER);
    rules::PayWin(device().prefs());
    // A win leaves its own panel and particles on screen for 2.0 s first; a loss goes straight to
    // the game over panel.
    Invoke("showGameOverPanel", GAME_OVER_PANEL_DELAY, [this] { showGameOverPanel(); });
  } else {
    showGameOverPanel();
    Play(Audio::PLAY_LOSE);
  }
  // Points are added after a loss as well, while PayWin above runs only for a win.
  if (core::LeaderBoardManager* progression = core::LeaderBoardManager::instance)
    progression->UpdatePlayerPoints(progression->WIN_MATCH_XP);
}

void GameManager::showAd() {
  // The buttons come back before the advert is asked for, so the player can leave even if there is
  // no advert object.
  for (const engine::Ref<engine::Button>& button : {homeButton, retryButton})
    if (engine::Button* b = button.get()) b->interactable = true;
  if (core::AdvertPlacement* adverts = core::AdvertPlacement::Find(device())) adverts->ShowInterstitial();
}

// --------------------------------------------------------------------------------------------- controls

void GameManager::GoBackToMenu() {
  Play(Audio::PLAY_CLICK);
  // The dealing sound is normally stopped at the end of the layout, which never comes if the
  // player leaves during the deal.
  Stop(Audio::HIT_PILLAR);
  device().LoadScene(MENU_SCENE);
}

void GameManager::ReplayClicked() {
  Play(Audio::PLAY_CLICK);
  Stop(Audio::HIT_PILLAR);
  device().LoadScene(GAME_SCENE);
}

void GameManager::showQuitDialog() {
  Play(Audio::PLAY_CLICK);
  Show(quitDialog, true);
}

void GameManager::CancelQuit() {
  Play(Audio::PLAY_CLICK);
  Show(quitDialog, false);
}

void GameManager::NextButtonHelpClicked() {
  Play(Audio::PLAY_CLICK);
  Show(helpPanel, false);
  Show(cardHelpPanel, true);
}

void GameManager::BeginClicked() {
  Play(Audio::PLAY_CLICK);
  Show(cardHelpPanel, false);
  AddCard();
}

void GameManager::OKCardHelpClick() {
  Play(Audio::PLAY_CLICK);
  Show(handHelpPanel, false);
  Show(aceHelpPanel, true);
}

void GameManager::OKCardAceHelpClick() {
  Play(Audio::PLAY_CLICK);
  Show(aceHelpPanel, false);
  // On a first launch this takes the place of the automatic choice in StartPlay, so the next hint
  // about the deal button has a chosen card to refer to.
  if (rules::Contains(usercards, rules::ACE_OF_SPADES) && playerTurn) Choose(rules::ACE_OF_SPADES);
  Show(dealButtonHelpPanel, true);
}

void GameManager::OKDealButtonHelpClicked() {
  Play(Audio::PLAY_CLICK);
  Show(dealButtonHelpPanel, false);
  // The player may have dealt already, in which case the reminder would come too late.
  if (playerTurn) Show(dealDialog, true);
}

void GameManager::OKDealDialogClick() {
  Play(Audio::PLAY_CLICK);
  Show(dealDialog, false);
}

void GameManager::UserTurnOkClicked() {
  Play(Audio::PLAY_CLICK);
  Show(userTurnPanel, false);
  showPushControl();
}

// Gives no turn, because the computer's lead that raised this hint has its own call to
// showPushControl.
void GameManager::HitHelpOkClicked() {
  Play(Audio::PLAY_CLICK);
  Show(hitHelpPanel, false);
}

// Only closes the hint; the pick-up step has already scheduled the player's turn.
void GameManager::OpponentHitClicked() {
  Play(Audio::PLAY_CLICK);
  Show(opponentHitPanel, false);
}

}  // namespace cards
