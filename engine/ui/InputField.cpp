/*
 * Edits one line of text held as code points in mChars, with mCaret as an index from 0 to its
 * length; mText is the UTF-8 copy given to callers. Edits end in Changed, which encodes the text,
 * redraws through Refresh and may notify. Selection drives focus: OnSelect starts the platform's
 * text input, and OnDeselect stops it and reports the end of editing. Text still being composed
 * stays in mComposition, outside mChars, until OnTextInput delivers the final characters.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/Utf8.h"

namespace engine {

void InputField::Start() { Refresh(); }

void InputField::OnDestroy()
{
    if (mFocused)
        EventSystem::Instance().TextInputHost().StopTextInput();
    // With the flag cleared, a later OnDeselect returns early, so the host is not stopped twice
    // and onEndEdit does not fire.
    mFocused = false;
    Selectable::OnDestroy();
}

void InputField::SetText(std::string text)
{
    mChars = utf8::Decode(text);
    if (characterLimit > 0 && int(mChars.size()) > characterLimit)
        mChars.resize(characterLimit);
    mCaret = int(mChars.size());
    Changed(true);
}

void InputField::SetTextWithoutNotify(std::string text)
{
    mChars = utf8::Decode(text);
    if (characterLimit > 0 && int(mChars.size()) > characterLimit)
        mChars.resize(characterLimit);
    mCaret = int(mChars.size());
    Changed(false);
}

// The new text is stored and shown before the listeners run, so they read the current Text().
// Setting an equal text redraws but does not notify.
void InputField::Changed(bool notify)
{
    std::string text = utf8::Encode(mChars);
    bool differs = text != mText;
    mText = std::move(text);
    Refresh();
    if (notify && differs)
        onValueChanged.Invoke(mText);
}

void InputField::Refresh()
{
    if (textComponent) {
        std::u32string shown = contentType == eInputContentType::Password ? std::u32string(mChars.size(), U'*') : mChars;
        std::u32string comp = utf8::Decode(mComposition);
        // The composition is shown at the caret without joining mChars, which is why the caret
        // below is moved on by its length.
        shown.insert(std::min<size_t>(mCaret, shown.size()), comp);
        // Typed text is shown as typed: a "<b>" must not turn bold.
        textComponent->SetRichText(false);
        textComponent->SetText(utf8::Encode(shown));
    }
    // The placeholder is hidden through its tint, which leaves the colour chosen for it untouched.
    if (placeholder)
        placeholder->SetTint(placeholder->GetTint().WithAlpha(mChars.empty() && mComposition.empty() ? 1.0f : 0.0f));
    if (mCaretImage) {
        auto& rt = mCaretNode->Rect();
        Vec2 at = textComponent ? textComponent->CaretPosition(mCaret + int(utf8::Decode(mComposition).size())) : Vec2 {};
        // Own space has its origin at the node's pivot, so anchoring the caret there, as a child
        // of the text node, lets the label's position be used unchanged. The caret's own pivot is
        // its bottom-left corner, to match the corner CaretPosition returns.
        rt.anchorMin = rt.anchorMax = textComponent ? textComponent->GetNode()->Rect().pivot : Vec2 { 0.5f, 0.5f };
        rt.pivot = { 0, 0 };
        rt.anchoredPosition = at;
        rt.sizeDelta = { 3, textComponent ? textComponent->LineHeight() : 30 };
    }
}

void InputField::ActivateInputField()
{
    if (!IsInteractable())
        return;
    // A node can be selected without focus, because OnSelect stops early while the field is not
    // interactable. That case calls OnSelect directly, and mFocused keeps a repeated call from
    // starting input again.
    if (EventSystem::Instance().Selected() != GetNode())
        EventSystem::Instance().SetSelected(GetNode());
    else
        OnSelect();
}

void InputField::DeactivateInputField()
{
    if (EventSystem::Instance().Selected() == GetNode())
        EventSystem::Instance().SetSelected(nullptr);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnSelect()
{
    Selectable::OnSelect();
    if (mFocused || !IsInteractable())
        return;
    mFocused = true;
    mBlinkStart = Time::unscaledTime;
    if (textComponent && !mCaretNode) {
        mCaretNode = Node::Create("Caret", textComponent->GetNode());
        mCaretImage = mCaretNode->AddComponent<Image>();
        mCaretImage->raycastTarget = false;
        mCaretImage->SetColor(textComponent->GetColor());
    }
    if (mCaretNode)
        mCaretNode->SetActive(true);
    Refresh();
    Rect screen = GetNode()->Rect().layoutPass ? UISystem::Instance().ScreenRectOf(GetNode()) : Rect {};
    EventSystem::Instance().TextInputHost().StartTextInput(screen);
}

void InputField::OnDeselect()
{
    Selectable::OnDeselect();
    if (!mFocused)
        return;
    mFocused = false;
    // An unfinished composition is dropped, so onEndEdit reports only committed text. It is
    // invoked last, once the field is fully unfocused.
    mComposition.clear();
    if (mCaretNode)
        mCaretNode->SetActive(false);
    EventSystem::Instance().TextInputHost().StopTextInput();
    Refresh();
    onEndEdit.Invoke(mText);
}

void InputField::Insert(const std::string& utf8Text)
{
    std::u32string add;
    for (char32_t c : utf8::Decode(utf8Text)) {
        if (c == '\n' || c == '\r' || c == '\t')
            continue; // one line only
        // A minus is taken only at the very start: "1-2" entered into an empty field becomes "12",
        // while "-12" stays as it is.
        if (contentType == eInputContentType::IntegerNumber && !(c >= '0' && c <= '9') && !(c == '-' && mCaret == 0 && add.empty()))
            continue;
        add += c;
    }
    // With a limit of 5 and 3 characters present, "abcd" is cut to "ab". The max covers a limit
    // lowered below the current length: a negative count would turn into a huge size_t.
    if (characterLimit > 0)
        add.resize(std::min<size_t>(add.size(), std::max(0, characterLimit - int(mChars.size()))));
    if (add.empty())
        return;
    mChars.insert(size_t(mCaret), add);
    mCaret += int(add.size());
    mBlinkStart = Time::unscaledTime;
    Changed(true);
}

bool InputField::OnKey(const KeyEventData& e)
{
    if (!mFocused)
        return false;
    // Keys belong to the IME while it composes.
    if (!mComposition.empty())
        return true;
    mBlinkStart = Time::unscaledTime;
    int n = int(mChars.size());
    switch (e.key) {
    case eKey::Backspace:
        if (mCaret > 0) {
            mChars.erase(size_t(mCaret - 1), 1);
            --mCaret;
            Changed(true);
        }
        return true;
    case eKey::Delete:
        if (mCaret < n) {
            mChars.erase(size_t(mCaret), 1);
            Changed(true);
        }
        return true;
    case eKey::Left: mCaret = std::max(0, mCaret - 1); Refresh(); return true;
    case eKey::Right: mCaret = std::min(n, mCaret + 1); Refresh(); return true;
    case eKey::Home: mCaret = 0; Refresh(); return true;
    case eKey::End: mCaret = n; Refresh(); return true;
    case eKey::Enter: DeactivateInputField(); return true;
    case eKey::Escape: DeactivateInputField(); return true;
    case eKey::V:
        if (e.modifiers & MOD_CTRL) {
            Insert(EventSystem::Instance().TextInputHost().GetClipboardText());
            return true;
        }
        return false;
    case eKey::C:
        if ((e.modifiers & MOD_CTRL) && contentType != eInputContentType::Password) {
            EventSystem::Instance().TextInputHost().SetClipboardText(mText);
            return true;
        }
        return false;
    case eKey::Space: return true; // arrives as text input
    default: return false;
    }
}

void InputField::OnTextInput(const std::string& utf8Text)
{
    if (!mFocused)
        return;
    mComposition.clear();
    Insert(utf8Text);
    // Insert returns before redrawing when nothing is left to add, so this is what takes the old
    // composition off the label in that case.
    Refresh();
}

void InputField::OnComposition(const std::string& utf8Text, int)
{
    if (!mFocused)
        return;
    mComposition = utf8Text;
    Refresh();
}

void InputField::Update()
{
    Selectable::Update();
    if (mCaretImage && mFocused) {
        // Half a second on, half off, restarting at each key so the caret shows while typing.
        bool on = std::fmod(Time::unscaledTime - mBlinkStart, 1.0) < 0.5;
        // SetTint ignores an equal value, so the caret's version moves only when it turns on or
        // off, not each frame.
        mCaretImage->SetTint(mCaretImage->GetTint().WithAlpha(on ? 1.0f : 0.0f));
    }
}

} // namespace engine
