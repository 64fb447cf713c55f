#pragma once
// What the explored paths reached against what the compiled story holds:
// chapters, nodes, choices, options, clues, deductions (right and wrong at
// each reasoning node) and endings, with every one never
// reached named (file:line and a few words), and every path that ended
// without an ending (a dead end, a loop, a stall, a refused request).
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/explore/PathTrace.h"
#include "tools/storyc/StoryGraph.h"

namespace explore {

struct PathResult {
    int line = 0; // story line
    std::vector<int> path; // the alternatives it was told to take
    PathTrace trace;
    double wallSeconds = 0;
    std::string log; // where its output was kept

    std::string PathText() const;
    // The client says it came to an ending (Coverage checks the story has it).
    bool Ended() const { return trace.outcome == "ending"; }
};

struct CoverageCount {
    size_t reached = 0;
    size_t of = 0; // reachable in the graph
    bool Full() const { return reached >= of; }
};

struct Coverage {
    CoverageCount chapters, nodes, choices, options, clues, endings;
    // Reasoning nodes each with a right and a wrong deduction made there.
    CoverageCount deductions;
    // Items the graph says can be reached that no path reached: "file:line kind text".
    std::vector<nlohmann::ordered_json> unreachedNodes, unreachedOptions, unreachedEndings, unreachedClues, unreachedChapters,
        unreachedDeductions;
    // What the graph itself says no reader can reach.
    std::vector<nlohmann::ordered_json> staticallyUnreachable;
    std::vector<size_t> stalled; // indices of the paths that ended without an ending
    std::map<size_t, std::string> why; // what ended them, where the client's word is not enough

    static Coverage Of(const storyc::StoryGraph& graph, const std::vector<PathResult>& paths);
    // Every reachable node, option and ending reached, and every path ended at an ending.
    bool Complete() const;
};

struct ExploreTimes {
    double wallSeconds = 0;
    double simulatedSeconds = 0; // summed over the paths
    int jobs = 1;
    bool cut = false; // stopped at the path limit
};

// The report as a table for people and as JSON for tools.
std::string CoverageTable(const Coverage& coverage, const std::vector<PathResult>& paths, const ExploreTimes& times,
    const storyc::StoryGraph& graph);
nlohmann::ordered_json CoverageJson(const Coverage& coverage, const std::vector<PathResult>& paths, const ExploreTimes& times,
    const storyc::StoryGraph& graph);

} // namespace explore
