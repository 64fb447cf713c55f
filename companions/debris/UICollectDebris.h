#pragma once
#include <memory>

#include "framework/StoryMsgRecords.h"
#include "framework/UIBase.h"

namespace engine {
class Button;
class Label;
}

// The collect panel: offers the fragment a line has just shown; collecting
// stores it on the server and lets the reading go on. A failed collect
// leaves the panel for another try.
class UICollectDebris : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UICollectDebris";
    static constexpr float CLICK_INTERVAL = 2.0f;
    static constexpr double AUTO_COLLECT_SECONDS = 0.5;

    engine::Button* mBtnCollect = nullptr;
    engine::Label* mTVTip = nullptr;
    std::shared_ptr<MsgCollectDebris> mMsg;
    // A run without a reader collects by itself.
    bool mAutoCollect = false;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void OnCollectClick();
    // Requests sent so far (each accepted click sends one).
    int SentCount() const { return mSent; }

    static void RegisterDefaultPrefab();

private:
    void DOShow(MsgCollectDebris& msg);

    bool mInFlight = false;
    int mSent = 0;
    // Bumped by every message, so an answer for an older fragment only logs.
    int mSerial = 0;
    bool mWired = false;
};
