/*
 * Builds the parts of the online match that go beyond plain play: the row of controls, the chat
 * bubbles and panel, the extras of the end panel, the dialogs and the ice walls in the goals. Each
 * builder takes its component from the controller's object through Extra, writes the new objects
 * into that component's fields and binds the buttons to its methods. Several components are filled
 * by two builders, so both must have run before the component is used: MatchQuitDialog and
 * GoalFreeze start in BuildMatchControls, and MatchEndPanel is shared by BuildEndExtras and
 * BuildMatchDialogs.
 */
#include "scenes/match_extras_screen.h"

#include <memory>
#include <string>
#include <tuple>

#include "match/goal_freeze.h"
#include "match/match_chat.h"
#include "match/match_end_panel.h"
#include "match/match_quit_dialog.h"
#include "match/soccer_game_manager.h"
#include "platform/ads.h"
#include "platform/physics3d.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "scenes/palette.h"
#include "scenes/pitch_tuning.h"
#include "scenes/ui_builder.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::TextAnchor;
using match::SoccerGameManager;

// The extra's component on the controller's object, made here when the scene has not made it yet (its
// Awake runs after the scene is built, with these fields set).
template <class T>
T& Extra(SoccerGameManager& controller) {
  // Looking for an existing T first is what lets two builders fill the same component. Adding one
  // each time would split its fields: the quit control would land in one MatchQuitDialog and the
  // quit panel in another.
  GameObject& object = controller.gameObject();
  if (T* existing = object.GetComponent<T>()) return *existing;
  return object.AddComponent<T>();
}

// The controls' row runs along the bottom of the band under the near goal line, below the waiting banner:
// quit and chat on the left, the freeze on the right.
constexpr float kRowBottom = 10;
constexpr float kRoundSize = 76;

// A bubble's pop: shown with a little bounce, gone again after a few seconds.
constexpr float kBubbleSeconds = 3.5f;

std::shared_ptr<engine::AnimatorController> PulseController() {
  auto pulse = std::make_shared<engine::AnimationClip>();
  pulse->name = "Pulse";
  pulse->loop = true;
  pulse->tweens.push_back(
      engine::Tween::Scale("", glm::vec3(1.0f), glm::vec3(1.08f), 0.45f, 0.0f, engine::Ease::kInOutQuad));
  pulse->tweens.push_back(
      engine::Tween::Scale("", glm::vec3(1.08f), glm::vec3(1.0f), 0.45f, 0.45f, engine::Ease::kInOutQuad));
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddState("Pulse", pulse);
  return controller;
}

// One side's chat bubble under its avatar in the top bar: `side` -1 for the left, +1 for the right.
void BuildBubble(UiBuilder& b, GameObject& root, const char* name, float side,
                 engine::Ref<engine::Text>& text, engine::Ref<engine::Animator>& pop) {
  constexpr glm::vec2 kSize{330, 100};
  GameObject& holder = b.Node(name, root);
  // The centre lies at 360 - 14 - 165 = 181 units to either side of the middle. A bubble 330 wide
  // then spans 16 to 346, which leaves 32 units between the two bubbles.
  UiBuilder::Rect(holder).Set({0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {side * (360 - 14 - kSize.x / 2), -166},
                              kSize);
  GameObject& bubble = UiBuilder::Full(b.Node("Bubble", holder));
  b.AddImage(bubble, b.Field(palette::kEntry, palette::kPanelRim)).raycastTarget = false;
  GameObject& label = b.Node("Text", bubble);
  UiBuilder::Rect(label).Stretch(16, 6, 16, 6);
  // A line of the longest length takes three rows at the smallest size.
  text = b.Label(label, "",
                 {.size = 28,
                  .color = palette::kEntryInk,
                  .anchor = TextAnchor::kMiddleCenter,
                  .bold = false,
                  .shrinkTo = 24});
  // Only the inner bubble is switched off. The animator goes on the holder, which stays active, so
  // that it can run while the bubble is still hidden.
  bubble.SetActive(false);
  pop = holder.AddComponent<engine::Animator>(UiBuilder::PopController("chat", "Bubble", kBubbleSeconds));
}

}  // namespace

// Gives the height by which the bottom controls are raised for the banner, or 0 on screens that
// are not at least twice as high as wide. A 1080 by 2160 screen just counts as tall (1080 <=
// 1080), while 1080 by 1920 does not (1080 > 960). The height test keeps a screen with no size
// yet, 0 by 0, from counting as tall.
float BannerLift(engine::Device& device) {
  const engine::Screen& screen = device.screen();
  const bool tall =
      screen.height > 0 && static_cast<float>(screen.width) <= 0.5f * static_cast<float>(screen.height);
  return tall ? engine::ads::BANNER_STRIP_HEIGHT : 0.0f;
}

