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
    // How long the menu shows before an auto-read run starts reading.
    double mStartDelay = 1.0;
    // Reads on from the account's place the first time the menu shows.
    bool mContinueReading = false;
    // The story line to read: 0 the main story, another one the side story the menu offers.
    int mLine = 0;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    bool OpenFadeTranlate() const override { return false; }
    // Set when an auto-read run ended the story, so the next one starts it over.
    static constexpr const char* SP_AUTOPLAY_ENDED = "sp_autoplay_ended";

private:
    void LogIn();
    bool mLoggedInOnce = false;
    // "继续阅读" continues where the last run left off; a run that reached an
    // ending (or a new reader) starts from the beginning.
    void StartReading(bool continuing = false);
    void StartReadingAfter(double seconds, bool continuing);
};
