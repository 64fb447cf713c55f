/*
 * Plays the animations of a small test rig and checks the resulting pose. Every test works on a
 * Playing, which ties one rig to a skeleton and an animation state. Time goes into the state
 * through Update, and Apply then writes the pose into the skeleton, where rotations, positions and
 * slot pictures are read. The tests go from single animations over several tracks to mixes, where
 * the entry on a track keeps the one it replaces in mixingFrom until the mix is over.
 */
#include "engine/rig/RigAnimationState.h"

#include <gtest/gtest.h>

#include "engine/rig/RigSkeleton.h"
#include "tests/engine/rig/RigTestRigs.h"

using namespace engine;

namespace {
// Members are initialised in the order they are declared, so rig has to stay first: the skeleton,
// the state and the looked-up indices are all made from it.
struct Playing {
    std::shared_ptr<const RigData> rig = rigtest::Rig();
    RigSkeleton skeleton { rig };
    RigAnimationState state { rig };
    int head = rig->FindBone("head");
    int body = rig->FindBone("body");
    int mouth = rig->FindSlot("mouth");
    int headSlot = rig->FindSlot("head");

    // Update alone moves the time but leaves the skeleton as it was; the pose shows the new time
    // after Apply.
    void Step(float seconds)
    {
        state.Update(seconds);
        state.Apply(skeleton);
    }
    float HeadRotation() const { return skeleton.Pose().bones[head].rotation; }
    const std::string& Mouth() const { return skeleton.SlotAttachmentName(mouth); }
};
}

TEST(RigAnimationStateTest, SamplesKeysLinearlySteppedAndBeyondTheEnds)
{
    Playing p;
    ASSERT_TRUE(p.state.SetAnimation(0, "normal", true));
    struct Case {
        float at;
        float rotation; // setup 10 + keyed offset
    };
    float t = 0;
    // The times are absolute, and the loop steps by the difference to the previous one. At 0.5 the
    // offset is halfway to the key of 20 at 1 s, so 10 + 10 = 20; 2.5 wraps to 0.5 and gives 20
    // again.
    for (auto c : std::initializer_list<Case> { { 0, 10 }, { 0.5f, 20 }, { 1, 30 }, { 1.5f, 20 }, { 2.5f, 20 } }) {
        p.Step(c.at - t);
        t = c.at;
        EXPECT_NEAR(p.HeadRotation(), c.rotation, 1e-3) << "at " << c.at << " (looping wraps at 2)";
    }

    Playing w;
    w.state.SetAnimation(0, "walk", false);
    w.Step(0.25f);
    EXPECT_NEAR(w.skeleton.Pose().bones[w.body].x, 25, 1e-3) << "translate adds to setup x 0";
    EXPECT_NEAR(w.skeleton.Pose().bones[w.body].y, 10 - 2.5f, 1e-3) << "translate adds to setup y 10";
    EXPECT_FLOAT_EQ(w.skeleton.Pose().bones[w.body].scaleX, 1) << "stepped holds until the next key";
    EXPECT_NEAR(w.skeleton.Pose().slots[w.headSlot].color.a, 0.75f, 1e-3);
    w.Step(0.5f);
    EXPECT_FLOAT_EQ(w.skeleton.Pose().bones[w.body].scaleY, 3);
    // The total is now 5.75 s, well past the end, and the animation was set not to loop.
    w.Step(5);
    EXPECT_NEAR(w.skeleton.Pose().bones[w.body].x, 100, 1e-3) << "a finished animation holds its last pose";
    ASSERT_NE(w.state.GetCurrent(0), nullptr);
    EXPECT_TRUE(w.state.GetCurrent(0)->IsComplete());
    EXPECT_TRUE(w.state.HasActiveTrack()) << "it stays on its track";
}