// Fills the chat, freeze and quit components with their on-screen controls. The quit control is
// left active from the start, while the chat and freeze controls wait switched off.
void BuildMatchControls(UiBuilder& b, GameObject& root, SoccerGameManager& c) {
  match::MatchChat& chat = Extra<match::MatchChat>(c);
  match::GoalFreeze& freeze = Extra<match::GoalFreeze>(c);
  match::MatchQuitDialog& quit = Extra<match::MatchQuitDialog>(c);

  // The frost over the whole screen while a freeze field stands: a light tint and an icy rim.
  GameObject& frost = UiBuilder::Full(b.Node("Freeze Effect", root));
  // The tint covers the whole screen, so it must not be a raycast target, or it would catch the
  // touches meant for what lies beneath.
  b.AddImage(frost, engine::Sprite(), Color(0.55f, 0.85f, 1.0f, 0.12f)).raycastTarget = false;
  constexpr float kRim = 14;
  const Color rim(0.6f, 0.92f, 1.0f, 0.8f);
  // The anchors stretch each strip along its own edge, so the size gives only the thickness. The
  // pivot is the midpoint of the two anchors, which puts it on the screen's edge and makes the
  // strip grow inwards: for "Left" it is (0, 0.5), and the strip covers x from 0 to 14.
  for (const auto& [name, min, max, size] :
       {std::tuple{"Left", glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(kRim, 0)},
        std::tuple{"Right", glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(kRim, 0)},
        std::tuple{"Top", glm::vec2(0, 1), glm::vec2(1, 1), glm::vec2(0, kRim)},
        std::tuple{"Bottom", glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, kRim)}}) {
    GameObject& edge = b.Node(name, frost);
    UiBuilder::Rect(edge).Set(min, max, (min + max) * 0.5f, {0, 0}, size);
    b.AddImage(edge, engine::Sprite(), rim).raycastTarget = false;
  }
  frost.SetActive(false);
  freeze.freezeEffect = frost;

  GameObject& row = b.Node("Controls", root);
  // The row is 10 + 76 = 86 units high and is raised as a whole by BannerLift, so the controls
  // inside need no banner offset of their own.
  UiBuilder::Rect(row).Set({0, 0}, {1, 0}, {0.5f, 0}, {0, BannerLift(b.device())},
                           {0, kRowBottom + kRoundSize});

  GameObject& quitControl = b.Node("Quit", row);
  UiBuilder::Rect(quitControl)
      .Set({0, 0}, {0, 0}, {0.5f, 0}, {14 + kRoundSize / 2, kRowBottom}, {kRoundSize, kRoundSize});
  b.RoundButton(quitControl, b.RoundFace(art::MenuGlyph::kBack, palette::kRed), "", 0,
                UiBuilder::Calls(quit, [](match::MatchQuitDialog& q) { q.ShowQuitDialog(); }));
  quit.quitControl = quitControl;

  GameObject& chatControl = b.Node("Chat", row);
  // The centre is at 14 + 114 + 12 = 140, so the button spans 102 to 178. The quit button ends at
  // 90, which leaves a gap of 12.
  UiBuilder::Rect(chatControl)
      .Set({0, 0}, {0, 0}, {0.5f, 0}, {14 + kRoundSize * 1.5f + 12, kRowBottom}, {kRoundSize, kRoundSize});
  b.RoundButton(chatControl, b.RoundFace(art::MenuGlyph::kChat, palette::kBlue), "", 0,
                UiBuilder::Calls(chat, [](match::MatchChat& m) { m.OpenChatWindow(); }));
  chatControl.SetActive(false);  // shown when the match begins
  c.views.chatButton = chatControl;

  // The freeze: a snowflake button with the count of freezes owned on its right.
  GameObject& freezeControl = b.Node("Freeze", row);
  UiBuilder::Rect(freezeControl).Set({1, 0}, {1, 0}, {0.5f, 0}, {-14 - 80, kRowBottom}, {160, kRoundSize});
  engine::Button& freezeButton =
      b.TextButton(freezeControl, b.ButtonFace(palette::kTeal), "", 32,
                   UiBuilder::Calls(freeze, [](match::GoalFreeze& f) { f.FreezeGoalPost(); }),
                   b.Glyph(art::MenuGlyph::kFreeze));
  // The caption has to be fetched before the rename on the next line, since TextButton names it
  // "Label" and a later search for that name would no longer find it.
  freeze.freezeCount = freezeControl.transform().Find("Label")->gameObject().GetComponent<engine::Text>();
  freezeControl.transform().Find("Label")->gameObject().name = "Count";
  // Being hidden and being unpressable are separate states here: showing the control does not yet
  // make it work, and interactable must be set to true as well.
  freezeButton.interactable = false;
  freezeControl.SetActive(false);  // shown when the match begins
  freeze.freezeButton = freezeButton;

  BuildBubble(b, root, "Left Bubble", -1, chat.leftChatText, chat.chatAnimatorLeft);
  BuildBubble(b, root, "Right Bubble", 1, chat.rightChatText, chat.chatAnimatorRight);
}

