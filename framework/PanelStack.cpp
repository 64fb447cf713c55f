/*
 * Works out which panels are visible on a canvas from the order of its child nodes, and closes one
 * by pressing its own controls. Later siblings are drawn on top, so searches for the topmost item
 * walk the children backwards. Shown, Top and Covered share one test of what counts as a shown
 * panel, and Close runs the handlers a tap would run, so a panel's own closing logic still takes
 * place.
 */
#include "framework/PanelStack.h"

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "framework/MsgRecords.h"
#include "framework/UIBase.h"
#include "framework/UIDialogSure.h"
#include "framework/UITitleBase.h"
#include "framework/UIToast.h"

namespace {

UIBase* ShownPanelOn(const engine::Node* node)
{
    // An inactive parent hides the node too, so the whole chain is checked before the panel's own
    // display state.
    if (!node->ActiveInHierarchy())
        return nullptr;
    auto* panel = node->GetComponent<UIBase>();
    if (!panel || !panel->ISDisplay() || dynamic_cast<UIToast*>(panel))
        return nullptr;
    return panel;
}

bool Usable(engine::Button* button) { return button && button->GetNode()->ActiveInHierarchy() && button->IsInteractable(); }

// The topmost usable button of that name below `node` (children drawn later first).
engine::Button* TopButtonNamed(engine::Node* node, const std::string& name)
{
    const auto& children = node->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        engine::Node* child = it->get();
        if (!child->ActiveInHierarchy())
            continue;
        // Descendants are drawn over their parent, so a match deeper down wins over the child
        // itself.
        if (auto* found = TopButtonNamed(child, name))
            return found;
        if (child->Name() == name)
            if (auto* button = child->GetComponent<engine::Button>(); Usable(button))
                return button;
    }
    return nullptr;
}

// The topmost title bar with a usable back button below `node`.
UITitleBase* TopTitleBar(engine::Node* node)
{
    const auto& children = node->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        engine::Node* child = it->get();
        if (!child->ActiveInHierarchy())
            continue;
        if (auto* found = TopTitleBar(child))
            return found;
        // A bar whose back button is missing, hidden or not interactable is passed over, and the
        // search goes on to the siblings below it.
        if (auto* bar = child->GetComponent<UITitleBase>(); bar && Usable(bar->mBtnBack))
            return bar;
    }
    return nullptr;
}

} // namespace

namespace PanelStack {

std::vector<UIBase*> Shown(engine::Node* canvas)
{
    std::vector<UIBase*> out;
    if (!canvas)
        return out;
    const auto& children = canvas->Children();
    // With children A, B, C of which A and C are shown, the result is C, A; Top then gives C, and
    // Covered is true for A and false for C.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* panel = ShownPanelOn(it->get()))
            out.push_back(panel);
    return out;
}

UIBase* Top(engine::Node* canvas)
{
    auto shown = Shown(canvas);
    return shown.empty() ? nullptr : shown.front();
}

bool Covered(const engine::Node* panel)
{
    const engine::Node* parent = panel ? panel->Parent() : nullptr;
    // A null panel or one without a parent has no siblings and so counts as not covered.
    if (!parent)
        return false;
    bool after = false;
    for (const auto& child : parent->Children()) {
        if (child.get() == panel) {
            after = true;
            continue;
        }
        if (after && ShownPanelOn(child.get()))
            return true;
    }
    return false;
}

bool Close(UIBase* panel)
{
    if (!panel)
        return false;
    // Dialogs are settled entirely in this branch. One that offers neither a usable cancel button
    // nor a mask tap stays open, and its other buttons are never pressed on the reader's behalf.
    if (auto* dialog = dynamic_cast<UIDialogSure*>(panel)) {
        if (Usable(dialog->BtnCancle)) {
            dialog->OnCancleClick();
            return true;
        }
        if (dialog->Msg && dialog->Msg->CanClickDismiss) {
            dialog->OnMaskClick();
            return true;
        }
        return false;
    }
    engine::Node* node = panel->GetNode();
    // A close button drawn over the title bar (a page opened on the panel) goes first.
    if (auto* close = TopButtonNamed(node, "BtnClose")) {
        close->Press();
        return true;
    }
    if (auto* bar = TopTitleBar(node)) {
        bar->mBtnBack->Press();
        return true;
    }
    return false;
}

} // namespace PanelStack
