/*
 * Maps each stored setting to its key and to the default returned when nothing has been saved. All
 * calls go straight to the shared Preferences instance, so no value is cached here. Times are
 * stored as decimal text, which QznUtils converts to and from 64-bit numbers.
 */
#include "story/GamePrefs.h"

#include "engine/platform/Preferences.h"
#include "story/Constant.h"

using engine::Preferences;

int GamePrefs::GetFirstFlag(std::string_view key) { return Preferences::Instance().GetInt(key, 1); }
void GamePrefs::SetFirstFlag(std::string_view key, int value) { Preferences::Instance().SetInt(key, value); }

float GamePrefs::DefaultMusicVolume()
{
#if defined(__ANDROID__)
    return 0.3f;
#else
    return 0.5f;
#endif
}

float GamePrefs::GetVolume(std::string_view key)
{
    // Comparing with a string_view compares characters, so a key built at run time matches too.
    // Only music has a platform-dependent default; sound and voice start at full volume, 1.0.
    float fallback = key == Constant::SP_VOLUMN_MUSIC ? DefaultMusicVolume() : 1.0f;
    return Preferences::Instance().GetFloat(key, fallback);
}
void GamePrefs::SetVolume(std::string_view key, float value) { Preferences::Instance().SetFloat(key, value); }

// The default "0" means no clock difference, so request times equal local time until a server time
// has been stored.
std::string GamePrefs::GetConfigTime() { return Preferences::Instance().GetString(Constant::SP_GETCONFIG_TIME, "0"); }
void GamePrefs::SetConfigTime(std::string_view value) { Preferences::Instance().SetString(Constant::SP_GETCONFIG_TIME, value); }

std::string GamePrefs::GetStartTime(std::string_view uid)
{
    // The user id is part of the key, so users on one device keep separate start times: id "42"
    // uses "start_time_42". QznUtils treats the default "0" as not started.
    return Preferences::Instance().GetString(std::string(START_TIME_PREFIX) + std::string(uid), "0");
}
void GamePrefs::SetStartTime(std::string_view uid, std::string_view value)
{
    Preferences::Instance().SetString(std::string(START_TIME_PREFIX) + std::string(uid), value);
}

std::string GamePrefs::GetChapterList() { return Preferences::Instance().GetString(C_LIST, ""); }
void GamePrefs::SetChapterList(std::string_view value) { Preferences::Instance().SetString(C_LIST, value); }

std::string GamePrefs::GetLogLastRowId() { return Preferences::Instance().GetString(Constant::PREF_LOG_LAST_ROWID, ""); }
void GamePrefs::SetLogLastRowId(std::string_view value) { Preferences::Instance().SetString(Constant::PREF_LOG_LAST_ROWID, value); }
