#pragma once
#include <cstdint>
#include <map>

#include "framework/MonoBase.h"

class UIScreenStandIn;

// Stands in for the logic components of the companion screens that the
// reading controller opens by logic message (attributes 6031, map 6032,
// diary 6033, clues 6045): it hands each entry to the screen's stand-in
// panel, as the real logic component drives its panel.
class LogicEntryStandIn : public LogicBase {
public:
    // Entry id → the panel that shows it; set before it starts.
    std::map<uint16_t, UIScreenStandIn*> mPanels;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
};
