/*
 * Reads a stored volume, replacing non-finite values before clamping, because std::clamp would let
 * NaN through.
 */
#include "story/AudioVolumePrefs.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Preferences.h"

float AudioVolumePrefs::Read(const std::string& key, float defaultValue)
{
    float v = engine::Preferences::Instance().GetFloat(key, defaultValue);
    if (!std::isfinite(v))
        return defaultValue;
    return std::clamp(v, 0.0f, 1.0f);
}
