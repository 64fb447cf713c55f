#pragma once
// The whole story as a graph of its lines: every node of every chapter, where
// reading can go from each (the next line, an option's jump, a branch point,
// a chapter's ways on, an attribute's death) and the endings it can come to.
// The linter reads it for what no reader could reach or leave; the explorer
// reads it for what a full exploration must cover.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/storyc/StoryCompiler.h"
#include "tools/storyc/StoryModel.h"

namespace storyc {

struct GraphEnding {
    std::string kind; // ending, death, fail, askfail, egg (a bonus chapter read to its end)
    std::string title;
    std::string chapter; // the chapter label it ends
    int chapterid = 0;
    ScriptLocation at;
    bool reachable = false;
    // Why an ending is never reached (an exit above it always holds, its chapter is never reached).
    std::string whyNot;
};

struct GraphOption {
    int opid = 0;
    int conid = 0;
    std::string label; // "node.option" when the node has a label, else the option's label
    std::string title;
    ScriptLocation at;
};

struct GraphNode {
    int conid = 0;
    int chapterid = 0;
    std::string chapter;
    std::string label;
    int type = 0; // eConType
    int optype = 0; // eOptionType when the node asks a choice
    int anaid = 0; // a reasoning checkpoint: the deduction it asks for
    std::string text;
    ScriptLocation at;
    std::vector<int> next; // node indices
    std::vector<int> endings; // ending indices the node can end in
    bool reachable = false;
    bool canEnd = false; // some ending can be reached from here
};

struct GraphChapter {
    std::string label;
    std::string title;
    int chapterid = 0;
    int type = 0;
    bool egg = false;
    bool deadEnd = false; // falls off its last line with no way on
    int first = -1; // node index of its first line; -1 for a root chapter
    ScriptLocation at;
    bool reachable = false;
};

class StoryGraph {
public:
    static StoryGraph Build(const StoryScript& story, const CompiledStory& compiled);

    const std::vector<GraphNode>& Nodes() const { return mNodes; }
    const std::vector<GraphChapter>& Chapters() const { return mChapters; }
    const std::vector<GraphEnding>& Endings() const { return mEndings; }
    const std::vector<GraphOption>& Options() const { return mOptions; }
    const std::map<int, std::string>& Clues() const { return mClues; }
    const GraphChapter* ChapterByLabel(const std::string& label) const;

    // Chapters (labels) reachable from a chapter by its lines' ways on, in the order first seen.
    std::vector<std::string> ChaptersAfter(const std::string& label) const;

    // Everything above as JSON (what `storyc graph` prints).
    nlohmann::ordered_json ToJson() const;

private:
    void AddEdgesOf(const StoryScript& story, const ScriptChapter& chapter, size_t index);
    int NodeAt(const std::string& chapter, const std::string& label) const;
    int ChapterStart(const std::string& chapter) const;
    void Propagate(const StoryScript& story);

    std::vector<GraphNode> mNodes;
    std::vector<GraphChapter> mChapters;
    std::vector<GraphEnding> mEndings;
    std::vector<GraphOption> mOptions;
    std::map<int, std::string> mClues;
    std::map<std::string, size_t> mChapterIndex;
    std::map<std::string, int> mLabelNode; // node label → node index
    std::vector<int> mRoots;
};

} // namespace storyc
