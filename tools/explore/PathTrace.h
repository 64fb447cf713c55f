#pragma once
// What one explored path read, as the client wrote it down (--explore-trace),
// and the story state at each of its forks as far as it decides what comes
// later: the values of the attributes that can kill or are tested, the
// options that conditions ask about, the questioning answers of the chapter.
// Two forks met in the same state lead on the same way, so the explorer tries
// each alternative of a fork once per state instead of once per path.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/storyc/StoryCompiler.h"
#include "tools/storyc/StoryGraph.h"
#include "tools/storyc/StoryModel.h"

namespace explore {

struct TraceFork {
    std::string key; // "choice:CONID", "ask:CONID", "reason:CONID", "death:CHAPTERID", "#N" when met again
    int count = 0;
    int took = 0;
    size_t at = 0; // nodes shown before it
    std::vector<int> opids;
};

struct TraceEnding {
    std::string kind;
    std::string title;
    int chapterid = 0;
};

struct PathTrace {
    std::string outcome; // ending, stall, error, quit; the explorer adds timeout and crash
    std::string detail;
    double seconds = 0; // on the client's clock
    std::vector<TraceFork> forks;
    std::vector<int> shown;
    std::vector<int> chapters;
    std::vector<std::vector<int>> committed;
    std::vector<int> clues;
    std::vector<std::pair<int, bool>> deductions; // reasoning node, right
    std::vector<TraceEnding> endings;
    std::vector<std::string> notes;

    static bool Parse(const std::string& text, PathTrace& out, std::string& error);
};

// What an alternative of a fork does, as far as the story can tell it apart
// from the others: its class (the result a combination of options leads to,
// a right or a wrong answer, a revive) and the options it commits.
struct ForkAlternative {
    std::string what;
    std::vector<int> opids;
};

struct ForkInfo {
    std::string state; // the story state that decides what comes after this fork
    std::vector<ForkAlternative> alternatives;
};

// Follows a trace through the story to tell each fork's state and its
// alternatives. Only what can still matter after the fork counts: an
// attribute only while a later line can lower it into a death or a condition
// tests it, an option only while a later condition asks about it.
class StateModel {
public:
    StateModel(const storyc::StoryScript& story, const storyc::CompiledStory& compiled, const storyc::StoryGraph& graph);
    std::vector<ForkInfo> Forks(const PathTrace& trace) const;

private:
    struct Choice {
        const storyc::ScriptChoice* choice = nullptr;
        std::vector<int> opids; // by option index
    };
    struct Live {
        std::set<int> attrs, opids;
    };
    void Apply(const std::vector<storyc::ScriptEffect>& effects, std::map<int, int>& attrs) const;
    const storyc::ScriptResult* ResultOf(const Choice& c, const std::vector<int>& opids) const;
    std::vector<ForkAlternative> Alternatives(const TraceFork& fork) const;

    std::map<int, const storyc::ScriptNode*> mNodes; // conid → node
    std::map<int, int> mNodeChapter; // conid → chapter id
    std::set<int> mChapterStarts; // first nodes of chapters
    std::map<int, Choice> mChoices; // conid → its choice
    std::map<int, std::pair<int, int>> mAttrBounds; // skuid → initial, max
    std::map<int, Live> mLive; // conid → what still matters from there on
};

} // namespace explore
