#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/storyc/Diagnostics.h"
#include "tools/storyc/StoryModel.h"

namespace storyc {

// Reads story scripts (docs/story-format.md) into a StoryScript. Several
// files add to one story, in the order given; a fault is reported with its
// file and line and the rest of the file is still read, so one run shows
// every mistake.
class ScriptParser {
public:
    explicit ScriptParser(Diagnostics& diagnostics);

    void ParseText(std::string_view text, const std::string& fileName);
    // A script file, or every "*.story" file of a folder in name order.
    bool ParsePath(const std::string& path);

    StoryScript& Story() { return mStory; }

private:
    struct Token {
        std::string key; // empty for a positional word
        std::string value;
    };
    using Tokens = std::vector<Token>;

    void ParseLine(std::string_view line);
    void ParseChapterHeader(std::string_view rest, bool root);
    void ParseDirective(std::string_view line);
    // Settings a directive does not take, and words that are none of its flags.
    void CheckSettings(const std::string& name, const Tokens& tokens);
    void CheckFlags(const Tokens& tokens, size_t from, const std::vector<std::string_view>& flags, const std::string& of);
    void ParseStoryDirective(const std::string& name, const Tokens& tokens);
    bool ParseSceneDirective(const std::string& name, const Tokens& tokens, std::string_view rest);
    bool ParseNodeDirective(const std::string& name, const Tokens& tokens, std::string_view rest);
    bool ParseExitDirective(const std::string& name, const Tokens& tokens);
    void ParseChoice(const Tokens& tokens);
    void ParseOption(std::string_view rest);
    bool ParseResultLine(std::string_view line);
    void ParseTextLine(std::string_view line);

    ScriptNode MakeSpoken(std::string_view text, int type, bool needSpeaker);
    bool SplitSpeaker(std::string_view text, std::string& speaker, std::string& emoji, std::string& said) const;
    ScriptNode& AddNode(ScriptNode node);
    ScriptChapter* CurrentChapter();
    ScriptResult* CurrentResult();

    Tokens Tokenize(std::string_view text);
    std::string TakeLabel(std::string_view& text);
    std::vector<ScriptConditionTerm> ParseCondition(const std::string& text);
    bool ParseEffect(const std::string& text, ScriptEffect& effect);
    bool ParseInt(const std::string& text, int& value, const char* what);
    const std::string* Find(const Tokens& tokens, std::string_view key) const;
    std::string Positional(const Tokens& tokens, size_t index) const;
    std::string JoinPositional(const Tokens& tokens, size_t from) const;
    void ErrorHere(std::string message);
    bool CheckAssetPath(const std::string& path);

    Diagnostics& mDiagnostics;
    StoryScript mStory;
    ScriptLocation mAt;
    std::string mCurrentRoot;
    // Scene settings written before a node, handed to the next node.
    ScriptNode mPending;
    bool mHasPending = false;
    std::vector<ScriptStageRole> mStage;
    bool mStageChanged = false;
    bool mInChoice = false;
    ScriptNode* mChoiceNode = nullptr;
    int mChoiceChapter = -1;
};

} // namespace storyc
