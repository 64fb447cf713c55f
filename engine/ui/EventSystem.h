#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class Node;
class Graphic;

// What the event system needs from the platform for text entry: the SDL
// backend starts SDL text input and reads the clipboard; headless, the text
// input is a no-op and the clipboard a string.
class ITextInputHost {
public:
    virtual ~ITextInputHost() = default;
    virtual void StartTextInput(Rect screenRect) = 0;
    virtual void StopTextInput() = 0;
    virtual std::string GetClipboardText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
};

// Turns pointer and key input into widget events: hit-tests the draw list
// (topmost first, skipping graphics that are not raycast targets, groups that
// do not block raycasts and anything clipped away), tracks enter/exit,
// press, click, drag and the selected object, and maps Space/Enter to submit
// and Escape to cancel. The backends feed it; tests inject input the same way.
// Input is queued and handled at the start of the next frame.
class EventSystem {
public:
    static EventSystem& Instance();

    // --- input, in screen pixels (origin top-left, y down) ---
    void InjectPointerMove(Vec2 screen);
    void InjectPointerDown(Vec2 screen, ePointerButton button = ePointerButton::Left);
    void InjectPointerUp(Vec2 screen, ePointerButton button = ePointerButton::Left);
    void InjectScroll(Vec2 screen, Vec2 wheelDelta);
    void InjectKey(eKey key, int modifiers = MOD_NONE, bool repeat = false);
    void InjectKeyUp(eKey key, int modifiers = MOD_NONE);
    // Lets go of every held key (the window lost the keyboard): each gets its key-up.
    void ReleaseAllKeys();
    void InjectText(const std::string& utf8);
    void InjectComposition(const std::string& utf8, int cursor);
    // Down and up at one point.
    void InjectTap(Vec2 screen);
    // Down at `from`, moves in `steps` steps, up at `to`.
    void InjectDrag(Vec2 from, Vec2 to, int steps = 5);

    // Handles everything queued; the frame does this in its early phase.
    void ProcessInput();

    // --- focus ---
    Node* Selected() const { return mSelected; }
    void SetSelected(Node* node);

    // --- global keys: called for keys no selected object took; return true to take it ---
    int AddKeyListener(std::function<bool(const KeyEventData&)> listener);
    void RemoveKeyListener(int handle);
    // Key releases, every listener hears each one (newest first).
    int AddKeyUpListener(std::function<void(const KeyEventData&)> listener);
    void RemoveKeyUpListener(int handle);
    // Whether a key is down now (between its press and its release, as handled).
    bool IsKeyHeld(eKey key) const;
    // Wheel input before any widget sees it: a listener that returns true takes it.
    int AddScrollListener(std::function<bool(const PointerEventData&)> listener);
    void RemoveScrollListener(int handle);
    // Releases of the right and middle buttons (widgets click on the left one only).
    int AddSecondaryClickListener(std::function<bool(const PointerEventData&)> listener);
    void RemoveSecondaryClickListener(int handle);

    // Pixels a press must move before it becomes a drag.
    float dragThreshold = 10;

    void SetTextInputHost(ITextInputHost* host) { mHost = host; }
    ITextInputHost& TextInputHost();

    // The node under the pointer and the node holding the press, for tests.
    Node* Hovered() const { return mHover.empty() ? nullptr : mHover.front(); }
    Node* Pressed() const { return mPress; }
    // The node a screen point would hit, or none.
    Node* HitNode(Vec2 screen) const;

    // Forgets all pointer state and focus (a new scene).
    void Reset();
    // Called when a node is destroyed so no handler is called on it.
    void Forget(Node* node);

private:
    EventSystem() = default;
    struct Input {
        enum class Kind { Move, Down, Up, Scroll, Key, KeyUp, Text, Composition } kind;
        Vec2 position {};
        Vec2 delta {};
        ePointerButton button = ePointerButton::Left;
        eKey key = eKey::Unknown;
        int modifiers = 0;
        bool repeat = false;
        std::string text {};
        int cursor = 0;
    };
    void HandleMove(Vec2 p);
    void HandleDown(const Input& in);
    void HandleUp(const Input& in);
    void HandleScroll(const Input& in);
    void HandleKey(const Input& in);
    void HandleKeyUp(const Input& in);
    void UpdateHover(Node* hit, PointerEventData& e);

    std::deque<Input> mQueue;
    std::vector<Node*> mHover; // hit node and its ancestors
    Node* mPress = nullptr;
    Node* mClickTarget = nullptr;
    Node* mDrag = nullptr;
    Node* mSelected = nullptr;
    bool mDragging = false;
    bool mPointerDown = false;
    bool mEligibleForClick = false;
    Vec2 mPointer;
    Vec2 mPressPosition;
    struct KeyListener {
        int handle;
        std::function<bool(const KeyEventData&)> fn;
    };
    std::vector<KeyListener> mKeyListeners;
    struct KeyUpListener {
        int handle;
        std::function<void(const KeyEventData&)> fn;
    };
    std::vector<KeyUpListener> mKeyUpListeners;
    struct PointerListener {
        int handle;
        std::function<bool(const PointerEventData&)> fn;
    };
    std::vector<PointerListener> mScrollListeners;
    std::vector<PointerListener> mSecondaryListeners;
    std::vector<eKey> mHeldKeys;
    int mNextListener = 1;
    ITextInputHost* mHost = nullptr;
};

} // namespace engine
