/*
 * Turns keyframe timelines into pose values for one moment in time. LocalTime maps the playing
 * time of a track into the animation, and Apply samples the timelines there. The samplers share
 * two steps: KeyAt finds the key in force, and Progress tells how far to blend towards the next
 * one. They rely on keys sorted by time and on lists that are not empty, which Apply checks before
 * it calls them.
 */
#include "engine/rig/RigAnimation.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
    // Index of the last key at or before `time`, or -1 when `time` is before the first.
    template <class Key>
    int KeyAt(const std::vector<Key>& keys, float time)
    {
        // upper_bound finds the first key later than `time`, and the one before it is in force.
        // With keys at 0, 1 and 2, time 1 finds index 2 and returns 1. Of several keys at the same
        // time, the last wins.
        auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
        return static_cast<int>(it - keys.begin()) - 1;
    }

    // How far `time` lies from key i towards key i + 1, or -1 to hold key i.
    template <class Key>
    float Progress(const std::vector<Key>& keys, int i, float time)
    {
        if (i + 1 >= static_cast<int>(keys.size()) || keys[i].curve == eRigCurve::Stepped)
            return -1;
        float span = keys[i + 1].time - keys[i].time;
        // Before the first key the clamp gives 0, which holds that key's value. Two keys at the
        // same time have no span to divide by, so the later one applies at once.
        return span > 0 ? std::clamp((time - keys[i].time) / span, 0.0f, 1.0f) : 1.0f;
    }

    float SampleAngle(const std::vector<RigAngleKey>& keys, float time)
    {
        // Keys of 10° at 1 s and 30° at 3 s give t = 0.25 at 1.5 s, hence 15°. Angles are blended
        // as plain numbers, so a key pair from 0 to 720 makes two full turns.
        int i = std::max(KeyAt(keys, time), 0);
        float t = Progress(keys, i, time);
        return t < 0 ? keys[i].angle : Lerp(keys[i].angle, keys[i + 1].angle, t);
    }

    Vec2 SampleVector(const std::vector<RigVectorKey>& keys, float time)
    {
        int i = std::max(KeyAt(keys, time), 0);
        float t = Progress(keys, i, time);
        if (t < 0)
            return keys[i].value;
        return { Lerp(keys[i].value.x, keys[i + 1].value.x, t), Lerp(keys[i].value.y, keys[i + 1].value.y, t) };
    }

    Color SampleColor(const std::vector<RigColorKey>& keys, float time)
    {
        int i = std::max(KeyAt(keys, time), 0);
        float t = Progress(keys, i, time);
        if (t < 0)
            return keys[i].color;
        const Color& a = keys[i].color;
        const Color& b = keys[i + 1].color;
        return { Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t) };
    }
}

RigAnimation::RigAnimation(std::string name, float duration, std::vector<RigBoneTimeline> bones, std::vector<RigSlotTimeline> slots)
    : mName(std::move(name))
    , mDuration(duration)
    , mBones(std::move(bones))
    , mSlots(std::move(slots))
{
}

float RigAnimation::LocalTime(double trackTime, bool loop) const
{
    if (mDuration <= 0)
        return 0;
    // With a duration of 2, a track time of 5 lands at 1, and exactly 2 wraps to 0. The remainder
    // is taken in double, before narrowing, so long-running loops keep their precision.
    if (loop)
        return static_cast<float>(std::fmod(trackTime, static_cast<double>(mDuration)));
    return static_cast<float>(std::min(trackTime, static_cast<double>(mDuration)));
}

void RigAnimation::Apply(const RigPose& setup, RigPose& pose, float time) const
{
    for (const auto& tl : mBones) {
        // Timeline indices are used unchecked: both poses must come from the rig this animation
        // was built for.
        const RigBonePose& base = setup.bones[tl.bone];
        RigBonePose& out = pose.bones[tl.bone];
        if (!tl.rotate.empty())
            out.rotation = base.rotation + SampleAngle(tl.rotate, time);
        if (!tl.translate.empty()) {
            Vec2 d = SampleVector(tl.translate, time);
            out.x = base.x + d.x;
            out.y = base.y + d.y;
        }
        if (!tl.scale.empty()) {
            Vec2 s = SampleVector(tl.scale, time);
            out.scaleX = base.scaleX * s.x;
            out.scaleY = base.scaleY * s.y;
        }
    }
    for (const auto& tl : mSlots) {
        RigSlotPose& out = pose.slots[tl.slot];
        if (!tl.attachment.empty()) {
            // Before the first key the slot shows what the first key names.
            int i = std::max(KeyAt(tl.attachment, time), 0);
            out.attachment = tl.attachment[i].name;
        }
        if (!tl.color.empty())
            out.color = SampleColor(tl.color, time);
    }
}

} // namespace engine
