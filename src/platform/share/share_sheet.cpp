/*
 * Puts a subject and a text on a card over the game and passes them on from there. Show stores
 * both strings, builds the tree if there is none yet and switches it on; the Copy and Mail
 * controls then work from the stored strings, not from the labels. Each outcome that leaves the
 * sheet open is told through Say, and the next Show wipes that line. Closing only hides the tree,
 * so the strings stay readable afterwards.
 */
#include "platform/share/share_sheet.h"

#include <SDL.h>

#include <utility>

#include "platform/app.h"
#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/ui.h"
#include "platform/ui/modal_card.h"

namespace engine::share {

namespace {

using namespace engine::modal;

// Works byte by byte, so a UTF-8 "é" (C3 A9) becomes "%C3%A9". A lone '\n' gains a carriage
// return, while in "\r\n" each byte is encoded by itself, giving one "%0D%0A" and not a doubled
// "%0D%0D%0A".
void AppendEncoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a negative char from a byte above 127 would make c >> 4 index before kHex.
    const auto c = static_cast<unsigned char>(text[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == '\n' && (i == 0 || text[i - 1] != '\r')) {
      out += "%0D%0A";  // mail wants CRLF line breaks
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

}  // namespace

ShareSheet& ShareSheet::Ensure(Device& device) {
  if (auto* present = device.GetSubsystem<ShareSheet>()) return *present;
  return device.AddSubsystem(std::make_unique<ShareSheet>(device));
}

ShareSheet::ShareSheet(Device& device) : device_(device) {}

// Gives back only a start that succeeded, keeping SDL's count balanced.
ShareSheet::~ShareSheet() {
  if (startedVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string ShareSheet::MailDraftLink(std::string_view subject, std::string_view body) {
  std::string link = "mailto:?subject=";
  AppendEncoded(link, subject);
  link += "&body=";
  AppendEncoded(link, body);
  return link;
}

void ShareSheet::Build() {
  GameObject& card = CreateCard(device_, ROOT, {660, 800}, "Share Via");
  // The card's parent is kept as the root, so one SetActive shows or hides everything.
  root_ = &card.transform().parent()->gameObject();

  GameObject& subject = Node(device_, "Subject", card);
  RectOf(subject).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -130}, {-80, 60});
  subjectText_ = &subject.AddComponent<Text>(std::string(), 32, TextAnchor::kMiddleLeft);
  subjectText_->color = kInk;
  subjectText_->fontStyle = FontStyle::kBold;
  subjectText_->raycastTarget = false;

  GameObject& box = Node(device_, "Text", card);
  RectOf(box).Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -205}, {-80, 320});
  Fill(box, kFieldFill, false);
  words_ = &Label(device_, box, "Words", "", 28, TextAnchor::kUpperLeft, kInk);
  RectOf(words_->gameObject()).Stretch(20, 16, 20, 16);

  GameObject& status = Node(device_, "Status", card);
  RectOf(status).Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 130}, {-80, 70});
  status_ = &status.AddComponent<Text>(std::string(), 28, TextAnchor::kMiddleCenter);
  status_->color = kBrand;
  status_->raycastTarget = false;

  BottomControl(device_, card, "Copy", "Copy", kBrand, Color::White(), -205, 190).onClick.AddListener([this] {
    CopyToClipboard();
  });
  // Closes only on success; after a failure the sheet stays up so the player can read the reason.
  BottomControl(device_, card, "Mail", "Mail", kBrand, Color::White(), 0, 190).onClick.AddListener([this] {
    if (OpenMailDraft()) Close();
  });
  BottomControl(device_, card, "Close", "Close", kQuiet, kInk, 205, 190).onClick.AddListener([this] {
    Close();
  });
  root_->SetActive(false);
}

void ShareSheet::Show(std::string subject, std::string text) {
  // Must come before the labels are filled, since Build creates them.
  if (!root_) Build();
  subject_ = std::move(subject);
  text_ = std::move(text);
  if (Text* s = subjectText_.get()) s->text = subject_;
  if (Text* w = words_.get()) w->text = text_;
  Say({});
  root_->SetActive(true);
}

bool ShareSheet::IsShown() const {
  const GameObject* root = root_.get();
  return root && root->activeSelf();
}

void ShareSheet::Close() {
  if (GameObject* root = root_.get()) root->SetActive(false);
}

bool ShareSheet::CopyToClipboard() {
  // SDL keeps the clipboard in its video subsystem, which a headless run has not started. Its starts are
  // counted, so each sheet holds its own and another device's sheet ending cannot stop it under this one.
  if (!startedVideo_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      device_.log().warn("share sheet: no clipboard: {}", SDL_GetError());
      Say("The clipboard is not available.");
      return false;
    }
    startedVideo_ = true;
  }
  // Copies the text without the subject. SDL takes a C string, so a NUL inside the text would end
  // the copy there.
  if (SDL_SetClipboardText(text_.c_str()) != 0) {
    device_.log().warn("share sheet: the clipboard refused the text: {}", SDL_GetError());
    Say("The text could not be copied.");
    return false;
  }
  Say("Copied to the clipboard.");
  return true;
}

bool ShareSheet::OpenMailDraft() {
  // Success means the link was accepted for opening, not that a mail was sent.
  if (!device_.app().OpenURL(MailDraftLink(subject_, text_))) {
    Say("No mail program could be opened.");
    return false;
  }
  return true;
}

void ShareSheet::Say(const std::string& words) {
  if (Text* status = status_.get()) status->text = words;
}

}  // namespace engine::share
