/*
 * Lets the player tick friends and hands the ids of those ticked to the owner. Six rows are built
 * once and reused: each Open fills as many as there are friends and hides the others. A row's
 * index is the link between its toggle, its label and its friend. Ticking is policed as it
 * happens, so Send has only to collect the ticks and refuse an empty choice. The dialog stays open
 * after Send until the owner calls Close.
 */
#include "platform/social_network/internal/request_dialog.h"

#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/ui.h"
#include "platform/ui/modal_card.h"

namespace engine::social::internal {
namespace {

using namespace engine::modal;

// Row i starts at 250 + 92 * i from the card's top and is 80 high, which leaves 12 between rows.
// The sixth covers 710 to 790; the status line, placed from the bottom of the 1060 high card,
// starts at 870. More rows would need a taller card.
constexpr float kFirstRowTop = 250;
constexpr float kRowPitch = 92;

}  // namespace

void RequestDialog::Build() {
  GameObject& card = CreateCard(device_, ROOT, {640, 1060}, "");
  root_ = &card.transform().parent()->gameObject();
  // The card was made with an empty heading; its text object is looked up here so that Open can
  // set a title for each request.
  title_ = root_->transform().Find("Card/Band/Title")->gameObject().GetComponent<Text>();

  GameObject& message = Node(device_, "Message", card);
  RectOf(message).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -130}, {-96, 60});
  message_ = &message.AddComponent<Text>(std::string(), 32, TextAnchor::kMiddleCenter);
  message_->color = kInk;
  message_->raycastTarget = false;

  GameObject& hint = Node(device_, "Hint", card);
  RectOf(hint).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -190}, {-96, 44});
  auto& hintText = hint.AddComponent<Text>(std::string(), 26, TextAnchor::kMiddleCenter);
  hintText.color = kHint;
  hintText.raycastTarget = false;
  hintText.text = "Choose the friends to invite.";

  GameObject& list = Node(device_, "Friends", card);
  RectOf(list).Stretch();
  for (int i = 0; i < kRows; ++i) {
    GameObject& row = Node(device_, "Friend " + std::to_string(i + 1), list);
    RectOf(row).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -kFirstRowTop - i * kRowPitch}, {-96, 80});
    Fill(row, kFieldFill, true);
    GameObject& box = Node(device_, "Box", row);
    RectOf(box).Set({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {20, 0}, {44, 44});
    Fill(box, Color::White(), false);
    GameObject& check = Node(device_, "Check", box);
    RectOf(check).Stretch(8, 8, 8, 8);
    Fill(check, kBrand, false);
    Text& name = Label(device_, row, "Name", "", 32, TextAnchor::kMiddleLeft, kInk);
    RectOf(name.gameObject()).Stretch(84, 0, 20, 0);
    auto& toggle = row.AddComponent<Toggle>();
    toggle.graphic = check.GetComponent<Image>();
    // The row number is captured by value, so each listener keeps its own after the loop moves on.
    toggle.onValueChanged.AddListener([this, i](bool on) { OnToggled(i, on); });
    rows_.emplace_back(&row);
    toggles_.emplace_back(&toggle);
    names_.emplace_back(&name);
  }

  GameObject& status = Node(device_, "Status", card);
  RectOf(status).Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 120}, {-96, 70});
  status_ = &status.AddComponent<Text>(std::string(), 28, TextAnchor::kMiddleCenter);
  status_->color = kAlert;
  status_->raycastTarget = false;

  send_ = &BottomControl(device_, card, "Send", "Send", kBrand, Color::White(), 135);
  send_->onClick.AddListener([this] { Send(); });
  BottomControl(device_, card, "Cancel", "Cancel", kQuiet, kInk, -135).onClick.AddListener([this] {
    // Moved out before Close clears it, and run after, when the dialog is already hidden.
    auto cancel = std::move(cancel_);
    Close();
    if (cancel) cancel();
  });
  root_->SetActive(false);
}

void RequestDialog::Open(const std::string& title, const std::string& message, std::vector<Friend> friends,
                         int maxChosen, std::function<void(std::vector<std::string>)> send,
                         std::function<void()> cancel) {
  if (!root_) Build();
  friends_ = std::move(friends);
  // With nine friends the first six are kept. Later loops rely on friends_ never being longer than
  // the rows.
  if (friends_.size() > static_cast<std::size_t>(kRows)) friends_.resize(kRows);
  // A limit of 0 or less would make every tick bounce back, so at least one choice is allowed.
  maxChosen_ = maxChosen < 1 ? 1 : maxChosen;
  send_callback_ = std::move(send);
  cancel_ = std::move(cancel);
  if (Text* t = title_.get()) t->text = title;
  if (Text* m = message_.get()) m->text = message;
  for (int i = 0; i < kRows; ++i) {
    const bool used = i < static_cast<int>(friends_.size());
    if (GameObject* row = rows_[i].get()) row->SetActive(used);
    if (Text* name = names_[i].get()) name->text = used ? friends_[i].name : std::string();
    // Ticks from the last request are cleared without notifying, so OnToggled does not run for
    // each row.
    if (Toggle* toggle = toggles_[i].get()) toggle->SetIsOnWithoutNotify(false);
  }
  Say(friends_.empty() ? "You have no friends on the network yet." : std::string());
  // Also frees a Send control that ShowWaiting held for the previous request.
  if (Button* control = send_.get()) control->interactable = !friends_.empty();
  root_->SetActive(true);
}

// Runs after the toggle has changed, so the count includes the new tick. With a limit of 2 and two
// friends ticked, a third makes 3, is taken back without a second notification, and the limit is
// shown. Unticking can't break the limit and just clears the line.
void RequestDialog::OnToggled(int row, bool on) {
  if (!on) return Say({});
  int chosen = 0;
  for (const Ref<Toggle>& toggle : toggles_) chosen += toggle && toggle->isOn() ? 1 : 0;
  if (chosen > maxChosen_) {
    // The limit is the network's: the dialog never lets a request name more.
    toggles_[row]->SetIsOnWithoutNotify(false);
    Say("You can choose at most " + std::to_string(maxChosen_) +
        (maxChosen_ == 1 ? " friend." : " friends."));
    return;
  }
  Say({});
}

// Ids come out in the order of the rows, not of the ticks. The callback runs in place and must not
// call Close, which would destroy it while it runs.
void RequestDialog::Send() {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < friends_.size(); ++i) {
    if (toggles_[i] && toggles_[i]->isOn()) ids.push_back(friends_[i].id);
  }
  if (ids.empty()) return Say("Choose a friend first.");
  if (send_callback_) send_callback_(std::move(ids));
}

void RequestDialog::ShowWaiting() {
  Say("Sending...");
  if (Button* send = send_.get()) send->interactable = false;
}

void RequestDialog::Say(const std::string& words) {
  if (Text* status = status_.get()) status->text = words;
}

// Drops both callbacks without running them, so answering the caller is left to the owner.
// Harmless before the first Open.
void RequestDialog::Close() {
  send_callback_ = nullptr;
  cancel_ = nullptr;
  if (GameObject* root = root_.get()) root->SetActive(false);
}

bool RequestDialog::IsOpen() const {
  const GameObject* root = root_.get();
  return root && root->activeSelf();
}

}  // namespace engine::social::internal
