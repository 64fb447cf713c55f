/*
 * Turns the command line into a ClientOptions with CLI11. Options are bound to fields or to local
 * strings; parsing fills them, and the path, window size and log level are then checked or
 * converted from those strings. Each way out sets exitCode, and a request for help also comes back
 * as a failed Result.
 */
#include "app/ClientOptions.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/AutoplayPolicy.h"
#include "startup/ProgramName.h"

engine::Result<ClientOptions> ClientOptions::Parse(int argc, char** argv, int& exitCode)
{
    ClientOptions o;
    CLI::App app { std::string(kProgramName) + " — the reader's client of a detective story" };
    std::string window;
    // CLI11 writes through references, so an option left out keeps its value from before parsing:
    // info here, the field's default elsewhere.
    std::string level = "info";
    app.add_option("--data-dir", o.dataDir, "writable data folder (saves, configuration, logs)");
    app.add_option("--assets-dir", o.assetsDir, "packaged assets folder");
    app.add_option("--settings", o.settings, "settings file (server addresses and keys)");
    app.add_flag("--headless", o.headless, "no window: run and print what the screens show");
    app.add_option("--window", window, "window size WxH, e.g. 1600x900");
    app.add_flag("--fullscreen", o.fullscreen, "open full screen");
    app.add_flag("--skip-intro", o.skipIntro, "QA: skip the splash, the first-start video, chapter title cards and the auto-read start delay");
    std::string path;
    // The braces give the value used when the flag stands alone: --autoplay means first,
    // --autoplay=random selects random.
    app.add_flag("--autoplay{first}", o.autoplayMode,
           "read on by itself; at each choice take the first option (first), a random one (random, see --seed) "
           "or follow --explore-path (explore)")
        ->check(CLI::IsMember({ "first", "random", "explore" }));
    app.add_option("--seed", o.seed, "seed of --autoplay=random");
    app.add_option("--explore-path", path, "explore: the alternative to take at each fork in turn, e.g. 0,2,1");
    app.add_option("--explore-trace", o.exploreTrace, "explore: write what was read to this JSON file at the end");
    app.add_option("--explore-line", o.exploreLine, "explore: the story line to read (0: the main story)");
    app.add_option("--stall-minutes", o.stallMinutes, "explore: end as stalled after this many minutes with nothing new");
    app.add_flag("--simulated-clock", o.simulatedClock, "headless: run on the simulated clock, as fast as frames go");
    app.add_option("--log-level", level, "info, warning or error")->check(CLI::IsMember({ "info", "warning", "error" }));
    app.add_option("--quit-after", o.quitAfter, "headless: stop after this many seconds");
    app.add_option("--screenshot", o.screenshot, "save the window's picture to this PNG when quitting");
    app.add_option("--tour", o.tourDir, "window: save a picture of every screen as it comes up into this folder (reads by itself)");
    app.add_option("--account-file", o.accountFile, "log in with the account in this file");
    app.add_flag("--continue-reading", o.continueReading, "once the menu shows, read on from where the account is");
    app.add_flag("--trace-startup", o.traceStartup, "log each step of the start with the milliseconds since launch, up to the first line");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Prints the help or the error and returns the code to end with, which is 0 for help, so
        // exitCode tells the two apart.
        exitCode = app.exit(e);
        return engine::Result<ClientOptions>::Fail(e.what());
    }
    // A tour folder alone also turns reading by itself on; autoplayMode then keeps its default,
    // first.
    o.autoplay = app.count("--autoplay") > 0 || !o.tourDir.empty();
    // Without --explore-path the text is empty, which parses as an empty path.
    if (!AutoplayPolicy::ParsePath(path, o.explorePath)) {
        exitCode = 2;
        std::fprintf(stderr, "--explore-path wants numbers separated by commas, e.g. 0,2,1\n");
        return engine::Result<ClientOptions>::Fail("--explore-path wants numbers separated by commas");
    }
    if (!window.empty()) {
        int w = 0, h = 0;
        char x = 0;
        // 1600x900 reads as 1600, x and 900, three items; fewer mean a part is missing. Sizes from
        // 320x180 to 16384x16384 pass, both ends included.
        if (std::sscanf(window.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 320 || h < 180 || w > 16384 || h > 16384) {
            exitCode = 2;
            std::fprintf(stderr, "--window wants WxH, e.g. 1600x900\n");
            return engine::Result<ClientOptions>::Fail("--window wants WxH, e.g. 1600x900");
        }
        o.windowWidth = w;
        o.windowHeight = h;
        // Set even when the size equals the default 1280x720, so that an explicit request can be
        // told from none.
        o.windowSizeGiven = true;
    }
    // IsMember has already limited level to three words, so the last case is info.
    o.logLevel = level == "error" ? engine::eLogLevel::Error : level == "warning" ? engine::eLogLevel::Warning : engine::eLogLevel::Info;
    exitCode = 0;
    return o;
}
