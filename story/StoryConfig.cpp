/*
 * Holds the callbacks through which story code asks the client for its configuration. Each getter
 * calls its source anew, so the answer follows the source's current state, and gives a neutral
 * value when none is installed. The rig extension differs: it is a plain string that changes only
 * through its setter or Reset(). No lock guards these statics, so a setter must not run while
 * another thread reads.
 */
#include "story/StoryConfig.h"

#include <utility>

namespace {
// Set once at start-up on the main thread, before any worker reads them.
std::function<bool()> sHarmonious;
std::function<JGameDataMaps*()> sGameData;
std::function<std::string()> sFilesCachePath;
std::function<std::string()> sUserId;
std::function<std::string(long long)> sElapsedFormatter;
std::string sRigExtension;
}

bool StoryConfig::IsHarmonious() { return sHarmonious ? sHarmonious() : false; }
void StoryConfig::SetHarmoniousSource(std::function<bool()> source) { sHarmonious = std::move(source); }

// Passes the source's pointer on without taking ownership.
JGameDataMaps* StoryConfig::GameData() { return sGameData ? sGameData() : nullptr; }
void StoryConfig::SetGameDataSource(std::function<JGameDataMaps*()> source) { sGameData = std::move(source); }

std::string StoryConfig::FilesCachePath() { return sFilesCachePath ? sFilesCachePath() : std::string(); }
void StoryConfig::SetFilesCachePathSource(std::function<std::string()> source) { sFilesCachePath = std::move(source); }

std::string StoryConfig::RigPackageExtension() { return sRigExtension; }
void StoryConfig::SetRigPackageExtension(std::string extension) { sRigExtension = std::move(extension); }

std::string StoryConfig::CurrentUserId() { return sUserId ? sUserId() : std::string(); }
void StoryConfig::SetCurrentUserIdSource(std::function<std::string()> source) { sUserId = std::move(source); }

std::string StoryConfig::FormatElapsed(long long milliseconds)
{
    // Without a formatter the bare count is returned, so 1500 gives "1500".
    if (sElapsedFormatter)
        return sElapsedFormatter(milliseconds);
    return std::to_string(milliseconds);
}
void StoryConfig::SetElapsedFormatter(std::function<std::string(long long)> formatter) { sElapsedFormatter = std::move(formatter); }

void StoryConfig::Reset()
{
    // An emptied std::function tests false, which sends its getter back to the fallback.
    sHarmonious = nullptr;
    sGameData = nullptr;
    sFilesCachePath = nullptr;
    sUserId = nullptr;
    sElapsedFormatter = nullptr;
    sRigExtension.clear();
}
