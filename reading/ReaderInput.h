#pragma once
#include <functional>

#include "framework/MonoBase.h"

namespace engine {
struct KeyEventData;
struct PointerEventData;
class Node;
}
class LogicRead;
class UIBase;
class UIRead;

// The keys and mouse buttons a reader of visual novels expects, over the
// whole canvas (the reading screen's own keys are its own):
// - Esc and a right click close the panel on top, one panel a press; with
//   none over the reading screen they open the in-reading system menu.
// - The wheel up and Page Up over the reading screen open the log; the wheel
//   down (or Page Down) at the end of the log closes it again.
// - F11 and Alt+Enter switch full screen, remembered for the next start.
class ReaderInput : public LogicBase {
public:
    UIRead* mRead = nullptr;
    LogicRead* mLogic = nullptr;
    // The canvas whose children are the panels.
    engine::Node* mCanvas = nullptr;
    // The log's panel, and whether it shows the end of the log on its log tab.
    UIBase* mLogPanel = nullptr;
    std::function<bool()> LogAtEnd;

    // Switches the window to full screen or back; false when it cannot. Unset
    // (no window), the keys do nothing.
    static inline std::function<bool(bool)> SetFullscreen;
    static inline std::function<bool()> IsFullscreen;

    void Start() override;
    void OnDestroy() override;

    // What one press of Esc (or a right click) does; true when it did something.
    bool Back();
    // The wheel up or Page Up.
    bool OpenLog();
    // The wheel down or Page Down.
    bool CloseLogAtEnd();
    bool ToggleFullscreen();

private:
    bool OnKey(const engine::KeyEventData& key);
    // The reading screen is up with nothing over it.
    bool ReadingOnTop() const;
    int mKeyListener = -1;
    int mScrollListener = -1;
    int mClickListener = -1;
};
