#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "framework/UINotchBase.h"
#include "reading/IReadView.h"
#include "reading/ReadEnums.h"
#include "story/ContentRecords.h"

namespace engine {
class Button;
class Image;
class Label;
class Node;
class RawImage;
class Sprite;
class Texture;
}
class LogicRead;
class TypewriterText;

// The reading screen: a full-screen background, a text panel with a speaker
// box or a narration backdrop, a pulsing next-arrow and the fast and auto
// buttons. It shows each node the reading controller hands it (14), types
// its text and decides when the controller may go on: on the reader's tap,
// by itself after a delay in automatic reading, at once in fast reading, or
// only after a choice.
//
// FIXME: weather overlays, node transitions and add-on effects (29, 30),
// white/black screens, close-ups (31), the top menu, guides (50), the
// multi-choice effect (12003) and the narration animator are not built yet.
class UIRead : public UINotchBase, public IReadView {
public:
    static constexpr const char* PREFAB = "Prefabs/UIRead";
    // Taps closer together than this (real time) are one tap, so a double
    // tap does not skip a line the reader has not seen.
    static constexpr double CLICK_GUARD_SECONDS = 0.2;
    // Typing takes this long in fast reading, whatever the length.
    static constexpr float FAST_TEXT_SECONDS = 0.2f;
    // Automatic reading waits this long per started ten characters.
    static constexpr double AUTO_SECONDS_PER_TEN_CHARS = 0.7;

    TypewriterText* mTVCont = nullptr;
    engine::Node* mPanelCont = nullptr;
    engine::Label* mTVRoleName = nullptr;
    engine::Image* mIVRoleBack = nullptr;
    engine::Image* mIVAsideBack = nullptr;
    engine::RawImage* mIVBack = nullptr;
    engine::Image* mIVNext = nullptr;
    engine::Button* mBtnNext = nullptr;
    engine::Button* mBtnFast = nullptr;
    engine::Button* mBtnAuto = nullptr;
    engine::Node* mPanelSplash = nullptr;
    engine::Label* mTVSplashTitle = nullptr;
    std::shared_ptr<engine::Sprite> mSpriteLeadRole;
    std::shared_ptr<engine::Sprite> mSpriteConstar;
    LogicRead* mLogic = nullptr;
    // FIXME: taken from the novel's lead character once the novel record is
    // reachable from here; until then no speaker counts as the lead.
    int mLeadRoleId = 0;

    engine::Color mColorLeadRole { 0.8666667f, 0.8666667f, 0.8666667f, 1 };
    engine::Color mColorConstarRole { 0.03137255f, 0.03137255f, 0.03137255f, 1 };
    engine::Color mColorRoleText { 0.7960784f, 0.5803922f, 0.4039216f, 1 };

    std::string mCurrConText;
    // Other screens (stage, questioning) read the state, and it outlives the panel.
    static inline eReadingState mReadState = eReadingState::Normal;
    eNextState mNextState = eNextState::STATE_ARROW;
    std::string mPreBGPath;
    // Real time of the last accepted tap.
    double mClickTime = -1000;

    void Start() override;
    void OnDestroy() override;
    void AnalysisMsg(MsgBase& msg) override;

    // ---- IReadView ----
    eReadingState ReadState() const override { return mReadState; }
    void ChangeReadState(eReadingState state) override;
    void ChangeNextState(eNextState state) override;
    void ShowBtnFast(bool show) override;
    void SetNextClickActive(bool active) override;
    bool ISRunningText() const override;
    void CompleteText() override;
    void AutoNextCont() override;
    void ShowChapterSplash(const JChapterinfo& chapter, float seconds, std::function<void()> done) override;
    std::string PreBGPath() const override { return mPreBGPath; }
    bool IsDisplayed() const override { return ISDisplay(); }

    // ---- reader input ----
    void OnNextClick();
    void OnFastClick();
    void OnAutoClick();

    void DoReadingContent(const JConInfo& con, std::function<void()> playRes);
    void ChangeBGTexture(std::shared_ptr<engine::Texture> texture, const std::string& name);
    void HideChapterSplash();
    // Whether the arrow's pulse is running.
    bool NextPulsing() const { return mPulsing; }

    // Registers the panel's template unless registered.
    static void RegisterDefaultPrefab();

private:
    void DoShowRead(bool show);
    void DoHideRead();
    void ShowDialog(const JConInfo& con, std::function<void()> playRes);
    void ShowDialogTip(const JConInfo& con);
    void TypeText(const JConInfo& con);
    void ShowBackScene(const JConInfo& con);
    void OnTextPlayComplete(const JConInfo& con);
    void StartShowOption(const JConInfo& con);
    void DoBtnDialogClick();
    void SendNext();
    void CancelAutoNext();
    void StartNextPulse();
    void StopNextPulse();

    engine::CoroutineId mAutoNext = 0;
    engine::CoroutineId mSplashStep = 0;
    // Handle of our key listener; -1 while none is added.
    int mKeyListener = -1;
    bool mPulsing = false;
    bool mWired = false;
};
