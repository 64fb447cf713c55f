#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Result.h"
#include "server/RuleRecords.h"
#include "story/JGameDataMaps.h"

namespace server {

// The story as the server knows it: the rules file, the game-data file and
// every chapter's nodes, loaded and checked once at start and read-only after.
class StoryBook {
public:
    // `dir` holds rules.json; the game-data and chapter files are found from it.
    static engine::Result<std::shared_ptr<const StoryBook>> Load(const std::string& dir, const std::string& payloadKey);

    const RulesFile& Rules() const { return mRules; }
    const JGameDataMaps& GameData() const { return mGameData; }

    const JChapterinfo* Chapter(int chapterid) const;
    const JRoleInfo* Role(int roleid) const;
    const JConInfo* Reply(int conid) const;
    const JLineInfo* LineInfo(int lineid) const;
    const RuleLine* Line(int lineid) const;
    const RuleChapter* ChapterRule(int chapterid) const;
    const RuleBranchPoint* BranchPoint(int chapterid, int conid) const;
    const RuleChoice* Choice(int chapterid, int conid) const;
    const RuleAttrCheck* AttrCheck(int chapterid, int conid) const;
    const RuleNameChange* NameChange(int chapterid, int conid) const;
    const RuleReasoning* Reasoning(int chapterid, int conid) const;
    const RuleAskHint* AskHint(int chapterid, int conid) const;
    const RuleClue* Clue(int clueid) const;
    const RuleDeduction* Deduction(int anaid) const;
    const RuleAttribute* Attribute(int skuid) const;
    const RuleDiaryEntry* Diary(int chapterid) const;
    // The nodes of a chapter, or nullptr when its file is missing.
    const std::vector<JConInfo>* Nodes(int chapterid) const;
    const JConInfo* Node(int chapterid, int conid) const;
    // Whether the node is one of the chapter's own nodes or a reply node.
    bool HasNode(int chapterid, int conid) const;

private:
    engine::Status Index();
    engine::Status Check() const;

    RulesFile mRules;
    JGameDataMaps mGameData;
    std::unordered_map<int, size_t> mChapters, mRoles, mReplies, mLineInfos, mLines, mChapterRules, mClues, mDeductions,
        mAttributes, mDiary;
    std::unordered_map<int64_t, size_t> mBranchPoints, mChoices, mAttrChecks, mNameChanges, mReasonings, mAskHints;
    std::unordered_map<int, std::vector<JConInfo>> mNodes;
};

} // namespace server
