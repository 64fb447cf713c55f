#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "story/ChapterRecords.h"
#include "story/ContentRecords.h"
#include "story/ReadingRecords.h"

struct JGameDataMaps;

// What a log rebuild reads from the game data: the chapter and branch
// catalogues and the reply nodes the read data names. Copied on the main
// thread before the worker starts, so the worker never shares the
// configuration's maps with the reading screen.
struct DialyLogSources {
    std::unordered_map<int, JChapterinfo> chapters; // by chapter id
    std::unordered_map<int, JChapterinfo> branches; // by branch id, the first record of each
    std::unordered_map<int, JConInfo> replies;      // by node id

    static DialyLogSources Snapshot(const JGameDataMaps& maps, const JUserReadData& readData);

    const JChapterinfo* Chapter(int id) const;
    const JChapterinfo* Branch(int id) const;
    const JConInfo* Reply(int id) const;
};

// One rebuild of the diary's log: everything it reads is its own copy and
// everything it writes is its own result, so it runs on a worker while the
// panel opens, hides and opens again. The main thread takes the result only
// when the opening it was started for is still the current one.
//
// The log follows the story backwards from the reader's place: the chapter
// and the branch chapters that led to it, with every option and branch point
// met on the way expanded into the replies and branches the reader saw
// (from the server's read data).
class DialyLogBuilder {
public:
    // The text of a chapter's content file, or none when it cannot be had.
    using ContentLoader = std::function<std::optional<std::string>(const JChapterinfo& chapter)>;
    // The main-line chapter a branch path reached (none when it reached
    // none) and the branch id it reached it from.
    using ReportMainChapter = std::function<void(const JChapterinfo* chapter, int branchid)>;

    // Branch chains and nested branches deeper than this are data faults.
    static constexpr int MAX_DEPTH = 64;

    DialyLogBuilder(JUserReadData readData, DialyLogSources sources, ContentLoader loader);

    // Where the reader is: the chapter, the node (-1 when none) and the
    // node's option parent (> 0 for a reply of an option).
    JChapterinfo mCurrChapterInfo;
    int mConID = -1;
    int mPConID = -1;

    // Results: the log in reading order, and the earliest chapter whose
    // content heads it (earlier chapters are added in front from here).
    std::vector<JConInfo> mConList;
    std::optional<JChapterinfo> mCurrLogChapter;
    // Nodes put in front by LoadPreChapter.
    int mAdded = 0;

    // Set from another thread to make a waiting rebuild give up.
    std::atomic<bool> mCancel { false };

    // Set before the worker starts.
    void SetLoader(ContentLoader loader) { mLoader = std::move(loader); }

    // Rebuilds the whole log.
    void InitLogListThread();
    // Puts the chapter before the log chapter in front of the log; the log
    // chapter must be set. Returns false when there is none.
    bool LoadPreChapter();

    // The nodes of a chapter's content file; empty (and logged) when it cannot be loaded or read.
    std::vector<JConInfo> GetConList(const JChapterinfo& chapter);
    // The expansion of a list: each node examined is followed by the replies
    // and branches it led to. With `unHandleLast` the last node of a list of
    // more than two is left alone; `preBranchID` > 0 cuts the list at the
    // choice that led into that branch.
    std::vector<JConInfo> HandleConOptAndBranch(std::vector<JConInfo> list, bool unHandleLast, int preBranchID, int depth = 0);
    // The expansion of one node.
    std::vector<JConInfo> HandleConOptAndBranch(const JConInfo& con, bool isPreBranch, int depth = 0);
    // The nodes of a branch from its first chapter to its last (or to
    // `endChapterID` and `endConID`), then back through the branch chapters
    // before it; `actionGetMainChapter` learns where the walk met the main line.
    std::vector<JConInfo> LoadBranchAllCon(int branchid, int endChapterID, int endConID,
        const ReportMainChapter& actionGetMainChapter = {}, int depth = 0);

    // Drops every node after the first node with this id; the list stays whole without one.
    static void CutAfter(std::vector<JConInfo>& list, int conid);

private:
    const JUserReadDataOption* OptionByCon(int conid) const;
    const JUserReadDataOption* OptionByBranch(int branchid) const;
    const JUserReadDataOption* BranchByCon(int conid) const;
    const JUserReadDataOption* BranchByBranch(int branchid) const;
    std::vector<JConInfo> Replies(const JUserReadDataOption& record) const;

    JUserReadData mReadData;
    DialyLogSources mSources;
    ContentLoader mLoader;
    // Parsed content files of this rebuild: a chapter met twice is read once.
    std::unordered_map<int, std::vector<JConInfo>> mContents;
    // Branches being expanded now, so a branch that leads into itself ends.
    std::unordered_set<int> mOpenBranches;
};
