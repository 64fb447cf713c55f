// The explorer's speed: reads a story along every path (by default the
// built sample story) and reports the whole exploration's wall time, the
// simulated reading minutes it read, and how many of them a wall-clock
// second reads, overall and per path.
//
//   bench_explore [--story SRC] [-j N] [--runs N]
//
// Without --story the built sample (assets, server story and settings of
// this build) is read; with it, the scripts are compiled without pictures.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/explore/Explorer.h"

int main(int argc, char** argv)
{
    CLI::App app { "bench_explore: the explorer's simulated reading minutes per wall-clock second" };
    std::string story;
    int jobs = std::clamp(explore::DefaultJobs(), 1, 4);
    int runs = 1;
    app.add_option("--story", story, "the story's scripts (default: the built sample story)");
    app.add_option("-j,--jobs", jobs, "paths read at once");
    app.add_option("--runs", runs, "explorations in a row");
    CLI11_PARSE(app, argc, argv);

    std::printf("%-6s %6s %6s %10s %12s %14s %12s\n", "run", "jobs", "paths", "wall s", "sim minutes", "sim min/wall s",
        "path wall s");
    bool complete = true;
    for (int run = 1; run <= std::max(1, runs); ++run) {
        char dir[] = "/tmp/bench-explore-XXXXXX";
        if (!mkdtemp(dir)) {
            std::fprintf(stderr, "bench_explore: no work folder\n");
            return 2;
        }
        explore::ExploreOptions o;
        o.clientBinary = DS_CLIENT_PATH;
        o.serverBinary = DS_SERVER_PATH;
        o.workDir = dir;
        o.jobs = jobs;
        o.stallMinutes = 1;
        if (story.empty()) {
            const std::string build = DS_BUILD_DIR;
            o.source = std::string(DS_SOURCE_DIR) + "/content/story";
            o.assets = build + "/assets";
            o.serverStory = build + "/story-server";
            o.clientSettings = build + "/settings.json";
            o.stallMinutes = 3;
        } else {
            o.source = story;
        }
        explore::ExploreResult r = explore::Explorer(o).Run();
        std::error_code ec;
        if (!r.ok) {
            std::fprintf(stderr, "bench_explore: %s (work folder %s)\n", r.error.c_str(), dir);
            return 2;
        }
        double pathWall = 0;
        for (const auto& p : r.paths)
            pathWall += p.wallSeconds;
        const double minutes = r.times.simulatedSeconds / 60;
        std::printf("%-6d %6d %6zu %10.1f %12.1f %14.2f %12.2f\n", run, r.times.jobs, r.paths.size(), r.times.wallSeconds, minutes,
            r.times.wallSeconds > 0 ? minutes / r.times.wallSeconds : 0.0, r.paths.empty() ? 0.0 : pathWall / r.paths.size());
        std::fflush(stdout);
        complete = complete && r.coverage.Complete();
        std::filesystem::remove_all(dir, ec);
    }
    // A benchmark measures; an incomplete exploration is the tests' business, but it is said.
    if (!complete)
        std::printf("(the exploration was not complete)\n");
    return 0;
}