TEST(RigAnimationStateTest, AttachmentKeysSwitchSlotsAndLoop)
{
    Playing p;
    EXPECT_EQ(p.Mouth(), "closed");
    p.state.SetAnimation(0, "normal_1", true);
    p.Step(0.1f);
    EXPECT_EQ(p.Mouth(), "open");
    p.Step(0.5f);
    EXPECT_EQ(p.Mouth(), "closed");
    p.Step(0.5f); // 1.1 s: looped to 0.1
    EXPECT_EQ(p.Mouth(), "open");
}

TEST(RigAnimationStateTest, TracksAndTheirQueries)
{
    Playing p;
    EXPECT_FALSE(p.state.HasActiveTrack());
    EXPECT_EQ(p.state.GetCurrent(0), nullptr);
    EXPECT_EQ(p.state.SetAnimation(0, "missing", true), nullptr);
    // Track numbers run from 0 to kMaxTracks - 1, so both neighbours of that range are tried.
    EXPECT_EQ(p.state.SetAnimation(-1, "normal", true), nullptr);
    EXPECT_EQ(p.state.SetAnimation(RigAnimationState::kMaxTracks, "normal", true), nullptr);
    EXPECT_FALSE(p.state.HasActiveTrack()) << "refused calls change nothing";

    // A second rig with the same content: its "normal" has the right name, yet belongs to
    // different data.
    auto otherRig = rigtest::Rig();
    EXPECT_EQ(p.state.SetAnimation(0, otherRig->FindAnimation("normal"), true), nullptr) << "an animation of another rig is refused";

    p.state.SetAnimation(0, "normal", true);
    p.state.SetAnimation(2, "normal_1", true);
    EXPECT_EQ(p.state.GetCurrent(0)->AnimationName(), "normal");
    // The count is of occupied tracks, not of the highest number: 0 and 2 are in use, and 1 stays
    // empty between them.
    EXPECT_EQ(p.state.ActiveTrackCount(), 2);
    // At 0.1 s "normal" has turned the head by a tenth of 20, hence 10 + 2 = 12.
    p.Step(0.1f);
    EXPECT_NEAR(p.HeadRotation(), 12, 1e-3) << "track 2 keys only the mouth, so track 0's head stays";
    EXPECT_EQ(p.Mouth(), "open");

    p.state.ClearTrack(0);
    EXPECT_EQ(p.state.ActiveTrackCount(), 1);
    p.Step(0.1f);
    EXPECT_NEAR(p.HeadRotation(), 10, 1e-3) << "without track 0 the head returns to setup";
    p.state.ClearTracks();
    EXPECT_FALSE(p.state.HasActiveTrack());
}

TEST(RigAnimationStateTest, HigherTracksOverrideWhatTheyKey)
{
    Playing p;
    p.state.SetAnimation(0, "normal", true);
    p.state.SetAnimation(1, "turn", true);
    p.Step(0.5f);
    // The higher track replaces the value instead of adding to it: "normal" alone would give 20
    // here.
    EXPECT_NEAR(p.HeadRotation(), 350, 1e-3);
}

TEST(RigAnimationStateTest, MixesCrossFadeFromTheOldAnimation)
{
    Playing p;
    // A mix belongs to an ordered pair, so this one covers normal to walk but not the way back.
    p.state.Data().SetMix("normal", "walk", 0.5f);
    p.state.SetAnimation(0, "normal", true);
    p.Step(1); // head at 30
    RigTrackEntry* e = p.state.SetAnimation(0, "walk", true);
    ASSERT_NE(e->mixingFrom, nullptr);
    EXPECT_EQ(e->mixingFrom->AnimationName(), "normal");
    EXPECT_EQ(p.state.GetCurrent(0)->AnimationName(), "walk") << "track 0 names the new animation at once";

    p.Step(0.25f);
    // normal at 1.25 gives 10 + 15 = 25; walk keys no head, so its pose is setup 10: halfway 17.5.
    EXPECT_NEAR(p.HeadRotation(), 17.5f, 1e-3);
    // walk at 0.25 puts body x at 25; normal leaves it at 0.
    EXPECT_NEAR(p.skeleton.Pose().bones[p.body].x, 12.5f, 1e-3);
    // The mix has now run 0.25 + 0.25 = 0.5 s, its full duration, so the old entry is let go.
    p.Step(0.25f);
    EXPECT_EQ(p.state.GetCurrent(0)->mixingFrom, nullptr) << "the mix ends after its duration";
    EXPECT_NEAR(p.HeadRotation(), 10, 1e-3);

    // Without a mix for the pair the switch is immediate.
    p.state.SetAnimation(0, "normal", true);
    // Walk to normal has no duration of its own and falls back to defaultMix, which is 0 unless
    // set.
    EXPECT_EQ(p.state.GetCurrent(0)->mixingFrom, nullptr);
}

