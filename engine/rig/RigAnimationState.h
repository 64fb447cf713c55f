#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rig/RigAnimation.h"
#include "engine/rig/RigAnimationStateData.h"
#include "engine/rig/RigData.h"

namespace engine {

class RigSkeleton;

// One animation playing on a track, possibly still fading in over the one it replaced.
struct RigTrackEntry {
    const RigAnimation* animation = nullptr;
    bool loop = false;
    double trackTime = 0;
    float timeScale = 1;
    // While a mix runs: the entry fading out, and how far the mix has come.
    std::unique_ptr<RigTrackEntry> mixingFrom;
    float mixTime = 0;
    float mixDuration = 0;

    const std::string& AnimationName() const { return animation->Name(); }
    // A non-looping animation that has reached its end (it keeps its last pose).
    bool IsComplete() const { return !loop && trackTime >= animation->Duration(); }
    float AnimationTime() const { return animation->LocalTime(trackTime, loop); }
    // 0 when the mix starts, 1 when it is over (or there is none).
    float MixAlpha() const { return mixingFrom && mixDuration > 0 ? std::min(1.0f, mixTime / mixDuration) : 1.0f; }
};

// Plays animations of one rig on numbered tracks with loops and cross-fades,
// and applies them to a skeleton: track 0 first, higher tracks over it.
class RigAnimationState {
public:
    static constexpr int kMaxTracks = 16;
    // A mix interrupted by another mix keeps fading; older ones are dropped.
    static constexpr int kMaxMixDepth = 3;

    explicit RigAnimationState(std::shared_ptr<const RigData> data);

    RigAnimationStateData& Data() { return mStateData; }
    const RigAnimationStateData& Data() const { return mStateData; }

    // Replaces what `track` plays. Returns nullptr (changing nothing) for an
    // unknown name or a track outside 0..kMaxTracks-1.
    RigTrackEntry* SetAnimation(int track, std::string_view name, bool loop);
    RigTrackEntry* SetAnimation(int track, const RigAnimation* animation, bool loop);
    // The entry playing on `track`, or nullptr.
    RigTrackEntry* GetCurrent(int track);
    const RigTrackEntry* GetCurrent(int track) const;
    // Whether any track plays an animation.
    bool HasActiveTrack() const;
    int ActiveTrackCount() const;
    void ClearTrack(int track);
    void ClearTracks();

    // Advances every track by `seconds` × timeScale.
    void Update(float seconds);
    // Poses `skeleton` from its setup pose.
    void Apply(RigSkeleton& skeleton);

    float timeScale = 1;

private:
    void PoseOf(const RigTrackEntry& entry, const RigPose& setup, const RigPose& base, RigPose& out, int depth);
    static void Advance(RigTrackEntry& entry, float seconds);

    std::shared_ptr<const RigData> mData;
    RigAnimationStateData mStateData;
    std::vector<std::unique_ptr<RigTrackEntry>> mTracks;
    std::vector<RigPose> mScratch;
};

} // namespace engine
