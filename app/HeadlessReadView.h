#pragma once
#include <string>
#include <vector>

#include "framework/UIBase.h"
#include "reading/IReadView.h"
#include "story/ContentRecords.h"

class LogicRead;
struct MsgUIFinish;

// The reading screen of a headless run: prints every line as it is shown
// and, in auto-read mode, reads on by itself, taking the first option of
// every choice (or the one its policy picks, see AutoplayPolicy). The questioning panel answers its rounds itself, and the
// companion screens answer the rest (the proposed name, the collected clue).
class HeadlessReadView : public UIBase, public IReadView {
public:
    LogicRead* mLogic = nullptr;
    bool mAutoplay = false;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    bool OpenFadeTranlate() const override { return false; }

    eReadingState ReadState() const override { return mAutoplay ? eReadingState::Auto : eReadingState::Normal; }
    void ChangeReadState(eReadingState state) override { }
    void ChangeNextState(eNextState state) override { }
    void ShowBtnFast(bool show) override { }
    void SetNextClickActive(bool active) override { }
    bool ISRunningText() const override { return false; }
    void CompleteText() override { }
    void AutoNextCont() override;
    void ShowChapterSplash(const JChapterinfo& chapter, float seconds, std::function<void()> done) override;
    std::string PreBGPath() const override { return mBackground; }
    bool IsDisplayed() const override { return mShown; }

    // Seconds a line stays before auto-read goes on.
    static constexpr double kLineSeconds = 0.3;
    // How long an auto-read run waits at a failure for its revive to read on.
    static constexpr double kReviveWaitSeconds = 30.0;

private:
    void ShowContent(MsgBase& msg);
    void ShowFinish(const MsgUIFinish& finish);
    void Next();
    // The options to commit, as the run's policy decides.
    std::vector<size_t> PickOptions(const JConInfo& con);
    std::string mBackground;
    int mCommittedOption = 0;
    int mCommittedConid = 0;
    std::vector<int> mLastCommit;
    bool mOtherShown = false; // a node other than the answered choice was shown since
    bool mShown = false;
    // Lines shown so far: a failure whose revive worked has shown more.
    int mContentCount = 0;
};
