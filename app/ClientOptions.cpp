#include "app/ClientOptions.h"

#include <CLI/CLI.hpp>

#include <cstdio>

engine::Result<ClientOptions> ClientOptions::Parse(int argc, char** argv, int& exitCode)
{
    ClientOptions o;
    CLI::App app { "谜案 — the reader's client of a detective story" };
    std::string window;
    std::string level = "info";
    app.add_option("--data-dir", o.dataDir, "writable data folder (saves, configuration, logs)");
    app.add_option("--assets-dir", o.assetsDir, "packaged assets folder");
    app.add_option("--settings", o.settings, "settings file (server addresses and keys)");
    app.add_flag("--headless", o.headless, "no window: run and print what the screens show");
    app.add_option("--window", window, "window size WxH, e.g. 1600x900");
    app.add_flag("--fullscreen", o.fullscreen, "open full screen");
    app.add_flag("--skip-intro", o.skipIntro, "skip the first-start video");
    app.add_flag("--autoplay", o.autoplay, "read on by itself, taking the first option of every choice");
    app.add_option("--log-level", level, "info, warning or error")->check(CLI::IsMember({ "info", "warning", "error" }));
    app.add_option("--quit-after", o.quitAfter, "headless: stop after this many seconds");
    app.add_option("--screenshot", o.screenshot, "save the window's picture to this PNG when quitting");
    app.add_option("--account-file", o.accountFile, "headless: log in with the account in this file");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = app.exit(e);
        return engine::Result<ClientOptions>::Fail(e.what());
    }
    if (!window.empty()) {
        int w = 0, h = 0;
        char x = 0;
        if (std::sscanf(window.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 320 || h < 180 || w > 16384 || h > 16384) {
            exitCode = 2;
            std::fprintf(stderr, "--window wants WxH, e.g. 1600x900\n");
            return engine::Result<ClientOptions>::Fail("--window wants WxH, e.g. 1600x900");
        }
        o.windowWidth = w;
        o.windowHeight = h;
    }
    o.logLevel = level == "error" ? engine::eLogLevel::Error : level == "warning" ? engine::eLogLevel::Warning : engine::eLogLevel::Info;
    exitCode = 0;
    return o;
}
