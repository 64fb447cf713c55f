// storyexplore: reads a story along every path with the real client against
// the real storyserver and reports what it reached (see docs/explore.md).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>

#include "tools/explore/Explorer.h"

// Fills ExploreOptions from the command line, checks them, runs the Explorer and prints its table.
// The exit status is 0 for complete coverage, 1 when the exploration ran but coverage is not
// complete, and 2 when a check below refuses the options, the run fails or the report cannot be
// written. What CLI11 itself refuses returns with CLI11's own code.
int main(int argc, char** argv)
{
    CLI::App app { "storyexplore: read a story along every path and report its coverage" };
    explore::ExploreOptions o;
    // Defaults go in before parsing, since CLI11 overwrites a variable only when its option is
    // given.
    o.clientBinary = DS_CLIENT_PATH;
    o.serverBinary = DS_SERVER_PATH;
    o.jobs = explore::DefaultJobs();
    std::string report;
    bool quiet = false;
    app.add_option("SRC", o.source, "the story's scripts (a .story file or a folder)")->required();
    app.add_option("--assets", o.assets, "a built packaged-assets folder (with pictures and sounds); default: compile SRC");
    app.add_option("--server-story", o.serverStory, "the server's story folder built with --assets");
    app.add_option("--client-settings", o.clientSettings, "the client settings holding the key --assets was encrypted with");
    app.add_option("--work", o.workDir, "folder for the server, the paths' output and traces (default: a new one in /tmp)");
    app.add_option("-j,--jobs", o.jobs, "paths read at once (default: the cores)");
    app.add_option("--path-seconds", o.pathSeconds, "wall-clock limit of one path");
    app.add_option("--stall-minutes", o.stallMinutes, "a path that reads nothing new for this many (simulated) minutes has stalled");
    app.add_option("--max-paths", o.maxPaths, "stop after this many paths");
    app.add_option("--report", report, "write the coverage report as JSON here");
    app.add_option("--client", o.clientBinary, "the client program");
    app.add_option("--server", o.serverBinary, "the storyserver program");
    app.add_flag("-q,--quiet", quiet, "no progress lines");
    std::vector<std::string> only;
    app.add_option("--path", only, "read only this path, LINE:ALTERNATIVES (e.g. 0:0,0,1 or 2:), none beyond it; may repeat");
    app.add_option("--window", o.window, "run the client in a real window of this size (e.g. 1280x720) on its real clock");
    app.add_option("--tour", o.tourDir, "with --window: save a picture of every screen into this folder");
    CLI11_PARSE(app, argc, argv);
    for (const std::string& text : only) {
        size_t colon = text.find(':');
        std::vector<int> path;
        std::stringstream alternatives(colon == std::string::npos ? "" : text.substr(colon + 1));
        bool good = colon != std::string::npos && colon > 0 && text.find_first_not_of("0123456789:,") == std::string::npos;
        // The limit of 4 characters keeps stoi well inside the range of int, and the comma
        // operator lets push_back stand within the condition.
        for (std::string item; good && std::getline(alternatives, item, ',');)
            good = !item.empty() && item.size() <= 4 && (path.push_back(std::stoi(item)), true);
        if (!good) {
            std::cerr << "storyexplore: --path wants LINE:ALTERNATIVES, e.g. 0:0,0,1\n";
            return 2;
        }
        o.only.emplace_back(std::stoi(text.substr(0, colon)), path);
    }
    if (!o.tourDir.empty() && o.window.empty()) {
        std::cerr << "storyexplore: --tour needs --window\n";
        return 2;
    }
    if (!o.assets.empty() && (o.serverStory.empty() || o.clientSettings.empty())) {
        std::cerr << "storyexplore: --assets needs --server-story and --client-settings\n";
        return 2;
    }
    // Comes after the checks above, so a command line they refuse leaves no folder behind.
    if (o.workDir.empty()) {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char dir[] = "/tmp/storyexplore-XXXXXX";
        if (!mkdtemp(dir)) {
            std::cerr << "storyexplore: cannot make a work folder\n";
            return 2;
        }
        o.workDir = dir;
    }
    // Progress goes to stderr so that stdout holds only the table and the work folder's line.
    if (!quiet)
        o.progress = [](const std::string& line) {
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        };
    // The options are copied, not moved, because workDir is still printed below.
    explore::Explorer explorer(o);
    explore::ExploreResult result = explorer.Run();
    if (!result.ok) {
        std::cerr << "storyexplore: " << result.error << "\n";
        return 2;
    }
    std::cout << result.table;
    std::cout << "work folder: " << o.workDir << "\n";
    if (!report.empty()) {
        std::ofstream out(report, std::ios::trunc);
        out << result.json.dump(1) << "\n";
        // Tested after the write, so a file that could not be opened is caught here too; the table
        // has been printed by then.
        if (!out) {
            std::cerr << "storyexplore: cannot write " << report << "\n";
            return 2;
        }
    }
    return result.coverage.Complete() ? 0 : 1;
}
