#pragma once
#include <string>
#include <vector>

#include "engine/rig/RigRecords.h"

namespace engine {

// A named, keyframed animation of one rig: samples bone and slot values into a pose.
class RigAnimation {
public:
    RigAnimation(std::string name, float duration, std::vector<RigBoneTimeline> bones, std::vector<RigSlotTimeline> slots);

    const std::string& Name() const { return mName; }
    float Duration() const { return mDuration; }
    const std::vector<RigBoneTimeline>& BoneTimelines() const { return mBones; }
    const std::vector<RigSlotTimeline>& SlotTimelines() const { return mSlots; }

    // Writes the values this animation keys at `time` over `pose`, starting
    // from `setup` (rotations and positions are offsets of the setup pose,
    // scales factors of it). Values it does not key are left as they are.
    void Apply(const RigPose& setup, RigPose& pose, float time) const;

    // Where a track that has played `trackTime` seconds stands in this animation.
    float LocalTime(double trackTime, bool loop) const;

private:
    std::string mName;
    float mDuration;
    std::vector<RigBoneTimeline> mBones;
    std::vector<RigSlotTimeline> mSlots;
};

} // namespace engine
