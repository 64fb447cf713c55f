#pragma once
#include <string>

// The three volume preferences and their defaults, read by the players once
// when they are created; the settings screen writes them.
class AudioVolumePrefs {
public:
    static constexpr const char* KEY_MUSIC = "sp_volumn_music";
    static constexpr const char* KEY_SOUND = "sp_volumn_sound";
    static constexpr const char* KEY_VOICE = "sp_volumn_voice";

    // Phones play music quieter by default. Set by the program on Android.
#ifdef __ANDROID__
    static inline bool IsAndroid = true;
#else
    static inline bool IsAndroid = false;
#endif

    static float DefaultBgmVolumn() { return IsAndroid ? 0.3f : 0.5f; }
    static float Music() { return Read(KEY_MUSIC, DefaultBgmVolumn()); }
    static float Sound() { return Read(KEY_SOUND, 1.0f); }
    static float Voice() { return Read(KEY_VOICE, 1.0f); }

    // A stored value outside 0..1 is clamped; one that is not a number
    // gives the default.
    static float Read(const std::string& key, float defaultValue);
};
