/*
 * Reads and writes the reading settings straight through the preferences store and keeps no copy,
 * so the next getter call sees a change. Numeric settings are clamped both on writing and on
 * reading, so a stored number outside the range can't reach a caller. Switches are stored as 1 or
 * 0, and any other number reads as off.
 */
#include "story/ReadingPrefs.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Preferences.h"

using engine::Preferences;

namespace {
float ClampedFloat(const char* key, float fallback, float low, float high)
{
    float v = Preferences::Instance().GetFloat(key, fallback);
    // std::clamp would pass a NaN through, since every comparison with it is false, and would turn
    // an infinity into a bound.
    if (!std::isfinite(v))
        return fallback;
    return std::clamp(v, low, high);
}
}

int ReadingPrefs::TextSpeed()
{
    return std::clamp(Preferences::Instance().GetInt(SP_TEXT_SPEED, DEFAULT_TEXT_SPEED), MIN_TEXT_SPEED, MAX_TEXT_SPEED);
}
void ReadingPrefs::SetTextSpeed(int charsPerSecond)
{
    Preferences::Instance().SetInt(SP_TEXT_SPEED, std::clamp(charsPerSecond, MIN_TEXT_SPEED, MAX_TEXT_SPEED));
}
// TextSpeed() is at least 5, so this never divides by zero; 20 gives 0.05 s, 100 gives 0.01 s.
float ReadingPrefs::SecondsPerChar() { return 1.0f / static_cast<float>(TextSpeed()); }

float ReadingPrefs::AutoDelay() { return ClampedFloat(SP_AUTO_DELAY, DEFAULT_AUTO_DELAY, MIN_AUTO_DELAY, MAX_AUTO_DELAY); }
void ReadingPrefs::SetAutoDelay(float seconds)
{
    // A NaN or infinite value is dropped and the setting stored before stays.
    if (std::isfinite(seconds))
        Preferences::Instance().SetFloat(SP_AUTO_DELAY, std::clamp(seconds, MIN_AUTO_DELAY, MAX_AUTO_DELAY));
}

bool ReadingPrefs::SkipUnread() { return Preferences::Instance().GetInt(SP_SKIP_UNREAD, 0) == 1; }
void ReadingPrefs::SetSkipUnread(bool on) { Preferences::Instance().SetInt(SP_SKIP_UNREAD, on ? 1 : 0); }

bool ReadingPrefs::InstantText() { return Preferences::Instance().GetInt(SP_INSTANT_TEXT, 0) == 1; }
void ReadingPrefs::SetInstantText(bool on) { Preferences::Instance().SetInt(SP_INSTANT_TEXT, on ? 1 : 0); }

ReadingPrefs::eChoiceTime ReadingPrefs::ChoiceTime()
{
    int v = Preferences::Instance().GetInt(SP_CHOICE_TIME, 0);
    // Any number but 1 and 2 falls back to STORY.
    return v == 1 ? eChoiceTime::MORE : v == 2 ? eChoiceTime::NONE : eChoiceTime::STORY;
}
void ReadingPrefs::SetChoiceTime(eChoiceTime time) { Preferences::Instance().SetInt(SP_CHOICE_TIME, static_cast<int>(time)); }

// With MORE, 5 s become 10 s. A value of 0 or less stays so in each mode, so an untimed choice
// never gains a clock.
float ReadingPrefs::ChoiceSeconds(float seconds)
{
    switch (ChoiceTime()) {
    case eChoiceTime::MORE: return seconds * MORE_TIME_FACTOR;
    case eChoiceTime::NONE: return 0;
    case eChoiceTime::STORY: break;
    }
    return seconds;
}

float ReadingPrefs::MasterVolume() { return ClampedFloat(SP_VOLUMN_MASTER, 1.0f, 0.0f, 1.0f); }
void ReadingPrefs::SetMasterVolume(float value)
{
    if (std::isfinite(value))
        Preferences::Instance().SetFloat(SP_VOLUMN_MASTER, std::clamp(value, 0.0f, 1.0f));
}

bool ReadingPrefs::Fullscreen() { return Preferences::Instance().GetInt(SP_FULLSCREEN, 0) == 1; }
void ReadingPrefs::SetFullscreen(bool on) { Preferences::Instance().SetInt(SP_FULLSCREEN, on ? 1 : 0); }
