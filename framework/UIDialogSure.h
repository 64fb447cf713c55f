#pragma once
#include <limits>
#include <memory>

#include "framework/UIBase.h"

namespace engine {
class Button;
class Label;
}
struct MsgUIDialog;

// The confirmation dialog: a text and up to two buttons over a dimmed
// screen. A new dialog message replaces the shown dialog without running any
// of its actions. The confirm button takes one tap per second, so a double
// tap cannot confirm twice.
class UIDialogSure : public UIBase {
public:
    static constexpr double SURE_INTERVAL = 1.0;

    engine::Label* TVTip = nullptr;
    engine::Button* BtnSure = nullptr;
    engine::Button* BtnCancle = nullptr;
    engine::Button* mBtnMask = nullptr;
    std::shared_ptr<MsgUIDialog> Msg;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void DoShowDialog(std::shared_ptr<MsgUIDialog> msg);

    void OnSureClick();
    void OnCancleClick();
    void OnMaskClick();

    // Registers the "Prefabs/UIDialogSure" template unless one is registered.
    static void RegisterDefaultPrefab();

private:
    // Runs one of the shown dialog's actions and closes it, unless the action
    // itself put up another dialog.
    void RunAndClose(void (*pick)(MsgUIDialog&, std::function<void()>*&));
    // Unscaled seconds of the last accepted confirmation; the first is always accepted.
    double mSureTime = -std::numeric_limits<double>::infinity();
    // After an action the dialog is on its way out; its buttons are done.
    bool mClosing = false;
    bool mWired = false;
};
