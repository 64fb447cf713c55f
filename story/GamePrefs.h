#pragma once
#include <string>
#include <string_view>

// Every preference key of the client with its default. The values live in
// the platform's preferences store.
class GamePrefs {
public:
    // The "sp_first_*" flags: 1 until the guide or video has been shown once.
    static int GetFirstFlag(std::string_view key);
    static void SetFirstFlag(std::string_view key, int value);

    // Volumes of the three players ("sp_volumn_music", "…_sound", "…_voice").
    static float GetVolume(std::string_view key);
    static void SetVolume(std::string_view key, float value);
    // 0.3 on Android, 0.5 elsewhere.
    static float DefaultMusicVolume();

    // "sp_getconfig_time": local milliseconds minus the server's, decimal; "0" by default.
    static std::string GetConfigTime();
    static void SetConfigTime(std::string_view value);

    // "start_time_" + user id: when that user started reading, decimal milliseconds; "0" by default.
    static std::string GetStartTime(std::string_view uid);
    static void SetStartTime(std::string_view uid, std::string_view value);

    // "c_list": unlocked diary chapter ids joined by ",".
    static std::string GetChapterList();
    static void SetChapterList(std::string_view value);

    // "pref_log_last_rowid": the last read-log row handed out; empty when none.
    static std::string GetLogLastRowId();
    static void SetLogLastRowId(std::string_view value);

    static constexpr const char* START_TIME_PREFIX = "start_time_";
    static constexpr const char* C_LIST = "c_list";
};
