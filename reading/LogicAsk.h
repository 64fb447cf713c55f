#pragma once
#include "framework/LogicBridgeBase.h"
#include "story/ContentRecords.h"

class UIAsk;
struct JTipInfo;

// The hint of a questioning scene: asks the server which wrong answers to
// take away and takes their stones out of play. When the server wants a
// rewarded advertisement first, it plays one (holding the clock while it
// plays), confirms the reward and asks again.
class LogicAsk : public LogicBridgeBase {
public:
    UIAsk* mUI = nullptr;
    JConInfo mConInfo;

    // Asks for the hint of the question `con`.
    void ShowTip(const JConInfo& con);
    void ShowADStatus(const PADInfo& info) override;

private:
    void DOShowTip(const JTipInfo& tip, const std::string& message);
    void SureAskReward();
};
