#pragma once
#include <functional>
#include <set>
#include <string>

#include "framework/MonoBase.h"
#include "story/UpdateRecords.h"

class UIEntry;

// The road from launch to the main menu: splash, first-start video, server
// directory, version check with address rotation, hand-over.
class LogicEntry : public LogicBase {
public:
    UIEntry* mUI = nullptr;
    int mRetryCount = 3;
    int mUrlNum = 0;
    // QA: skip the splash's notes and the first-start video (the preference
    // is left as it is), so a start measures work only.
    static inline bool SkipIntro = false;
    // The initialiser and other parts of the entry screen that go with it.
    std::vector<engine::Node*> mEntryNodes;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    void ShowExitPopup(const std::string& text);
    void ShowInitRetry(const std::string& text, std::function<void()> retry);
    // The base address of the next version check (the command adds "/api/v2").
    std::string NextCheckUrl();

private:
    void DoGameEntry();
    void AfterSplash();
    void DoCheckUpdate();
    void CheckVersion();
    void EnterGame();
    void HandOver();
    // Sends the download of the offered packages this client takes; false
    // when there is none (or content updates are off).
    bool StartContentUpdate(const Resinfo& offered);

    // "ptype:version" of the packages fetched in this run.
    std::set<std::string> mContentFetched;
};
