#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "companions/UIStandIn.h"

struct MsgLogicDialy;
struct JReqStoreInfo;
struct JConInfo;

// A companion screen that is not built yet, listening under the real
// screen's ids (one instance per screen, named after it with "StandIn").
// It shows what it got on a card and, where the real screen hands control
// back (a clue collected, an ending closed, the diary's continue), closing
// the card does the same, exactly once.
class UIScreenStandIn : public UIStandIn {
public:
    // How long the notes that block nothing stay up.
    static constexpr double NOTE_SECONDS = 3.0;
    static constexpr double TIP_SECONDS = 2.0;

    // The UI ids this screen receives; set before it starts.
    std::vector<uint16_t> mScreenIds;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    // The screen entries that the logic stand-in hands on (6031, 6032,
    // 6033, 6045), as the real screens' logic components would.
    void ShowEntry(MsgBase& msg);

private:
    void Show(uint16_t id, StandInCard card);
    void ShowOrHide(MsgBase& msg, const char* title);
    void DoShowAskTip(MsgBase& msg);
    void DoShowAttrChange(MsgBase& msg);
    void DoShowCollectDebris(MsgBase& msg);
    void DoShowMaker(MsgBase& msg);
    void DoShowShare(MsgBase& msg);
    // Choices that open the save slots: saving `place` (when there is one to save) and loading.
    void OfferSlots(StandInCard& card, bool canSave, const JReqStoreInfo& place, const JConInfo& node);
    void DoShowSetting(MsgBase& msg);
    void DoShowSystem(MsgBase& msg);
    void DoShowFinish(MsgBase& msg);
    void DoShowDialy(MsgBase& msg);
    void DoShowGuide(MsgBase& msg);
    void DoShowAttrEntry(MsgBase& msg);
    void DoShowMapEntry(MsgBase& msg);
    void DoShowDialyEntry(MsgBase& msg);
    void DoShowDebrisEntry(MsgBase& msg);
    void SendNextContent();

    // The id whose card is shown (0 when none).
    uint16_t mShownId = 0;
    std::shared_ptr<MsgLogicDialy> mDialyEntry;
};
