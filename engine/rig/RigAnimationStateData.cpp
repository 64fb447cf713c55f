/*
 * Looks up cross-fade seconds by ordered name pair: walk to run is separate from run to walk, and
 * a stored 0 overrides a larger defaultMix.
 */
#include "engine/rig/RigAnimationStateData.h"

#include <cmath>

namespace engine {

void RigAnimationStateData::SetMix(std::string_view from, std::string_view to, float duration)
{
    if (!std::isfinite(duration) || duration < 0)
        duration = 0;
    mMixes[{ std::string(from), std::string(to) }] = duration;
}

float RigAnimationStateData::GetMix(std::string_view from, std::string_view to) const
{
    auto it = mMixes.find(std::make_pair(std::string(from), std::string(to)));
    return it == mMixes.end() ? defaultMix : it->second;
}

} // namespace engine
