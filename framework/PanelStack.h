#pragma once
#include <vector>

namespace engine {
class Node;
}
class UIBase;

// The panels shown on a canvas, in drawing order: what covers the reading
// screen, which one is on top, and closing the top one as the reader would.
// Toasts cover nothing: they come and go by themselves.
namespace PanelStack {

// The shown panels among the children of `canvas`, topmost first.
std::vector<UIBase*> Shown(engine::Node* canvas);
// The topmost shown panel on `canvas`; none when nothing is shown.
UIBase* Top(engine::Node* canvas);
// Whether a shown panel is drawn over `panel` (one of its siblings after it).
bool Covered(const engine::Node* panel);
// Closes `panel` with its own way out: a confirmation dialog's cancel (or a
// tap beside it where it allows one), the title bar's back button, else its
// topmost close button ("BtnClose"). False when the panel has none (a choice
// or a round that holds the reader): it stays.
bool Close(UIBase* panel);

} // namespace PanelStack
