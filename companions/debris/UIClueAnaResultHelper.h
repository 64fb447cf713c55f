#pragma once
#include <functional>
#include <string>

#include "framework/MonoBase.h"
#include "story/ReadingRecords.h"

namespace engine {
class Button;
class Label;
}

// The result of an analysis over the clue panel: "推理成功" with a button
// into the reasoning notes after the success banner, or "再试一次" at once.
// Its node is inactive while it is not shown.
class UIClueAnaResultHelper : public UIShowBase {
public:
    static constexpr const char* TOP_TITLE_SUC = "推理成功";
    static constexpr const char* TOP_TITLE_FAIL = "再试一次";

    engine::Label* mTVTopTitle = nullptr;
    engine::Label* mTVTitle = nullptr;
    engine::Label* mTVText = nullptr;
    engine::Button* mBtnClose = nullptr;
    engine::Button* mBtnRecord = nullptr;

    void Start() override;
    // Shows a deduction; `close` gets whether it was a success.
    void ShowResult(const JClueAnalysis& analysis, std::function<void(bool)> close, std::function<void()> record);
    void OnCloseClick();
    void OnRecordClick();
    // Hides without calling the close action.
    void Hide();
    bool IsShown() const;
    // Whether a result is out (shown, or waiting behind the success banner).
    bool IsPending() const { return mPending; }
    bool IsSuccess() const { return mIsSuc; }

private:
    void SetTexts(const JClueAnalysis& analysis, const char* topTitle);
    void Open();

    std::function<void(bool)> mCloseAction;
    std::function<void()> mRecordAction;
    bool mIsSuc = false;
    bool mPending = false;
    // Bumped by every result, so a late banner of an older one shows nothing.
    int mSerial = 0;
    bool mWired = false;
};
