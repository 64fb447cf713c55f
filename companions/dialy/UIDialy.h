#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/tween/Tween.h"
#include "framework/UIBridgeBase.h"
#include "net/AnswerRecords.h"

namespace engine {
class Button;
class Image;
class Label;
class Node;
class Scrollbar;
class ScrollRect;
class Toggle;
class VirtualList;
}
class ItemLogHelper;
class LogicDialy;
class UITitleBase;

// The diary panel: a diary tab with the summaries of the finished sections,
// chapter by chapter, and a log tab with every line read on the current
// path. At a section's end it opens on the diary, writes the newest summary
// out, stamps it finished and offers the way on ("继续"); every second new
// section asks for a rewarded advertisement first.
class UIDialy : public UIBridgeBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIDialy";
    static constexpr const char* LAST_SECTION_ID_TEXT = "10406";
    static constexpr int LAST_SECTION_ID = 10406;
    static constexpr float LOG_ITEM_WIDTH = 1200;
    static constexpr float LOG_ITEM_SPACING = 30;

    engine::Toggle* mTGDialy = nullptr;
    engine::Toggle* mTGLog = nullptr;
    engine::Node* mPanelDialy = nullptr;
    engine::Node* mPanelLog = nullptr;
    engine::ScrollRect* mScrollView = nullptr;
    engine::VirtualList* mLogList = nullptr;
    engine::Node* mContentLog = nullptr;
    engine::Node* mPreItemLog = nullptr;
    ItemLogHelper* mItemLogHelper = nullptr;
    engine::Node* mContentDialy = nullptr;
    engine::Node* mPreItemDialyHelper = nullptr;
    engine::Scrollbar* mVerBarDialy = nullptr;
    engine::Label* mTVEmptyDialyTip = nullptr;
    engine::Label* mTVDialyChapter = nullptr;
    engine::Button* mBtnDialyLeft = nullptr;
    engine::Button* mBtnDialyRight = nullptr;
    engine::Button* mPanelContinue = nullptr;
    engine::Image* mIVNext = nullptr;
    engine::Button* mPanelVideoContinue = nullptr;
    engine::Image* mIVVideoNext = nullptr;
    UITitleBase* mTitleBase = nullptr;
    // The section whose advertisement is playing.
    std::optional<JDialyInfo> mCurrDailyInfo;
    float FadeTime = 0.3f;

    LogicDialy* mLogic = nullptr;
    // No reader at the screen (headless, auto-read): the way on is taken by
    // itself as soon as it is offered, advertisement or not.
    bool mAutoContinue = false;

    float FadeInTime() const override { return FadeTime; }
    float FadeOutTime() const override { return FadeTime; }
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void ShowADStatus(const PADInfo& info) override;
    void Hide() override;

    // Switches the tab on and runs both tab handlers, as opening does.
    void SelectTab(bool dialy);
    void OnTabDialy(bool on);
    void OnTabLog(bool on);

    // The diary tab.
    void ShowEmptyDialy(bool empty);
    void ShowDialyInfo(const JParentDialyInfo& chapter);
    void SetDialyChanger(int index, int count, int total);
    // The way on after the section `info` was written (none: the diary
    // could not be had, and reading goes on without advertisement).
    void DOShowContinue(const std::optional<JDialyInfo>& info);
    bool IsContinueShown() const;
    bool IsVideoContinueShown() const;
    void OnContinueClick();
    void OnVideoContinueClick();

    // The log tab.
    void UpdateLogView(int index = -1);
    engine::Vec2 LogItemSize(int index);
    void OnLogDragEndAtTop();
    // The log tab is up and shows its last line (the wheel down there closes the diary).
    bool LogAtEnd() const;

    // Whether continuing after section `chapterid` needs an advertisement,
    // from the sections already let through ("c_list"); a free pass is
    // recorded at once.
    static bool IsNeedShowAd(int chapterid);
    static void SaveChapterId(int chapterid);

    // Registers the "Prefabs/UIDialy" template unless one is registered.
    static void RegisterDefaultPrefab();

private:
    void ShowButton(engine::Button* button, engine::Image* arrow);
    void StopButton(engine::Button* button, engine::Image* arrow);
    void ResetContinue();
    void AnimateDialyBarToBottom(double delay, double seconds);
    // Typed by the diary at a section's end: the way on once it is written.
    void OnDialyWritten(const JDialyInfo& info);

    engine::Tween mBarTween;
    engine::Tween mButtonFade, mArrowPulse;
    int mWriteSerial = 0;
};
