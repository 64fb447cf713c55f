#pragma once
#include "framework/MonoBase.h"

// The ending screen's logic component: it holds the screen's entry id, which
// nothing sends; the panel does the screen's work itself.
class LogicFinish : public LogicBase {
public:
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
};
