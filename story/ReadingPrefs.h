#pragma once
#include <string_view>

// The reader's own reading settings, kept in the preferences store next to
// the other "sp_" keys. Each getter gives the default for a missing or
// broken value and keeps a stored one inside its range.
class ReadingPrefs {
public:
    static constexpr const char* SP_TEXT_SPEED = "sp_text_speed";       // characters typed per second
    static constexpr const char* SP_AUTO_DELAY = "sp_auto_delay";       // seconds of automatic reading per started ten characters
    static constexpr const char* SP_SKIP_UNREAD = "sp_skip_unread";     // 1: fast reading runs on past lines never read
    static constexpr const char* SP_INSTANT_TEXT = "sp_instant_text";   // 1: a line shows whole at once
    static constexpr const char* SP_CHOICE_TIME = "sp_choice_time";     // how long timed choices give (eChoiceTime)
    static constexpr const char* SP_VOLUMN_MASTER = "sp_volumn_master"; // scales music, sounds and voices
    static constexpr const char* SP_FULLSCREEN = "sp_fullscreen";       // 1: the window opens full screen

    static constexpr int DEFAULT_TEXT_SPEED = 20; // 50 ms a character
    static constexpr int MIN_TEXT_SPEED = 5;
    static constexpr int MAX_TEXT_SPEED = 100;
    static constexpr float DEFAULT_AUTO_DELAY = 0.7f;
    static constexpr float MIN_AUTO_DELAY = 0.2f;
    static constexpr float MAX_AUTO_DELAY = 3.0f;
    // A choice's clock runs this many times as long with more time.
    static constexpr float MORE_TIME_FACTOR = 2.0f;

    enum class eChoiceTime : int { STORY = 0, MORE = 1, NONE = 2 };

    static int TextSpeed();
    static void SetTextSpeed(int charsPerSecond);
    // Typing time of one character, from the text speed.
    static float SecondsPerChar();
    static float AutoDelay();
    static void SetAutoDelay(float seconds);
    static bool SkipUnread();
    static void SetSkipUnread(bool on);
    static bool InstantText();
    static void SetInstantText(bool on);
    static eChoiceTime ChoiceTime();
    static void SetChoiceTime(eChoiceTime time);
    // The time a timed choice gives for the story's `seconds`; none (≤ 0) means no limit.
    static float ChoiceSeconds(float seconds);
    static float MasterVolume();
    static void SetMasterVolume(float value);
    static bool Fullscreen();
    static void SetFullscreen(bool on);
};
