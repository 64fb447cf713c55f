#pragma once
// The reading screen's states, shared by the controller, the view and the
// companion screens that read them.

enum class eReadingState : int {
    Normal = 0, // advance on tap
    Auto = 1,   // advance by itself after each node
    Fast = 2,   // advance at once: no transitions, voices, sounds or characters
};

enum class eNextState : int {
    STATE_ARROW = 0,  // a tap asks the controller for the next node
    STATE_WAIT = 1,   // a tap does nothing
    STATE_REPEAT = 2, // a tap steps the current node again
};

enum class eReadTopMenuType : int {
    TYPE_DEBRIS = 0,
    TYPE_DIALY = 1,
    TYPE_MAP = 2,
    TYPE_ATTR = 3,
    TYPE_SYSTEM = 4,
};

// The one-page gameplay guides, shown the first time a kind of scene comes up.
enum class eGuideType : int {
    TYPE_MULTI_OPTION = 0,
    TYPE_ASK = 1,
    TYPE_ATTR = 2,
    TYPE_DEBRIS = 3,
    TYPE_REASON = 4,
};