// Lays out the chat window and gives MatchChat its input field, send button and panel. Ready-made
// lines and the player's own text go through different overloads of sendChatMessage.
void BuildChatPanel(UiBuilder& b, GameObject& root, SoccerGameManager& c) {
  match::MatchChat& chat = Extra<match::MatchChat>(c);
  const UiBuilder::Dialog dialog = b.MakeDialog(root, "Chat Panel", {640, 660});
  b.Ribbon(dialog.card, "CHAT", palette::kBlue);
  b.CloseButton(dialog.card, UiBuilder::Calls(chat, [](match::MatchChat& m) { m.CloseChatWindow(); }));

  // The ready-made lines, two to a row; each sends its own label.
  GameObject& lines = UiBuilder::BelowTop(b.Node("Lines", dialog.card), 0, 140, {580, 300});
  // The index gives both column and row: k = 3 is odd, so x is 146, and 3 / 2 rounds down to 1, so
  // top is 100. Three rows end at 200 + 88 = 288, inside the 300 of the holder. A seventh line
  // would start at 300 and run into the message row below.
  int k = 0;
  for (std::string_view line : match_extras_screen::kChatLines) {
    const float x = (k % 2 == 0) ? -146 : 146;
    const float top = 100.0f * static_cast<float>(k / 2);
    GameObject& button =
        UiBuilder::BelowTop(b.Node("Line " + std::to_string(k + 1), lines), x, top, {280, 88});
    // The button starts with an empty handler because the real one needs the caption, which exists
    // only after TextButton has returned. The listener added below holds a reference to that Text
    // and passes it on, so the button's caption and the line it sends cannot drift apart.
    engine::Button& control =
        b.TextButton(button, b.ButtonFace(palette::kSlate), std::string(line), 30, [] {});
    const engine::Ref<engine::Text> label =
        button.transform().Find("Label")->gameObject().GetComponent<engine::Text>();
    control.onClick.AddListener(
        UiBuilder::Calls(chat, [label](match::MatchChat& m) { m.sendChatMessage(label); }));
    ++k;
  }

  // A line of one's own, where the match allows it.
  GameObject& box = UiBuilder::BelowTop(b.Node("Message", dialog.card), -90, 470, {400, 92});
  b.AddImage(box, b.Field(palette::kEntry, palette::kPanelRim));
  auto& field = box.AddComponent<engine::InputField>();
  GameObject& text = b.Node("Text", box);
  UiBuilder::Rect(text).Stretch(18, 0, 18, 0);
  field.textComponent = b.Label(text, "",
                                {.size = 30,
                                 .color = palette::kEntryInk,
                                 .anchor = TextAnchor::kMiddleLeft,
                                 .bold = false,
                                 .shrinkTo = 20});
  // The placeholder has the same insets, size and anchor as the typed text, so the hint and the
  // first letters appear in the same place.
  GameObject& placeholder = b.Node("Placeholder", box);
  UiBuilder::Rect(placeholder).Stretch(18, 0, 18, 0);
  field.placeholder = b.Label(
      placeholder, "Say something...",
      {.size = 30, .color = palette::kPlaceholderInk, .anchor = TextAnchor::kMiddleLeft, .bold = false});
  chat.messageBox = field;
  GameObject& send = UiBuilder::BelowTop(b.Node("Send", dialog.card), 210, 470, {160, 92});
  b.TextButton(send, b.ButtonFace(palette::kGreen), "SEND", 32,
               UiBuilder::Calls(chat, [](match::MatchChat& m) { m.sendChatMessage(); }));
  chat.sendMessageButton = send;
  chat.chatMessagePanel = dialog.panel;
}

