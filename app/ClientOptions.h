#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Result.h"

// What the program was asked to do on its command line.
struct ClientOptions {
    std::string dataDir;   // empty: the user's data folder
    std::string assetsDir; // empty: the packaged assets beside the program
    std::string settings;  // empty: settings.json in the assets folder
    bool headless = false;
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    bool skipIntro = false;
    bool autoplay = false;
    // How an auto-read run decides at a fork: "first", "random" or "explore".
    std::string autoplayMode = "first";
    uint64_t seed = 1;
    // Explore: the alternative to take at each fork, in order; the record of
    // the run is written to exploreTrace when it ends.
    std::vector<int> explorePath;
    std::string exploreTrace;
    // Explore: which story line to read (0 the main story; another one is
    // unlocked by sharing first, as its menu asks).
    int exploreLine = 0;
    // Headless: run on the simulated clock (frames as fast as the machine goes).
    bool simulatedClock = false;
    // Explore: the run ends as stalled after this many minutes (of its
    // clock) with nothing new read.
    double stallMinutes = 5;
    engine::eLogLevel logLevel = engine::eLogLevel::Info;
    // Headless QA: an "account: NAME / password: SECRET" file to log in with
    // when the account panel opens.
    std::string accountFile;
    // QA: a tour of the screens in a window, their pictures saved in this folder.
    std::string tourDir;
    // A window size was asked for: the remembered full screen does not apply.
    bool windowSizeGiven = false;
    // Once logged in, read on from where the account is (the menu's
    // "继续阅读") without waiting for the reader to press it.
    bool continueReading = false;
    // QA: the window's picture is saved here when the client quits.
    std::string screenshot;
    // Each step of the start is logged with its time since launch, up to
    // the first line typed.
    bool traceStartup = false;
    // Headless runs end after this many seconds of play (0: never).
    double quitAfter = 0;

    // Parses argv; a request for help or a bad flag gives the text to print
    // and the exit code in `exitCode`.
    static engine::Result<ClientOptions> Parse(int argc, char** argv, int& exitCode);
};
