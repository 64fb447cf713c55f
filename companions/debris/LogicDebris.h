#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/LogicBridgeBase.h"
#include "framework/StoryMsgRecords.h"
#include "net/ResponseInfo.h"
#include "story/ReadingRecords.h"

class UIDebris;
struct MsgNetHttp;
struct JTipInfo;

// The logic of the clue panel: loads the chapter's fragments, keeps the
// ticked ones in the order ticked, runs an analysis after the countdown,
// asks for hints (earned through a rewarded advertisement where the server
// wants one) and, after a right deduction at a reasoning node, lets the
// story go on.
class LogicDebris : public LogicBridgeBase {
public:
    // How long a run without a reader waits for an advertisement's reward
    // before it reasons by itself, and how many combinations it tries.
    static constexpr double AUTO_AD_WAIT_SECONDS = 5.0;
    static constexpr double AUTO_STEP_SECONDS = 0.5;
    static constexpr double AUTO_RESULT_SECONDS = 1.0;
    static constexpr size_t AUTO_MAX_TRIES = 200;
    static constexpr size_t AUTO_MAX_PICK = 4;

    std::shared_ptr<MsgUIDebris> mMsgDebris;
    std::vector<int> mSelClueIDList;
    UIDebris* mUI = nullptr;
    // A run without a reader (headless, auto-read): at a reasoning node it
    // takes the hint when it is free (or paid by an advertisement), else
    // tries the fragments' combinations in turn until one is right.
    bool mAutoReason = false;
    // A run that decides its forks itself: whether it makes a wrong
    // deduction at this reasoning node before the right one, and what each
    // deduction it made came to. Unset: the right one straight away.
    std::function<bool(int conid)> mAutoWrongFirst;
    std::function<void(int conid, bool right)> mAutoVerdict;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void ShowADStatus(const PADInfo& info) override;

    void DOShowDebris(MsgUIDebris& msg);
    void DOShowDebrisList(MsgBase& msg);
    void DOShowAnalysis(MsgBase& msg);
    // The hint button.
    void DOShowTip();
    void ChooseSomeID(const std::vector<int>& ids);
    void CloseResult(bool isSuc);
    bool CanAnalysis();
    // The analysis button: checks, counts down, then asks the server.
    void StartAnalysis();
    void ChangeClueSelect(bool isOn, const JClueInfo& clue);
    // Sends the fragment list request again (the error state's retry).
    void RequestDebrisList();
    // An analysis is counting down or waiting for its answer.
    bool IsAnalysing() const { return mAnalysing; }
    const std::vector<JClueInfo>& Clues() const { return mClues; }

private:
    void SendAnalysis();
    void ShowTip(const JTipInfo& tip, const std::string& message);
    void SureTipReward();
    bool NeedAny() const { return mMsgDebris && mMsgDebris->NeedAny; }
    // ---- a run without a reader ----
    void AutoStart();
    void AutoTryNext();
    void AutoGiveUp();
    bool NextCandidate(std::vector<int>& out);

    std::shared_ptr<MsgNetHttp> mListRequest;
    std::shared_ptr<MsgNetHttp> mAnalysisRequest;
    std::vector<JClueInfo> mClues;
    bool mAnalysing = false;
    // Bumped by every opening, so late steps of an earlier one do nothing.
    int mOpenSerial = 0;
    // Auto reasoning: the combination being tried (indexes into mClues).
    bool mAutoRunning = false;
    bool mAutoWaitingAd = false;
    bool mAutoSearching = false;
    // Trying combinations for a wrong deduction, before the right one.
    bool mAutoWrong = false;
    std::vector<size_t> mAutoPick;
    size_t mAutoTries = 0;
};