// Adds the title, the note, the coins and the double-coins offer to the panel. All heights are
// offsets from cardY, so they follow the card when it is moved: with cardY at -600 the title is at
// -260, the note at -775 and the coins and offer at -850.
void BuildEndExtras(UiBuilder& b, GameObject& card, GameObject& panel, SoccerGameManager& c, float cardY) {
  (void)card;
  match::MatchEndPanel& end = Extra<match::MatchEndPanel>(c);
  GameObject& title = UiBuilder::FromTop(b.Node("Title", panel), {0, cardY + 340}, {600, 80});
  end.resultTitle = b.Label(title, "FULL TIME", {.size = 64, .color = palette::kGold, .shrinkTo = 40});
  GameObject& note = UiBuilder::FromTop(b.Node("Note", panel), {0, cardY - 175}, {580, 44});
  end.resultNote = b.Label(note, "", {.size = 28, .color = palette::kBody, .bold = false});
  // The note, the coins and the offer start switched off and have to be shown one by one, while
  // the title appears together with the panel.
  note.SetActive(false);

  GameObject& coins = UiBuilder::FromTop(b.Node("Coins", panel), {-140, cardY - 250}, {280, 70});
  end.winnercoins = b.Label(coins, "", {.size = 40, .color = palette::kGold, .shrinkTo = 26});
  coins.SetActive(false);

  GameObject& offer = UiBuilder::FromTop(b.Node("Double Coins", panel), {150, cardY - 250}, {270, 88});
  engine::Button& doubleButton =
      b.TextButton(offer, b.ButtonFace(palette::kOrange), "x2 COINS", 30,
                   UiBuilder::Calls(end, [](match::MatchEndPanel& e) { e.OnDoubleCoinsClicked(); }),
                   b.Glyph(art::MenuGlyph::kVideo));
  end.doubleCoins = doubleButton;
  end.doublecoinsdisabledSprite = b.ButtonFace(palette::kSlate);
  end.doubleCoinAnimator = offer.AddComponent<engine::Animator>(PulseController());
  offer.SetActive(false);
}

// Builds the reward dialog for MatchEndPanel and the quit dialog for MatchQuitDialog. The messages
// are created empty and handed over as Text references, so their wording is left to those
// components.
void BuildMatchDialogs(UiBuilder& b, GameObject& root, SoccerGameManager& c) {
  match::MatchEndPanel& end = Extra<match::MatchEndPanel>(c);
  const UiBuilder::Dialog reward = b.MakeDialog(root, "Reward Panel", {580, 420});
  b.Ribbon(reward.card, "REWARD", palette::kGreen);
  end.rewardMessage = b.Body(reward.card, "Message", "", 150, 110, 34);
  b.DialogButton(reward.card, "OK", "OK", palette::kGreen, 0, 260,
                 UiBuilder::Calls(end, [](match::MatchEndPanel& e) { e.OnCloseRewardedPanel(); }));
  end.adRewardedPanel = reward.panel;

  match::MatchQuitDialog& quit = Extra<match::MatchQuitDialog>(c);
  const UiBuilder::Dialog dialog = b.MakeDialog(root, "Quit Panel", {620, 480});
  b.Ribbon(dialog.card, "QUIT", palette::kRed);
  quit.quitMessage = b.Body(dialog.card, "Message", "", 135, 110, 34);
  quit.quitSubMessage = b.Body(dialog.card, "Sub Message", "", 255, 56, 30);
  engine::Button& confirm =
      b.DialogButton(dialog.card, "Confirm", "", palette::kRed, -135, 240,
                     UiBuilder::Calls(quit, [](match::MatchQuitDialog& q) { q.ConfirmQuit(); }));
  // Despite its name, this field holds the caption of the confirm button and not the Button. The
  // caption is created empty, so it needs a text before the dialog is shown.
  quit.quitButton = confirm.transform().Find("Label")->gameObject().GetComponent<engine::Text>();
  b.DialogButton(dialog.card, "Cancel", "CANCEL", palette::kGreen, 135, 240,
                 UiBuilder::Calls(quit, [](match::MatchQuitDialog& q) { q.HideQuitDialog(); }));
  quit.quitPanel = dialog.panel;
}

