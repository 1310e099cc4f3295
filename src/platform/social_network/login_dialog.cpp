/*
 * Builds and runs the form that asks for a name and a password. The tree is made once, at the
 * first Open, and afterwards only shown and hidden; each Open swaps the two callbacks, which the
 * buttons look up when clicked. Submitting leaves the form open: the owner calls ShowWaiting while
 * it waits for an answer and Close when it has one. Cancel closes the form by itself and then
 * tells the owner.
 */
#include "platform/social_network/internal/login_dialog.h"

#include <string_view>
#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/ui.h"
#include "platform/ui/modal_card.h"

namespace engine::social::internal {
namespace {

using namespace engine::modal;

// A labelled entry line: the caption above, the field below it.
InputField& Field(Device& device, GameObject& card, std::string name, std::string caption, float top,
                  InputField::ContentType type) {
  // Both parts hang from the card's top edge. With top 140 the caption covers 140 to 180 and the
  // field 186 to 276, which leaves room before the next caption at 300.
  GameObject& captionNode = Node(device, name + " Caption", card);
  RectOf(captionNode).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -top}, {-96, 40});
  auto& text = captionNode.AddComponent<Text>(std::move(caption), 28, TextAnchor::kMiddleLeft);
  text.color = kInk;
  text.raycastTarget = false;
  GameObject& node = Node(device, std::move(name), card);
  RectOf(node).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -top - 46}, {-96, 90});
  Fill(node, kFieldFill, true);
  auto& field = node.AddComponent<InputField>();
  field.contentType = type;
  field.characterLimit = type == InputField::ContentType::kPassword ? 128 : 64;
  field.textComponent = &Label(device, node, "Text", "", 36, TextAnchor::kMiddleLeft, kInk);
  RectOf(field.textComponent->gameObject()).Stretch(20, 0, 20, 0);
  Text& placeholder = Label(device, node, "Placeholder", "", 36, TextAnchor::kMiddleLeft, kHint);
  RectOf(placeholder.gameObject()).Stretch(20, 0, 20, 0);
  field.placeholder = &placeholder;
  return field;
}

}  // namespace

void LoginDialog::Build() {
  GameObject& card = CreateCard(device_, ROOT, {640, 720}, "Log in to your account");
  // CreateCard hands back the card, but its parent is what covers the scene, so that is the object
  // shown and hidden.
  root_ = &card.transform().parent()->gameObject();

  name_ = &Field(device_, card, "Name", "Name", 140, InputField::ContentType::kStandard);
  password_ = &Field(device_, card, "Password", "Password", 300, InputField::ContentType::kPassword);

  GameObject& message = Node(device_, "Message", card);
  RectOf(message).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -500}, {-96, 80});
  auto& words = message.AddComponent<Text>(std::string(), 28, TextAnchor::kMiddleCenter);
  words.color = kAlert;
  words.raycastTarget = false;
  message_ = &words;

  logIn_ = &BottomControl(device_, card, "Log In", "Log in", kBrand, Color::White(), 135);
  logIn_->onClick.AddListener([this] { Submit(); });
  BottomControl(device_, card, "Cancel", "Cancel", kQuiet, kInk, -135).onClick.AddListener([this] {
    // Taken out first because Close clears cancel_. Calling it last means the owner finds the form
    // already closed and may open it again from the callback.
    auto cancel = std::move(cancel_);
    Close();
    if (cancel) cancel();
  });
  root_->SetActive(false);
}

// Callbacks of an earlier Open are replaced without being called, so an owner that still has to
// answer someone does so beforehand. Enabling the button undoes what ShowWaiting left.
void LoginDialog::Open(std::function<void(std::string, std::string)> submit, std::function<void()> cancel) {
  if (!root_) Build();
  submit_ = std::move(submit);
  cancel_ = std::move(cancel);
  if (InputField* name = name_.get()) name->SetTextWithoutNotify("");
  if (InputField* password = password_.get()) password->SetTextWithoutNotify("");
  if (Text* message = message_.get()) message->text.clear();
  if (Button* logIn = logIn_.get()) logIn->interactable = true;
  root_->SetActive(true);
}

// Only empty entries are stopped here; the callback and the waiting state are left alone, so the
// player can correct the form and submit again.
void LoginDialog::Submit() {
  const std::string name = name_ ? name_->text() : std::string();
  const std::string password = password_ ? password_->text() : std::string();
  if (name.empty() || password.empty()) {
    if (Text* message = message_.get()) message->text = "Enter your name and your password.";
    return;
  }
  if (submit_) submit_(name, password);
}

// Only Log In is held. Cancel stays usable, so the player can give up while the answer is awaited.
void LoginDialog::ShowWaiting() {
  if (Text* message = message_.get()) message->text = "Logging in...";
  if (Button* logIn = logIn_.get()) logIn->interactable = false;
}

// Runs neither callback, and may be called when the form is hidden or was never built.
void LoginDialog::Close() {
  submit_ = nullptr;
  cancel_ = nullptr;
  // The typed password goes with the form.
  if (InputField* password = password_.get()) password->SetTextWithoutNotify("");
  if (GameObject* root = root_.get()) root->SetActive(false);
}

bool LoginDialog::IsOpen() const {
  const GameObject* root = root_.get();
  return root && root->activeSelf();
}

}  // namespace engine::social::internal
