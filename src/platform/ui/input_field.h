#pragma once
// A one-line text entry. A click gives it the focus; while focused it takes the text typed on the device
// (engine::Input::inputString), removes the last character on backspace and ends editing on return or when
// the pointer goes down elsewhere. Its text shows in textComponent; the placeholder shows while it is empty.

#include <string>

#include "platform/engine/ref.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace engine {

class Graphic;
class Text;

class InputField : public Selectable, public IPointerClickHandler {
 public:
  enum class ContentType {
    kStandard,
    kIntegerNumber,  // digits, with a leading minus sign
    kDecimalNumber,  // digits, one point, a leading minus sign
    kAlphanumeric,   // letters and digits of the ASCII range
    kPin,            // digits only
    kPassword,       // anything, shown as asterisks
  };

  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  // Characters (not bytes) allowed; 0 for no limit.
  int characterLimit = 0;
  ContentType contentType = ContentType::kStandard;
  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Replaces the text (cut to the limit and the content type); calls onValueChanged when it changed.
  void SetText(const std::string& value);
  void SetTextWithoutNotify(const std::string& value);

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  // Ends editing: calls onEndEdit when the field had the focus.
  void DeactivateInputField();

  // Types `value` as a user would: takes the focus, replaces the text, then ends editing.
  void TypeAndSubmit(const std::string& value);

  void Awake() override;
  void Update() override;
  void OnPointerClick(PointerEventData& eventData) override;
  void OnDeselect() override;

 private:
  // Keeps the characters of `value` this field accepts, up to the limit.
  std::string Filter(const std::string& existing, const std::string& value) const;
  void Show();
  // Takes the "Text" and "Placeholder" children when the fields were not set.
  void FindParts();

  std::string text_;
  bool focused_ = false;
};

}  // namespace engine