// Makes one ice wall, its glaze and its burst of shards for each goal, all switched off, and hands
// the walls and bursts to GoalFreeze. The two ends differ only in the sign of z, the object names
// and the fields they fill.
void BuildFreezeFields(engine::Device& device, SoccerGameManager& c) {
  match::GoalFreeze& freeze = Extra<match::GoalFreeze>(c);
  const float l = pitch::kHalfLength;
  // Adding the post's radius makes the wall wider than the goal mouth on both sides, so no gap is
  // left beside the posts.
  const float g = pitch::kGoalHalfWidth + pitch::kPostRadius;
  const float h = pitch::kWallHeight;
  constexpr float kDepth = 0.3f;  // just behind the goal line, well short of the goal's trigger
  auto ice = engine::Material::Create("Freeze Field", engine::Material::Shader::kUnlit,
                                      Color(0.6f, 0.9f, 1.0f, 0.7f));
  auto glaze = engine::Material::Create("Freeze Glaze", engine::Material::Shader::kUnlit,
                                        Color(0.4f, 0.82f, 1.0f, 0.75f));
  for (float end : {-1.0f, 1.0f}) {
    // -1: the room master's goal, +1: the other player's.
    GameObject& field =
        device.CreateGameObject(end < 0 ? "Freeze Field FIRSTPLAYER" : "Freeze Field SECONDPLAYER");
    // Moving the centre out by half the depth puts the front face exactly on the goal line: the
    // wall fills the space from l to l + 0.3. Half the height does the same for the ground, with
    // the bottom at y = 0.
    field.transform().SetPosition({0, h * 0.5f, end * (l + kDepth * 0.5f)});
    field.transform().SetLocalScale({2 * g, h, kDepth});
    auto& wall = field.AddComponent<engine::BoxCollider>();
    wall.size = glm::vec3(1.0f);  // scaled with the object
    wall.material.friction = 0.0f;
    wall.material.bounciness = 0.2f;
    field.AddComponent<engine::MeshRenderer>(engine::MeshKind::kBox, std::vector{ice}).sortingOrder = 6;
    // The ice over the whole goal mouth, above the net, so the frozen goal reads at a glance from either
    // end of the pitch.
    GameObject& sheet = device.CreateGameObject("Ice", &field.transform());
    // The sheet is a child of the scaled field, so its own scale has to undo the parent's.
    // Dividing by h and kDepth cancels those factors, and x stays 1 to keep the wall's width. For
    // a goal depth of 1 the z scale is 1.2 / 0.3 = 4, which comes to 1.2 in the world. The field
    // must have its position and scale before this point.
    sheet.transform().SetPosition({0, h + 0.04f, end * (l + pitch::kGoalDepth * 0.5f - 0.1f)});
    sheet.transform().SetLocalScale({1.0f, 1.0f / h, (pitch::kGoalDepth + 0.2f) / kDepth});
    // The glaze sorts one step above the wall's 6, so the order of the two see-through layers is
    // fixed.
    sheet.AddComponent<engine::MeshRenderer>(engine::MeshKind::kPlane, std::vector{glaze}).sortingOrder = 7;
    field.SetActive(false);

    // The shards are an object of their own and not a child of the field, so the burst can still
    // be seen once the field is switched off.
    GameObject& shards =
        device.CreateGameObject(end < 0 ? "Freeze Break FIRSTPLAYER" : "Freeze Break SECONDPLAYER");
    shards.transform().SetPosition({0, h, end * l});
    auto& burst = shards.AddComponent<engine::ParticleSystem>();
    burst.playOnAwake = false;
    burst.looping = false;
    burst.duration = 0.1f;
    // With no steady rate and a burst count of 40, one play throws all the pieces at once, and
    // they are gone after 0.8 seconds.
    burst.rateOverTime = 0;
    burst.burstCount = 40;
    burst.startLifetime = 0.8f;
    burst.startSpeedMin = 2;
    burst.startSpeedMax = 5;
    burst.startSizeMin = 0.08f;
    burst.startSizeMax = 0.18f;
    burst.spreadAngle = 80;
    burst.gravity = {0, -6, 0};
    burst.shapeSize = {2 * g, 0, kDepth};
    burst.spinMin = -360;
    burst.spinMax = 360;
    burst.startColors = {Color(0.75f, 0.95f, 1.0f), Color(0.55f, 0.85f, 1.0f), Color::White()};
    shards.SetActive(false);
    // The fields are chosen by the end of the pitch alone, so "Player" here stands for the room
    // master's goal on every device and not for whoever is playing on this one.
    if (end < 0) {
      freeze.forceFieldPlayer = field;
      freeze.forceFieldPlayerParticle = burst;
    } else {
      freeze.forceFieldOpponent = field;
      freeze.forceFieldOpponentParticle = burst;
    }
  }
}

}  // namespace scenes
