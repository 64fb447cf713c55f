#pragma once
#include <map>

#include "companions/UIStandIn.h"
#include "story/ContentRecords.h"

struct MsgUIOption;

// Stands in for the questioning panel: the question and its answers as
// buttons, no clock. A pick commits the answer as a questioning answer
// (type 10), once, and the next question waits for the controller's
// verdict. A headless reader takes the first answer, and after a wrong one
// the next answer of that question when the scene is tried again.
class UIAskStandIn : public UIStandIn {
public:
    static constexpr int COMMIT_TYPE_ASK = 10;
    static constexpr double RESULT_SECONDS = 2.0;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

private:
    void DoShowAsk(MsgUIOption& msg);
    void DoShowAskResult(int answerType);
    void DoStopAsk();
    void Pick(int index);

    JConInfo mConInfo;
    bool mCanClick = false;
    int mPicked = -1;
    // Question node → the answer a headless reader tries next.
    std::map<int, int> mNextTry;
};
