#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "companions/UIStandIn.h"

struct JReqStoreInfo;
struct JConInfo;

// A companion screen that is not built yet, listening under the real
// screen's ids (one instance per screen, named after it with "StandIn").
// It shows what it got on a card and, where the real screen hands control
// back (an ending closed, a failed questioning retried), closing the card
// does the same, exactly once.
class UIScreenStandIn : public UIStandIn {
public:
    // How long the notes that block nothing stay up.
    static constexpr double NOTE_SECONDS = 3.0;
    static constexpr double TIP_SECONDS = 2.0;

    // The UI ids this screen receives; set before it starts.
    std::vector<uint16_t> mScreenIds;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

private:
    void Show(uint16_t id, StandInCard card);
    void DoShowAskTip(MsgBase& msg);
    void DoShowMaker(MsgBase& msg);
    void DoShowShare(MsgBase& msg);
    // Choices that open the save slots: saving `place` (when there is one to save) and loading.
    void OfferSlots(StandInCard& card, bool canSave, const JReqStoreInfo& place, const JConInfo& node);
    void DoShowSetting(MsgBase& msg);
    void DoShowSystem(MsgBase& msg);
    void DoShowFinish(MsgBase& msg);
    void DoShowGuide(MsgBase& msg);

    // The id whose card is shown (0 when none).
    uint16_t mShownId = 0;
};
