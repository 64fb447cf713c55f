#pragma once
#include <optional>
#include <string>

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
    engine::eLogLevel logLevel = engine::eLogLevel::Info;
    // Headless QA: an "account: NAME / password: SECRET" file to log in with
    // when the account panel opens.
    std::string accountFile;
    // QA: the window's picture is saved here when the client quits.
    std::string screenshot;
    // Headless runs end after this many seconds of play (0: never).
    double quitAfter = 0;

    // Parses argv; a request for help or a bad flag gives the text to print
    // and the exit code in `exitCode`.
    static engine::Result<ClientOptions> Parse(int argc, char** argv, int& exitCode);
};
