#pragma once
// Reads a story along every path that matters: starts the real storyserver
// on loopback with a fresh database, and runs the real client headless on
// the simulated clock (--autoplay=explore) once per path, each with a fresh
// account, so that coming back to a fork is reading the story again from
// its start as a new reader would. Every fork a path met is tried with each
// of its other alternatives (once per story state, see StateModel); paths run
// side by side; each has a wall-clock limit and the client ends one that has
// read nothing new for a while. The coverage is measured against the graph
// the compiler knows.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/explore/Coverage.h"
#include "tools/storyc/StoryCompiler.h"
#include "tools/storyc/StoryGraph.h"
#include "tools/storyc/StoryModel.h"

namespace explore {

struct ExploreOptions {
    std::string source; // the story's scripts (a .story file or a folder)
    // A story built already (packaged assets with its pictures and sounds,
    // the server's story folder, and the client settings holding the key it
    // was encrypted with). Empty: the scripts are compiled into the work
    // folder, with no pictures or sounds.
    std::string assets, serverStory, clientSettings;
    std::string clientBinary, serverBinary;
    std::string workDir; // kept: every path's output and trace
    int jobs = 2; // paths read at once
    double pathSeconds = 120; // wall-clock limit of one path
    double stallMinutes = 3; // the client's clock
    size_t maxPaths = 2000;
    // Only these paths (story line, alternatives), none tried beyond them.
    std::vector<std::pair<int, std::vector<int>>> only;
    // The client in a real window of this size ("1280x720") on its real
    // clock instead of headless on the simulated one; with tourDir it
    // pictures every screen into that folder (--tour).
    std::string window;
    std::string tourDir;
    // Progress lines ("path 12: ending …"); unset, nothing is printed.
    std::function<void(const std::string&)> progress;
};

struct ExploreResult {
    bool ok = false; // the exploration ran (its findings are in coverage)
    std::string error;
    std::vector<PathResult> paths;
    Coverage coverage;
    ExploreTimes times;
    std::string table;
    nlohmann::ordered_json json;
};

class Explorer {
public:
    explicit Explorer(ExploreOptions options);
    ~Explorer();
    ExploreResult Run();
    // The compiled graph (valid after Run started).
    const storyc::StoryGraph& Graph() const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// The default jobs for a machine: its cores (at least 1).
int DefaultJobs();

} // namespace explore
