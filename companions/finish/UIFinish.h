#pragma once
#include <functional>
#include <memory>

#include "engine/tween/Tween.h"
#include "framework/UIBridgeBase.h"

namespace engine {
class Button;
class Image;
class Label;
}
struct MsgUIFinish;
struct MsgHttpBack;

// The screen that takes over when the story stops. An ending (the end of
// what is published, a branch ending, the whole story's end, a side ending
// that goes on) offers the main menu, the credits and the community group,
// and "继续" for a side ending that goes on; a failure (a death, a failed
// adventure) offers reviving on the spot, loading a slot or re-reading the
// chapter. A revive or re-read the server gates behind a rewarded
// advertisement is sent again once the reward is confirmed.
class UIFinish : public UIBridgeBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIFinish";
    static constexpr double FADE_DELAY = 0.5;
    static constexpr double FADE_SECONDS = 2.0;
    static constexpr double LINE_SHRINK_SECONDS = 1.0;
    // A run without a reader presses "继续" or "原地复活" this long after the
    // screen came up.
    static constexpr double AUTO_SECONDS = 3.0;

    engine::Image* mIVBack = nullptr;
    engine::Image* mIVTitle = nullptr;
    engine::Image* mIVLine = nullptr;
    engine::Label* mTVDesc = nullptr;
    engine::Button* mBtnRevive = nullptr;
    // The revive button's text: "原地复活", or "继续" for a side ending.
    engine::Label* mBtnRevived = nullptr;
    engine::Button* mBtnReadStore = nullptr;
    engine::Button* mBtnRetry = nullptr;
    engine::Button* mBtnJumpMenu = nullptr;
    engine::Button* mBtnMaker = nullptr;
    engine::Button* mBtnGroup = nullptr;

    // The ending shown; none while the screen is closed.
    std::shared_ptr<MsgUIFinish> mMsg;
    // Set by the scene for runs without a reader (headless, auto-read).
    bool mAutoAct = false;
    // Whether such a run also revives at a failure (not when another part decides).
    bool mAutoRevive = true;

    // Which request waits for a reward, so the confirmed reward repeats it.
    enum class ePendingReward { NONE, REVIVE, REREAD };
    ePendingReward PendingReward() const { return mPendingReward; }

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void Hide() override;
    void ShowADStatus(const PADInfo& info) override;

    void OnReviveClick();
    void OnRereadClick();
    void OnReadStoreClick();
    void OnJumpMenuClick();
    void OnMakerClick();
    void OnGroupClick();

    // Registers the template unless one is registered.
    static void RegisterDefaultPrefab();

private:
    void DoShow(const MsgUIFinish& msg);
    void DoClose();
    void ShowEndingFace(const MsgUIFinish& msg);
    void ShowFailureFace(const MsgUIFinish& msg);
    void StartFadeIn();
    void SendRevive();
    void SendReread();
    void OnReadAnswer(const MsgHttpBack& back, ePendingReward kind);
    void ConfirmReward();
    void AutoAct();

    // A side ending's way on: taken by "继续" and run once.
    std::function<void()> mActionHide;
    ePendingReward mPendingReward = ePendingReward::NONE;
    engine::Tween mTitleFade, mLineGrow, mTextFade;
    // Bumped by every ending shown, so a late step of an older one does nothing.
    int mShowSerial = 0;
    bool mWired = false;
};
