/*
 * Keeps the text, focus and appearance of a one-line entry in step. Text coming in passes through
 * Filter, Show copies the result to the text component and the placeholder, and the events fire
 * after that. Focus starts in ActivateInputField, which also selects the object in the event
 * system, and ends in DeactivateInputField, reached on return, on deselection, when the field can
 * no longer act, or from TypeAndSubmit. Update reads the keyboard only while the field is focused.
 */
#include "platform/ui/input_field.h"

#include <cmath>
#include <utility>

#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace engine {
namespace {

// The lead byte's top bits give the length: 0xC3 starts with 110 and means 2. Stray continuation
// bytes and invalid leads count as 1, so loops over broken text still advance.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xe) return 3;
  if ((lead >> 3) == 0x1e) return 4;
  return 1;
}

int CountCharacters(const std::string& s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); i += Utf8Length(static_cast<unsigned char>(s[i]))) ++n;
  return n;
}

void RemoveLastCharacter(std::string& s) {
  if (s.empty()) return;
  std::size_t i = s.size() - 1;
  // Step back over continuation bytes to the start of the last character.
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}

}  // namespace

// The existing text is kept as it is and counts towards the limit and the sign and point rules: in
// a number field "-1" typed after "5" adds only "1". Rejected characters use up none of the limit.
std::string InputField::Filter(const std::string& existing, const std::string& value) const {
  std::string out = existing;
  int count = CountCharacters(out);
  for (std::size_t i = 0; i < value.size();) {
    // Stops a sequence cut short at the end of value from reaching past it.
    const std::size_t n = std::min(Utf8Length(static_cast<unsigned char>(value[i])), value.size() - i);
    const std::string ch = value.substr(i, n);
    i += n;
    if (characterLimit > 0 && count >= characterLimit) break;
    const unsigned char c = static_cast<unsigned char>(ch[0]);
    // Control characters (line breaks, tabs, escapes) never enter a one-line field.
    if (n == 1 && (c < 0x20 || c == 0x7f)) continue;
    const bool digit = n == 1 && c >= '0' && c <= '9';
    const bool asciiLetter = n == 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    bool accept = true;
    switch (contentType) {
      case ContentType::kStandard:
      case ContentType::kPassword:
        break;
      case ContentType::kIntegerNumber:
        accept = digit || (c == '-' && out.empty());
        break;
      case ContentType::kDecimalNumber:
        accept = digit || (c == '-' && out.empty()) || (c == '.' && out.find('.') == std::string::npos);
        break;
      case ContentType::kAlphanumeric:
        accept = digit || asciiLetter;
        break;
      case ContentType::kPin:
        accept = digit;
        break;
    }
    if (!accept) continue;
    out += ch;
    ++count;
  }
  return out;
}

void InputField::SetTextWithoutNotify(const std::string& value) {
  text_ = Filter("", value);
  Show();
}

void InputField::SetText(const std::string& value) {
  // The comparison uses the filtered text, so a value that filters down to the present text raises
  // no event.
  const std::string before = text_;
  SetTextWithoutNotify(value);
  if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
  if (!CanAct() || focused_) return;
  // Set before selecting, so selection handlers see the field as focused and a nested activation
  // returns at once. Another field that held the selection ends its edit during the call below.
  focused_ = true;
  if (EventSystem* events = device().GetSubsystem<EventSystem>())
    events->SetSelectedGameObject(&gameObject());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared first so that Show hides the caret and a handler that deactivates again returns early,
  // without a second onEndEdit.
  focused_ = false;
  Show();
  onEndEdit.Invoke(text_);
}

void InputField::TypeAndSubmit(const std::string& value) {
  ActivateInputField();
  SetText(value);
  DeactivateInputField();
}

void InputField::FindParts() {
  // The usual layout: a "Text" child shows the text, a "Placeholder" child the hint.
  if (!textComponent) {
    // The first Text that is not the hint is taken, whatever its name.
    for (Text* t : gameObject().GetComponentsInChildren<Text>(true)) {
      if (placeholder.get() == t || t->gameObject().name == "Placeholder") continue;
      textComponent = t;
      break;
    }
  }
  if (!placeholder) {
    if (Transform* hint = transform().Find("Placeholder"))
      placeholder = hint->gameObject().GetComponent<Graphic>();
  }
}

void InputField::Awake() {
  Selectable::Awake();
  FindParts();
  Show();
}

void InputField::Show() {
  if (Text* t = textComponent.get()) {
    std::string shown = text_;
    if (contentType == ContentType::kPassword)
      shown.assign(static_cast<std::size_t>(CountCharacters(text_)), '*');
    if (t->text != shown) t->text = std::move(shown);
    // Typed markup must appear as written instead of styling the text.
    t->supportRichText = false;
    // The caret shows in the first half of each second: visible at 12.3, hidden at 12.7.
    t->caretVisible_ = focused_ && std::fmod(time().unscaledTime, 1.0) < 0.5;
  }
  if (Graphic* p = placeholder.get()) p->enabled = text_.empty();
}

void InputField::Update() {
  Selectable::Update();
  // Repeated here so that parts added after Awake are still found.
  FindParts();
  if (focused_ && !CanAct()) {
    DeactivateInputField();
    return;
  }
  if (focused_) {
    Input& input = device().input();
    const std::string before = text_;
    // Typing comes before backspace and return, so within one frame a backspace removes the
    // character just typed, and onValueChanged precedes onEndEdit.
    if (!input.inputString().empty()) text_ = Filter(text_, input.inputString());
    if (input.GetKeyDown(Key::kBackspace)) RemoveLastCharacter(text_);
    Show();
    if (text_ != before) onValueChanged.Invoke(text_);
    if (input.GetKeyDown(Key::kReturn)) DeactivateInputField();
    return;
  }
  Show();
}

void InputField::OnPointerClick(PointerEventData& /*eventData*/) {
  ActivateInputField();
}

void InputField::OnDeselect() {
  DeactivateInputField();
}

}  // namespace engine
