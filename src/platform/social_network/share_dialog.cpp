/*
 * Shows the player a preview of a post and reports whether they chose Post or Cancel. The tree is
 * built hidden at the first Open and reused, with texts and callbacks replaced each time. Post
 * leaves the dialog up so that the owner can call ShowWaiting and later Close; Cancel hides it
 * before telling the owner.
 */
#include "platform/social_network/internal/share_dialog.h"

#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/ui.h"
#include "platform/ui/modal_card.h"

namespace engine::social::internal {
namespace {

using namespace engine::modal;

// Places a line `top` units below the parent's upper edge, 20 in from either side. It takes no
// clicks, and its text stays empty until Open.
Text& Line(Device& device, GameObject& parent, std::string name, float top, float height, int size,
           Color color, FontStyle style = FontStyle::kNormal) {
  GameObject& node = Node(device, std::move(name), parent);
  RectOf(node).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -top}, {-40, height});
  auto& text = node.AddComponent<Text>(std::string(), size, TextAnchor::kMiddleLeft);
  text.color = color;
  text.fontStyle = style;
  text.raycastTarget = false;
  return text;
}

}  // namespace

void ShareDialog::Build() {
  GameObject& card = CreateCard(device_, ROOT, {640, 720}, "Share on your timeline");
  root_ = &card.transform().parent()->gameObject();

  GameObject& preview = Node(device_, "Preview", card);
  RectOf(preview).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -150}, {-96, 300});
  Fill(preview, kFieldFill, false);
  // Inside the 300 high preview the three lines cover 20 to 80, 90 to 190 and 210 to 280.
  title_ = &Line(device_, preview, "Title", 20, 60, 36, kInk, FontStyle::kBold);
  description_ = &Line(device_, preview, "Description", 90, 100, 30, kInk);
  link_ = &Line(device_, preview, "Link", 210, 70, 26, kBrand);

  GameObject& status = Node(device_, "Status", card);
  RectOf(status).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -480}, {-96, 70});
  status_ = &status.AddComponent<Text>(std::string(), 28, TextAnchor::kMiddleCenter);
  status_->color = kAlert;
  status_->raycastTarget = false;

  post_ = &BottomControl(device_, card, "Post", "Post", kBrand, Color::White(), 135);
  // The callback is looked up at the click, so this one listener serves each later Open. It runs
  // in place and must leave Close for later, since Close destroys it.
  post_->onClick.AddListener([this] {
    if (postCallback_) postCallback_();
  });
  BottomControl(device_, card, "Cancel", "Cancel", kQuiet, kInk, -135).onClick.AddListener([this] {
    // Close empties cancel_, so the callback is saved first and run once the dialog is down.
    auto cancel = std::move(cancel_);
    Close();
    if (cancel) cancel();
  });
  root_->SetActive(false);
}

// Replaces the callbacks of an earlier Open without running them, and enables Post again after a
// ShowWaiting.
void ShareDialog::Open(const std::string& title, const std::string& description, const std::string& link,
                       std::function<void()> post, std::function<void()> cancel) {
  if (!root_) Build();
  postCallback_ = std::move(post);
  cancel_ = std::move(cancel);
  if (Text* t = title_.get()) t->text = title;
  if (Text* d = description_.get()) d->text = description;
  if (Text* l = link_.get()) l->text = link;
  if (Text* s = status_.get()) s->text.clear();
  if (Button* p = post_.get()) p->interactable = true;
  root_->SetActive(true);
}

void ShareDialog::ShowWaiting() {
  if (Text* s = status_.get()) s->text = "Posting...";
  if (Button* p = post_.get()) p->interactable = false;
}

// Hides the dialog and forgets both callbacks; neither is told. The tree stays for the next Open.
void ShareDialog::Close() {
  postCallback_ = nullptr;
  cancel_ = nullptr;
  if (GameObject* root = root_.get()) root->SetActive(false);
}

bool ShareDialog::IsOpen() const {
  const GameObject* root = root_.get();
  return root && root->activeSelf();
}

}  // namespace engine::social::internal
