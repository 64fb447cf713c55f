#pragma once
#include <string>

#include "framework/UIBase.h"

// Plays the reader's part in a headless run: logs in with the account file
// when the account panel opens and, in auto-read mode, starts reading once
// the novel is shown.
class HeadlessReader : public UIBase {
public:
    std::string mAccountFile;
    bool mAutoplay = false;
    // The story line to read: 0 the main story, another one the side story the menu offers.
    int mLine = 0;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    bool OpenFadeTranlate() const override { return false; }

private:
    void LogIn();
    void StartReading();
};
