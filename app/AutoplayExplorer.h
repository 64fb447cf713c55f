#pragma once
#include <memory>
#include <string>

#include "framework/UIBase.h"

class UIAsk;
class UIMaker;
struct JConInfo;

// The reader's part in an explored run (--autoplay=explore): answers each
// questioning round with the answer the path asks for, decides at a death
// whether to revive, reads the bonus chapter an ending offers (through the
// credits, tapped through), shares to
// unlock a side story, and writes down what was read (AutoplayPolicy). It
// ends the run at an ending the story does not go on past, or when nothing
// new has been read for a while (a stall: a dead end, a loop).
class AutoplayExplorer : public UIBase {
public:
    UIAsk* mAsk = nullptr;
    std::string mTracePath;
    double mStallSeconds = 300;
    int mLine = 0;

    // Seconds between the end of a path and the run's end.
    static constexpr double kQuitSeconds = 0.5;

    void Start() override;
    void Update() override;
    void AnalysisMsg(MsgBase& msg) override;
    void OnApplicationQuit() override;
    bool OpenFadeTranlate() const override { return false; }

private:
    void OnFinish(MsgBase& msg);
    void Revive(int branchid, int chapterid);
    void AskRevive(int branchid, int chapterid);
    void EndPath(const std::string& outcome, const std::string& detail);
    void WriteTrace();

    int mAskConid = 0;
    int mAskPosition = -1;
    int mChapterid = 0;
    bool mWritten = false;
    int mRetries = 0;
    bool mLineStarted = false;
    bool mReading = false;
    bool mInBonus = false;
    UIMaker* mCredits = nullptr;
    double mCreditsTapAt = -1;
    static constexpr double kCreditsTapSeconds = 0.4;
    // How long the ending screen is read before its credits are opened.
    static constexpr double kEndingSeconds = 2.5;
    static constexpr int kMaxRetries = 3;
};
