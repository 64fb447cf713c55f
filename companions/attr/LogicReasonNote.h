#pragma once
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "framework/MonoBase.h"
#include "net/AnswerRecords.h"

class UIReasonNote;
struct MsgNetHttp;

// Loads the reasoning notes page by page for as long as the server says
// there is a next page, and hands the whole list to the panel.
class LogicReasonNote : public LogicBase {
public:
    static constexpr int PAGE_SIZE = 99;
    // No reader has this many deductions: a server that keeps saying "next"
    // is stopped here.
    static constexpr int MAX_PAGES = 50;

    UIReasonNote* mUI = nullptr;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    // Starts loading from the first page (an earlier load is dropped).
    void RequestNotes();
    // Drops whatever is still on its way.
    void Cancel();
    bool IsLoading() const { return mRequest != nullptr; }

private:
    void RequestPage(int page);
    void DOShowNoteList(MsgBase& msg);

    std::shared_ptr<MsgNetHttp> mRequest;
    int mPage = 0;
    std::vector<JReasonNoteInfo> mNotes;
    std::set<int> mSeen;
};
