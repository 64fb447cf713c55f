/*
 * Turns keys, the wheel and the right button into actions on the panels of mCanvas. Start
 * registers three listeners and OnDestroy removes them by their ids. Back, OpenLog and
 * CloseLogAtEnd look at which panel is on top before acting, and their result goes back to the
 * event system as the listener's answer.
 */
#include "reading/ReaderInput.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISystem.h"
#include "framework/PanelStack.h"
#include "reading/LogicRead.h"
#include "reading/UIRead.h"
#include "story/ReadingPrefs.h"

void ReaderInput::Start()
{
    LogicBase::Start();
    // An id of -1 means not registered, so a repeated Start adds nothing.
    if (mKeyListener >= 0)
        return;
    // Installing the UI system clears the listeners: it comes first.
    engine::UISystem::Instance().EnsureInstalled();
    auto& events = engine::EventSystem::Instance();
    mKeyListener = events.AddKeyListener([this](const engine::KeyEventData& key) { return OnKey(key); });
    mScrollListener = events.AddScrollListener([this](const engine::PointerEventData& e) {
        if (e.scrollDelta.y > 0)
            return OpenLog();
        if (e.scrollDelta.y < 0)
            return CloseLogAtEnd();
        return false;
    });
    mClickListener = events.AddSecondaryClickListener([this](const engine::PointerEventData& e) {
        return e.button == engine::ePointerButton::Right && Back();
    });
}

void ReaderInput::OnDestroy()
{
    auto& events = engine::EventSystem::Instance();
    if (mKeyListener >= 0)
        events.RemoveKeyListener(mKeyListener);
    if (mScrollListener >= 0)
        events.RemoveScrollListener(mScrollListener);
    if (mClickListener >= 0)
        events.RemoveSecondaryClickListener(mClickListener);
    // Back to -1, so a later Start can register again.
    mKeyListener = mScrollListener = mClickListener = -1;
    LogicBase::OnDestroy();
}

bool ReaderInput::OnKey(const engine::KeyEventData& key)
{
    using engine::eKey;
    // Tested before the modifier check below, which would reject Alt+Enter. F11 counts with any
    // modifier, Enter with Alt alone.
    if (key.key == eKey::F11 || (key.key == eKey::Enter && key.modifiers == engine::MOD_ALT)) {
        // A held key is still consumed, but only its first press switches the window.
        if (!key.repeat)
            ToggleFullscreen();
        return true;
    }
    if (key.modifiers != engine::MOD_NONE)
        return false;
    switch (key.key) {
    case eKey::Escape: return !key.repeat && Back();
    case eKey::PageUp: return OpenLog();
    case eKey::PageDown: return CloseLogAtEnd();
    default: return false;
    }
}

bool ReaderInput::ReadingOnTop() const
{
    return mRead && mRead->ISDisplay() && PanelStack::Top(mCanvas) == mRead;
}

bool ReaderInput::Back()
{
    UIBase* top = PanelStack::Top(mCanvas);
    if (!top)
        return false;
    // Past this line top equals mRead and is not null, which the KeysBlocked call relies on.
    if (top != mRead)
        return PanelStack::Close(top);
    // Nothing over the reading screen, and it is not busy with a title card.
    if (!mLogic || mRead->KeysBlocked())
        return false;
    mLogic->OpenSystemMenu();
    return true;
}

bool ReaderInput::OpenLog()
{
    // ReadingOnTop also checks mRead for null, so it must stay ahead of KeysBlocked.
    if (!mLogic || !ReadingOnTop() || mRead->KeysBlocked())
        return false;
    mLogic->OpenLog();
    return true;
}

bool ReaderInput::CloseLogAtEnd()
{
    // An unset LogAtEnd counts as not being at the end, so the log stays open.
    if (!mLogPanel || PanelStack::Top(mCanvas) != mLogPanel || !LogAtEnd || !LogAtEnd())
        return false;
    return PanelStack::Close(mLogPanel);
}

bool ReaderInput::ToggleFullscreen()
{
    if (!SetFullscreen || !IsFullscreen)
        return false;
    const bool on = !IsFullscreen();
    // The preference is stored only after the window has accepted the switch; a refused one is not
    // remembered.
    if (!SetFullscreen(on))
        return false;
    ReadingPrefs::SetFullscreen(on);
    engine::Log::Info(on ? "全屏" : "窗口");
    return true;
}
