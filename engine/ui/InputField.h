#pragma once
#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Label;
class Image;

enum class eInputContentType { Standard, Password, IntegerNumber };

// A one-line text entry: focus by tapping, type through the platform's text
// input (with IME composition shown inline), Backspace/Delete/arrows/Home/End,
// Ctrl+V pastes the clipboard, Enter ends editing. `textComponent` shows the
// text, `placeholder` shows while it is empty.
class InputField : public Selectable, public IPointerClickHandler, public ITextInputHandler {
public:
    Label* textComponent = nullptr;
    Graphic* placeholder = nullptr;
    int characterLimit = 0; // characters; 0 = none
    eInputContentType contentType = eInputContentType::Standard;
    UIEvent<const std::string&> onValueChanged;
    UIEvent<const std::string&> onEndEdit;

    const std::string& Text() const { return mText; }
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    bool IsFocused() const { return mFocused; }
    void ActivateInputField();
    void DeactivateInputField();
    int CaretPosition() const { return mCaret; }
    const std::string& CompositionText() const { return mComposition; }

    void OnPointerClick(PointerEventData& e) override;
    void OnSelect() override;
    void OnDeselect() override;
    bool OnKey(const KeyEventData& e) override;
    void OnTextInput(const std::string& utf8) override;
    void OnComposition(const std::string& utf8, int cursor) override;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Insert(const std::string& utf8);
    void Changed(bool notify);
    void Refresh();
    std::u32string mChars;
    std::string mText;
    std::string mComposition;
    int mCaret = 0;
    bool mFocused = false;
    Node* mCaretNode = nullptr;
    Image* mCaretImage = nullptr;
    double mBlinkStart = 0;
};

} // namespace engine