TEST(RigAnimationStateTest, MixSwitchesPicturesHalfwayAndTurnsTheShortWay)
{
    Playing p;
    p.state.Data().SetMix("normal_1", "turn", 1);
    p.state.SetAnimation(0, "normal_1", true);
    p.Step(0.1f);
    EXPECT_EQ(p.Mouth(), "open");
    p.state.SetAnimation(0, "turn", true);
    // The mix lasts 1 s, so 0.2 s is 20 %: 10 - 0.2 * 20 = 6. Blending the plain numbers would go
    // the long way round, to 10 + 0.2 * 340 = 78.
    p.Step(0.2f);
    EXPECT_EQ(p.Mouth(), "open") << "before half of the mix the old picture stays";
    // From setup 10 towards 350: the short way is -20°, 20 % of it.
    EXPECT_NEAR(p.HeadRotation(), 6, 1e-3);
    // The mix is at 0.95 and not finished. The old animation stands at 0.1 + 0.2 + 0.75 = 1.05 s,
    // which wraps to 0.05, so "closed" can come just from the new one.
    p.Step(0.75f); // the old animation has looped back to "open"
    EXPECT_EQ(p.Mouth(), "closed") << "past half the new pose's picture shows";
}

TEST(RigAnimationStateTest, InterruptedMixesStayBounded)
{
    Playing p;
    for (const char* a : { "normal", "walk", "normal_1", "turn" })
        for (const char* b : { "normal", "walk", "normal_1", "turn" })
            p.state.Data().SetMix(a, b, 10);
    const char* order[] = { "normal", "walk", "normal_1", "turn" };
    // The 40 steps add up to 0.4 s while a mix takes 10 s, so no mix ends by itself. Each switch
    // interrupts the one before, and without a limit the chain would grow to 40 entries.
    for (int i = 0; i < 40; ++i) {
        p.state.SetAnimation(0, order[i % 4], true);
        p.Step(0.01f);
    }
    int depth = 0;
    for (auto* e = p.state.GetCurrent(0); e; e = e->mixingFrom.get())
        ++depth;
    // The walk counts the current entry as well as the older ones behind it, hence the + 1.
    EXPECT_LE(depth, RigAnimationState::kMaxMixDepth + 1);
}

TEST(RigAnimationStateTest, MixDurationsAndTimeScale)
{
    RigAnimationStateData data;
    EXPECT_FLOAT_EQ(data.GetMix("a", "b"), 0);
    data.defaultMix = 0.2f;
    data.SetMix("a", "b", 0.5f);
    data.SetMix("b", "a", -3);
    EXPECT_FLOAT_EQ(data.GetMix("a", "b"), 0.5f);
    EXPECT_FLOAT_EQ(data.GetMix("b", "a"), 0) << "negative durations count as none";
    EXPECT_FLOAT_EQ(data.GetMix("a", "c"), 0.2f);

    Playing p;
    p.state.timeScale = 2;
    p.state.SetAnimation(0, "normal", true);
    // The time scale doubles the step: 0.25 s counts as 0.5 s, where the head is at 20.
    p.Step(0.25f);
    EXPECT_NEAR(p.HeadRotation(), 20, 1e-3);
    p.Step(-1);
    // A NaN added once would stay in trackTime for good, since any sum with NaN is NaN again.
    p.Step(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(p.state.GetCurrent(0)->trackTime, 0.5, 1e-6) << "bad time steps are ignored";
}
