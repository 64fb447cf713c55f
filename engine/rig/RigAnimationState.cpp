/*
 * Plays animations on tracks and layers the results into a skeleton's pose. SetAnimation puts a
 * new entry on a track and hangs the replaced one below it as mixingFrom when a mix time is set.
 * Update moves the clocks and drops entries whose fade is over; Apply then computes the pose
 * without changing any clock. Bone and slot indices are not checked while posing, so both
 * SetAnimation and Apply first make sure that they deal with the same rig data.
 */
#include "engine/rig/RigAnimationState.h"

#include <cmath>

#include "engine/rig/RigSkeleton.h"

namespace engine {

namespace {
    // Blends towards `to` along the shorter way round, so a mix from 350° to 10° turns 20°.
    float LerpAngle(float from, float to, float t)
    {
        // remainder brings the difference into -180 to 180: 10 - 350 = -340 becomes 20. The result
        // is not wrapped, so the end of that mix reads 370, not 10.
        float d = std::remainder(to - from, 360.0f);
        return from + d * t;
    }

    Color LerpColor(const Color& a, const Color& b, float t)
    {
        return { Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t) };
    }

    // Writes lerp(from, to, t) into `to`.
    void BlendInto(const RigPose& from, RigPose& to, float t)
    {
        for (size_t i = 0; i < to.bones.size(); ++i) {
            const RigBonePose& a = from.bones[i];
            RigBonePose& b = to.bones[i];
            b.x = Lerp(a.x, b.x, t);
            b.y = Lerp(a.y, b.y, t);
            b.rotation = LerpAngle(a.rotation, b.rotation, t);
            b.scaleX = Lerp(a.scaleX, b.scaleX, t);
            b.scaleY = Lerp(a.scaleY, b.scaleY, t);
        }
        for (size_t i = 0; i < to.slots.size(); ++i) {
            // Pictures cannot fade into each other part by part: they switch halfway.
            if (t < 0.5f)
                to.slots[i].attachment = from.slots[i].attachment;
            to.slots[i].color = LerpColor(from.slots[i].color, to.slots[i].color, t);
        }
    }
}

RigAnimationState::RigAnimationState(std::shared_ptr<const RigData> data)
    : mData(std::move(data))
{
    // One pose per mix level and one for the layer below; sized once so
    // references into it stay valid.
    mScratch.resize(kMaxMixDepth + 2);
}

RigTrackEntry* RigAnimationState::SetAnimation(int track, std::string_view name, bool loop)
{
    return SetAnimation(track, mData->FindAnimation(name), loop);
}

RigTrackEntry* RigAnimationState::SetAnimation(int track, const RigAnimation* animation, bool loop)
{
    // A name that FindAnimation does not know arrives here as null.
    if (!animation || track < 0 || track >= kMaxTracks)
        return nullptr;
    // An animation of another rig would index bones this rig does not have.
    const auto& own = mData->Animations();
    // The rig keeps its animations in one contiguous block, so membership is a check of the
    // pointer against that block's bounds.
    if (own.empty() || animation < own.data() || animation >= own.data() + own.size())
        return nullptr;
    // Skipped lower tracks stay null. Growing the vector moves the owning pointers, not the
    // entries, so entry pointers handed out earlier remain valid.
    if (static_cast<int>(mTracks.size()) <= track)
        mTracks.resize(track + 1);
    auto entry = std::make_unique<RigTrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    if (auto& old = mTracks[track]) {
        float mix = mStateData.GetMix(old->AnimationName(), animation->Name());
        if (mix > 0) {
            entry->mixDuration = mix;
            // Bound the chain of fading entries.
            RigTrackEntry* e = old.get();
            // With kMaxMixDepth at 3, two steps lead from the replaced entry to the third fading
            // one. Cutting what hangs below it leaves at most three entries fading under the new
            // one.
            for (int depth = 1; e && depth < kMaxMixDepth; ++depth)
                e = e->mixingFrom.get();
            if (e)
                e->mixingFrom.reset();
            entry->mixingFrom = std::move(old);
        }
    }
    // Without a mix the old entry is still owned here and is destroyed by this assignment, which
    // makes a hard cut.
    mTracks[track] = std::move(entry);
    return mTracks[track].get();
}

RigTrackEntry* RigAnimationState::GetCurrent(int track)
{
    return track >= 0 && track < static_cast<int>(mTracks.size()) ? mTracks[track].get() : nullptr;
}

const RigTrackEntry* RigAnimationState::GetCurrent(int track) const
{
    return track >= 0 && track < static_cast<int>(mTracks.size()) ? mTracks[track].get() : nullptr;
}

bool RigAnimationState::HasActiveTrack() const { return ActiveTrackCount() > 0; }

int RigAnimationState::ActiveTrackCount() const
{
    int n = 0;
    // A finished non-looping entry still counts, because it holds its last pose until the track is
    // cleared or replaced.
    for (const auto& t : mTracks)
        n += t ? 1 : 0;
    return n;
}

void RigAnimationState::ClearTrack(int track)
{
    if (track >= 0 && track < static_cast<int>(mTracks.size()))
        mTracks[track].reset();
}

void RigAnimationState::ClearTracks() { mTracks.clear(); }

// The entry fading out keeps playing at its own timeScale. The mix clock ignores the entry's
// timeScale, so slowing an animation does not stretch its fade. Releasing mixingFrom also frees
// whatever was still fading below it.
void RigAnimationState::Advance(RigTrackEntry& entry, float seconds)
{
    entry.trackTime += static_cast<double>(seconds) * entry.timeScale;
    if (!entry.mixingFrom)
        return;
    Advance(*entry.mixingFrom, seconds);
    entry.mixTime += seconds;
    if (entry.mixTime >= entry.mixDuration)
        entry.mixingFrom.reset();
}

void RigAnimationState::Update(float seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return;
    seconds *= timeScale;
    for (auto& t : mTracks)
        if (t)
            Advance(*t, seconds);
}

// Poses the entry over `base`, then blends from the pose of the entry it replaces, computed the
// same way over the same base. Level `depth` writes to its own scratch pose and deeper levels use
// the following ones, so a result is not overwritten before it is blended. `out` must not be
// `base`, which has to survive the recursion.
void RigAnimationState::PoseOf(const RigTrackEntry& entry, const RigPose& setup, const RigPose& base, RigPose& out, int depth)
{
    out = base;
    entry.animation->Apply(setup, out, entry.AnimationTime());
    if (entry.mixingFrom && depth < kMaxMixDepth) {
        RigPose& from = mScratch[depth];
        PoseOf(*entry.mixingFrom, setup, base, from, depth + 1);
        BlendInto(from, out, entry.MixAlpha());
    }
}

void RigAnimationState::Apply(RigSkeleton& skeleton)
{
    if (skeleton.DataPtr() != mData)
        return;
    const RigPose& setup = mData->SetupPose();
    RigPose& pose = skeleton.Pose();
    pose = setup;
    RigPose& base = mScratch[kMaxMixDepth + 1];
    for (const auto& t : mTracks) {
        if (!t)
            continue;
        // The lower tracks' result is copied because PoseOf overwrites `pose` while still reading
        // the base. Values this track does not key therefore show the track beneath.
        base = pose;
        PoseOf(*t, setup, base, pose, 0);
    }
}

} // namespace engine
