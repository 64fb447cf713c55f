#pragma once
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "engine/tween/Tween.h"
#include "framework/UIBase.h"
#include "story/ReadingRecords.h"

namespace engine {
class Button;
class Label;
class Node;
class Scrollbar;
}
class ItemClueHelper;
class LogicDebris;
class UIClueAnaCountDown;
class UIClueAnaResultHelper;
class UIStateHelper;
class UITitleBase;

// The clue panel: the chapter's fragments in a horizontal row, the counts
// of fragments and ticks, and at a reasoning node the hint and analysis
// buttons with the countdown and the result over the row.
class UIDebris : public UIBase {
public:
    static constexpr const char* PREFAB = "Prefabs/UIDebris";
    static constexpr float SCROLL_STEP = 0.4f;
    static constexpr double SCROLL_SECONDS = 0.2;

    UIStateHelper* mStateHelper = nullptr;
    engine::Node* mPanelContent = nullptr;
    UITitleBase* mTitlePanel = nullptr;
    engine::Node* mScrollContent = nullptr;
    engine::Scrollbar* mScrollBar = nullptr;
    engine::Label* mTVClueCount = nullptr;
    engine::Label* mTVChooseCount = nullptr;
    engine::Button* mBtnLeft = nullptr;
    engine::Button* mBtnRight = nullptr;
    engine::Button* mBtnTip = nullptr;
    engine::Button* mBtnStartAna = nullptr;
    UIClueAnaCountDown* mCountDownHelper = nullptr;
    UIClueAnaResultHelper* mAnaResultHelper = nullptr;
    // Builds one fragment item under the row (the item template).
    std::function<ItemClueHelper*(engine::Node* parent)> mItemClueHelper;
    std::map<int, int> mDictIDIndex;
    LogicDebris* mLogic = nullptr;

    void Start() override;

    void DOShowDebris(bool needAny);
    void ShowTipBtn(bool show);
    void ShowAnalysisBtn(bool needAny);
    // The fragments, or none after a failed request.
    void ShowClueList(const std::optional<std::vector<JClueInfo>>& clues);
    // Ticks a fragment with the hint's look; an id without an item is skipped.
    void ChooseItem(int clueid);
    void UnChooseAll();
    void ShowSelectedNum(int num);
    void ShowAnaResult(const JClueAnalysis& analysis);
    bool StartCountDown(std::function<void()> finish);
    bool IsResultPending() const;
    // Closes the result as its close button would, once it is shown.
    void CloseResultWhenShown();
    void OpenNote();
    void Hide() override;

    void OnLeftClick();
    void OnRightClick();
    const std::vector<ItemClueHelper*>& Items() const { return mItems; }

    static void RegisterDefaultPrefab();
    static ItemClueHelper* CreateItem(engine::Node* parent);

private:
    void ClearItems();
    void ScrollTo(float target);

    std::vector<ItemClueHelper*> mItems;
    engine::Tween mScrollTween;
    bool mWired = false;
};
