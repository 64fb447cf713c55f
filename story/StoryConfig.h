#pragma once
#include <functional>
#include <string>

struct JGameDataMaps;

// What the story records need from the client's configuration, without the
// records depending on the start-up code that owns it. The configuration
// holder installs its sources when it is created; until then the records see
// "not harmonious", no game-data map and an empty cache path.
class StoryConfig {
public:
    // Whether the main texts are shown (`cont`, `bgfile`) rather than the alternatives.
    static bool IsHarmonious();
    static void SetHarmoniousSource(std::function<bool()> source);

    // The shared game-data map, or nullptr before one is loaded.
    static JGameDataMaps* GameData();
    static void SetGameDataSource(std::function<JGameDataMaps*()> source);

    // The data-files cache directory, ending with a separator.
    static std::string FilesCachePath();
    static void SetFilesCachePathSource(std::function<std::string()> source);

    // Extension of rig package files (a setting), without the dot.
    static std::string RigPackageExtension();
    static void SetRigPackageExtension(std::string extension);

    // The logged-in user's id in decimal, empty when logged out.
    static std::string CurrentUserId();
    static void SetCurrentUserIdSource(std::function<std::string()> source);

    // Formats elapsed reading milliseconds for display; owned by the ending screen.
    static std::string FormatElapsed(long long milliseconds);
    static void SetElapsedFormatter(std::function<std::string(long long)> formatter);

    // Forgets every source, for tests.
    static void Reset();
};
