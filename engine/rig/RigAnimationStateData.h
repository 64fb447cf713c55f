#pragma once
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

// Cross-fade durations between pairs of animations of one rig, by name.
class RigAnimationStateData {
public:
    // Seconds over which `to` fades in when it replaces `from` on a track.
    // A negative or non-finite duration counts as 0.
    void SetMix(std::string_view from, std::string_view to, float duration);
    float GetMix(std::string_view from, std::string_view to) const;
    // Used for pairs without their own mix.
    float defaultMix = 0;

private:
    std::map<std::pair<std::string, std::string>, float, std::less<>> mMixes;
};

} // namespace engine
