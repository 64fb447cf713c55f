#pragma once
#include <string>

#include "engine/core/Math.h"

namespace engine {

class Node;

enum class ePointerButton { Left, Right, Middle };

// What a pointer handler is told. Positions are screen pixels (origin
// top-left, y down); `delta` is the movement since the last event.
struct PointerEventData {
    Vec2 position;
    Vec2 delta;
    Vec2 pressPosition;
    Vec2 scrollDelta; // wheel: y > 0 scrolls up
    ePointerButton button = ePointerButton::Left;
    int pointerId = 0;
    bool dragging = false;
    Node* pointerEnter = nullptr; // the node under the pointer
    Node* pointerPress = nullptr; // the node that took the press
    Node* pointerDrag = nullptr;  // the node being dragged
    bool used = false;            // a handler may mark the event as taken
};

// Keys the UI reacts to; the rest arrive as text input.
enum class eKey {
    Unknown,
    Space,
    Enter,
    Escape,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Tab,
    PageUp,
    PageDown,
    F11,
    Ctrl, // either Ctrl key on its own (held for fast reading)
    A,
    C,
    F,
    H,
    V,
    X,
};

enum eKeyModifier : int { MOD_NONE = 0, MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4 };

struct KeyEventData {
    eKey key = eKey::Unknown;
    int modifiers = MOD_NONE;
    bool used = false;
    // The system repeats a held key; toggles ignore the repeats.
    bool repeat = false;
};

} // namespace engine
