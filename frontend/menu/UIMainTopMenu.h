#pragma once
#include <limits>

#include "framework/LogicBridgeBase.h"

namespace engine {
class Button;
}

// The strip above the main menu: the side story (unlocked once by sharing),
// the age notice and the store-channel extras. Its requests go out through
// the menu panel, so their loading indicator covers the menu.
class UIMainTopMenu : public LogicBridgeBase {
public:
    static constexpr int CODE_DLC_LOCKED = 30200;
    static constexpr double CLICK_INTERVAL = 1.0;

    engine::Button* mBtnDlc = nullptr;
    engine::Button* mBtnAge = nullptr;
    engine::Button* mIVMore = nullptr;
    engine::Button* mIVNotice = nullptr;
    MonoBase* mMenuMonoBase = nullptr;

    void Start() override;
    void ShareSuc(const PShareInfo& info) override;

    void UpdateUI(MonoBase* menu);
    void OnDlcClick();
    void OnMoreClick();
    void StartRead(int replay);
    void ShareDlc();

    static int DlcId();

private:
    MonoBase* Sender();
    double mMoreClickTime = -std::numeric_limits<double>::infinity();
    bool mWired = false;
};
