#pragma once
#include <limits>
#include <string>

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
    // The age notice's text, a content file beside the story's pictures.
    static constexpr const char* AGE_NOTICE_FILE = "age_notice.txt";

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
    // The age notice in a dialog; the button shows only once its text has loaded.
    void OnAgeClick();
    const std::string& AgeNotice() const { return mAgeNotice; }
    void StartRead(int replay);
    void ShareDlc();

    static int DlcId();
    // "番外剧情《title》" with the side story's title from its line record;
    // "番外剧情" alone when the record names none.
    static std::string DlcTitle();

private:
    MonoBase* Sender();
    void LoadAgeNotice();
    std::string mAgeNotice;
    double mMoreClickTime = -std::numeric_limits<double>::infinity();
    bool mWired = false;
};
