#include "platform/social_network/internal/login_dialog.h"

#include <string_view>
#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/ui.h"

namespace engine::social::internal {
namespace {

// Over every scene's interface, under the house adverts' (which take the whole screen while shown).
constexpr int kDialogOrder = 29000;

constexpr Color kShade(0, 0, 0, 0.72f);
constexpr Color kPaper(0.98f, 0.98f, 0.99f);
constexpr Color kBrand(0.23f, 0.35f, 0.60f);
constexpr Color kInk(0.10f, 0.11f, 0.14f);
constexpr Color kHint(0.50f, 0.52f, 0.56f);
constexpr Color kFieldFill(0.93f, 0.94f, 0.96f);
constexpr Color kAlert(0.78f, 0.14f, 0.12f);
constexpr Color kQuiet(0.82f, 0.84f, 0.87f);

GameObject& Node(Device& device, std::string name, GameObject& parent) {
  GameObject& node = device.CreateGameObject(std::move(name), &parent.transform());
  node.AddComponent<RectTransform>();
  return node;
}

RectTransform& RectOf(GameObject& node) {
  return *node.GetComponent<RectTransform>();
}

Image& Fill(GameObject& node, Color color, bool takesTouches) {
  auto& image = node.AddComponent<Image>();
  image.color = color;
  image.raycastTarget = takesTouches;
  return image;
}

Text& Label(Device& device, GameObject& parent, std::string name, std::string text, int size,
            TextAnchor anchor, Color color, FontStyle style = FontStyle::kNormal) {
  GameObject& node = Node(device, std::move(name), parent);
  RectOf(node).Stretch();
  auto& label = node.AddComponent<Text>(std::move(text), size, anchor);
  label.color = color;
  label.fontStyle = style;
  label.raycastTarget = false;
  return label;
}

// A labelled entry line: the caption above, the field below it.
InputField& Field(Device& device, GameObject& card, std::string name, std::string caption, float top,
                  InputField::ContentType type) {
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

Button& Control(Device& device, GameObject& card, std::string name, std::string caption, Color fill,
                Color ink, float x) {
  GameObject& node = Node(device, std::move(name), card);
  RectOf(node).Place({0.5f, 0}, {x, 56}, {240, 96});
  Fill(node, fill, true);
  Label(device, node, "Label", std::move(caption), 34, TextAnchor::kMiddleCenter, ink, FontStyle::kBold);
  return node.AddComponent<Button>();
}

}  // namespace

void LoginDialog::Build() {
  GameObject& root = device_.CreateGameObject(ROOT);
  device_.DontDestroyOnLoad(root);
  root.AddComponent<Canvas>().sortingOrder = kDialogOrder;
  root_ = &root;

  // The shade takes every touch, so nothing of the game under the form can be pressed meanwhile.
  GameObject& shade = Node(device_, "Shade", root);
  RectOf(shade).Stretch();
  Fill(shade, kShade, true);

  GameObject& card = Node(device_, "Card", root);
  RectOf(card).Place({0.5f, 0.5f}, {0, 40}, {640, 720});
  Fill(card, kPaper, true);
  GameObject& band = Node(device_, "Band", card);
  RectOf(band).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 110});
  Fill(band, kBrand, false);
  Label(device_, band, "Title", "Log in to your account", 36, TextAnchor::kMiddleCenter, Color::White(),
        FontStyle::kBold);

  name_ = &Field(device_, card, "Name", "Name", 140, InputField::ContentType::kStandard);
  password_ = &Field(device_, card, "Password", "Password", 300, InputField::ContentType::kPassword);

  GameObject& message = Node(device_, "Message", card);
  RectOf(message).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -500}, {-96, 80});
  auto& words = message.AddComponent<Text>(std::string(), 28, TextAnchor::kMiddleCenter);
  words.color = kAlert;
  words.raycastTarget = false;
  message_ = &words;

  logIn_ = &Control(device_, card, "Log In", "Log in", kBrand, Color::White(), 135);
  logIn_->onClick.AddListener([this] { Submit(); });
  Control(device_, card, "Cancel", "Cancel", kQuiet, kInk, -135).onClick.AddListener([this] {
    auto cancel = std::move(cancel_);
    Close();
    if (cancel) cancel();
  });
  root.SetActive(false);
}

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

void LoginDialog::Submit() {
  const std::string name = name_ ? name_->text() : std::string();
  const std::string password = password_ ? password_->text() : std::string();
  if (name.empty() || password.empty()) {
    if (Text* message = message_.get()) message->text = "Enter your name and your password.";
    return;
  }
  if (submit_) submit_(name, password);
}

void LoginDialog::ShowWaiting() {
  if (Text* message = message_.get()) message->text = "Logging in...";
  if (Button* logIn = logIn_.get()) logIn->interactable = false;
}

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
