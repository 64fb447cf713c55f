#pragma once
#include <functional>

#include "framework/UIBase.h"

class UIOption;
class UIRead;

// Auto-read on the real reading screen (the --autoplay demo in a window):
// keeps the screen in automatic reading, which a choice or a clue puts back
// to normal, and takes an option of every choice once the panel lets it be
// picked, as the run's policy says (AutoplayPolicy: by default the first —
// two options in order for a multiple choice), and closes the guides. An ending the story does not
// go on past ends the run; the ending screen itself
// presses "继续" and "原地复活".
class WindowAutoReader : public UIBase {
public:
    UIRead* mRead = nullptr;
    UIOption* mOption = nullptr;
    // Whether a screen over the reading one works for the reader now (the
    // clue panel reasoning by itself): reading is not switched back on under it.
    std::function<bool()> mCovered;

    // How long a choice stays on screen before it is taken.
    static constexpr double kChoiceSeconds = 1.5;
    // How long a guide stays up before it is closed (past its guard against
    // the tap that opened it), and how often closing is tried again.
    static constexpr double kGuideSeconds = 1.6;
    static constexpr double kGuideRetrySeconds = 0.5;
    // How long a run waits at a failure for its revive to read on.
    static constexpr double kReviveWaitSeconds = 30.0;

    void Start() override;
    void Update() override;
    void AnalysisMsg(MsgBase& msg) override;
    bool OpenFadeTranlate() const override { return false; }

private:
    void TakeChoice();
    double mChoiceShownAt = -1;
    bool mChoiceTaken = false;
    // Lines shown so far: a failure whose revive worked has shown more.
    int mContentCount = 0;
    double mGuideTriedAt = -1;
};
