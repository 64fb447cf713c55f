#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "story/JGameDataMaps.h"
#include "tools/storyc/Diagnostics.h"
#include "tools/storyc/StoryModel.h"

namespace storyc {

// Everything one build produces, before it is written out.
struct CompiledStory {
    JGameDataMaps data;
    // Content nodes of every chapter that has a content file, keyed by chapter id.
    std::map<int, std::vector<JConInfo>> contents;
    JNovelInfo novel;
    nlohmann::ordered_json rules;
    std::string resVersion;
    std::string datVersion;
    // Labels the writer used, resolved to ids (the linter and tests look them up).
    std::map<std::string, int> chapterIds;
    std::map<std::string, int> nodeIds;
    std::map<std::string, int> nodeChapter; // node label → chapter id
    std::map<std::string, int> optionIds; // "node.option" → opid
};

// Turns a parsed story into the game-data map, the chapters' content nodes
// and the server's rules. Unknown references are errors with the line that
// made them; ids come from StableId so that rebuilding is byte-identical.
class StoryCompiler {
public:
    StoryCompiler(const StoryScript& story, Diagnostics& diagnostics);
    CompiledStory Compile();

    static constexpr const char* kGameDataFile = "gamedata.json";
    static std::string ContentFileOf(int chapterid);

private:
    void AssignChapterIds();
    void AssignNodeIds();
    void BuildRoles();
    void BuildChapters();
    JConInfo BuildNode(const ScriptNode& node, const ScriptChapter& chapter, int conid, int index);
    JRoleInfo StageRole(const ScriptStageRole& who, const ScriptLocation& at);
    void BuildRules();
    nlohmann::ordered_json BuildChoice(const ScriptNode& node, const ScriptChapter& chapter);
    nlohmann::ordered_json BuildResult(const ScriptResult& result, const std::vector<int>& opids, const ScriptNode& node);
    nlohmann::ordered_json BuildCondition(const std::vector<ScriptConditionTerm>& when, const ScriptLocation& at);
    nlohmann::ordered_json BuildEffects(const std::vector<ScriptEffect>& effects, const ScriptLocation& at);
    nlohmann::ordered_json BuildExit(const ScriptExit& exit, const ScriptChapter& chapter);

    const ScriptRole* FindRole(const std::string& name) const;
    int ChapterId(const std::string& label, const ScriptLocation& at);
    int NodeId(const std::string& label, const ScriptLocation& at);
    int BranchIdOf(const std::string& chapterLabel) const;
    int ReserveId(const std::string& key, int base, int span, const ScriptLocation& at, const char* what);
    std::string NodeKey(const ScriptChapter& chapter, const ScriptNode& node, std::map<std::string, int>& seen) const;

    const StoryScript& mStory;
    Diagnostics& mDiagnostics;
    CompiledStory mOut;
    std::map<int, std::string> mTakenIds;
    std::map<const ScriptNode*, int> mConIds;
    std::map<std::string, const ScriptNode*> mReplyByLabel;
    std::map<const ScriptNode*, int> mReplyIds;
    std::map<std::string, const ScriptChapter*> mChapterByLabel;
    std::map<std::string, int> mBranchIds; // branch name → branchid
    std::map<int, int> mPreChapter; // chapter id → the chapter it was entered from
    std::map<int, int> mClueChapter;
};

// Reads the scripts at `path` (a file or a folder) and compiles them. The
// compiler runs even when the scripts had faults, so that its reference errors
// come in the same run as the parser's.
CompiledStory CompileScripts(const std::string& path, StoryScript& story, Diagnostics& diagnostics);

} // namespace storyc
