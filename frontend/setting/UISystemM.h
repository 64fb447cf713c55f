#pragma once
#include <string>

#include "framework/StoryMsgRecords.h"
#include "framework/UIBridgeBase.h"

namespace engine {
class Button;
}
class UITitleBase;

// The system menu while reading: save, load, volume (the settings panel's
// short form), credits, the community group, back to the main menu, and the
// platform's account manager on the title bar's right button.
class UISystemM : public UIBridgeBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UISystemM";
    static constexpr float HOME_GUARD_SECONDS = 1.0f;

    engine::Button* mBtnSaveStore = nullptr;
    engine::Button* mBtnReadStore = nullptr;
    engine::Button* mBtnMaker = nullptr;
    engine::Button* mBtnQQGroup = nullptr;
    engine::Button* mBtnVolumn = nullptr;
    engine::Button* mBtnHome = nullptr;
    UITitleBase* mTitlePanel = nullptr;

    JReqStoreInfo mStoreInfo;
    JConInfo mContInfo;

    // This build's application identifier; the partner platform's build
    // (AppSettings::partnerBuildId) shows its own account icon. Empty on the desktop.
    static inline std::string ApplicationId;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    void OnMakerClick();
    void OnReadStoreClick();
    void OnSaveStoreClick();
    void OnVolumnClick();
    void OnQQGroupClick();
    void OnHomeClick();

    static void RegisterDefaultPrefab();

private:
    void DoShow(const MsgSystemM& msg);
    bool mWired = false;
    // Bumped at every opening (see UISetting::BackToMenu).
    int mShowSerial = 0;
};
