/*
 * Checks tweens and sequences by running whole frames and comparing the results with what the
 * elapsed time predicts. A test starts tweens on local variables or nodes, advances the clock with
 * Seconds() or RunFrames(), then reads the values, the handles and the callback counts. Plain
 * value tweens run linearly unless a test sets an ease, so half the duration means half the
 * distance. The tweens write through pointers and captured references, so those locals must
 * outlive the frames run on them. The set of tweens is shared static state, which the fixture
 * clears before each of its tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "tests/testkit/TestApp.h"

using namespace engine;

namespace {

class TweenTest : public testkit::EngineTest {
protected:
    // The base fixture comes first, then the default options, so that a test which turns recycling
    // off does not change the next one. Clear() drops tweens left over from earlier tests, whose
    // target variables are gone.
    void SetUp() override
    {
        EngineTest::SetUp();
        Tweens::Setup({});
        Tweens::Clear();
    }
    // Frames of 1/60 s.
    void Seconds(double s) { RunFor(s); }
};

} // namespace

TEST(EaseTest, EndsAreFixedAndShapesAreRight)
{
    // The loop runs over the enum's numbers, so an ease placed after InOutBounce would not be
    // covered until this bound is moved.
    for (int e = 0; e <= static_cast<int>(eEase::InOutBounce); ++e) {
        EXPECT_FLOAT_EQ(EaseValue(static_cast<eEase>(e), 0), 0) << e;
        EXPECT_FLOAT_EQ(EaseValue(static_cast<eEase>(e), 1), 1) << e;
    }
    struct Case {
        eEase ease;
        float t, expected;
    };
    // The quint values are fifth powers: 0.5^5 = 0.03125, and the out form mirrors it to 1 -
    // 0.03125 = 0.96875. InOutQuint squeezes the in curve into the first half, so t = 0.25 gives
    // half of (2 × 0.25)^5. OutBounce first touches the end at t = 1 / 2.75, where 7.5625 × t² is
    // 1.
    for (auto [ease, t, expected] : std::initializer_list<Case> {
             { eEase::Linear, 0.25f, 0.25f },
             { eEase::InQuint, 0.5f, 0.03125f },
             { eEase::OutQuint, 0.5f, 0.96875f },
             { eEase::InOutQuint, 0.5f, 0.5f },
             { eEase::InOutQuint, 0.25f, 0.5f * 0.03125f },
             { eEase::InQuad, 0.5f, 0.25f },
             { eEase::OutBounce, 1 / 2.75f, 1.0f },
         })
        EXPECT_NEAR(EaseValue(ease, t), expected, 1e-5) << static_cast<int>(ease) << " at " << t;
    EXPECT_LT(EaseValue(eEase::InBack, 0.2f), 0) << "back overshoots below the start";
    EXPECT_GT(EaseValue(eEase::OutBack, 0.8f), 1) << "and beyond the end";
}

// At 1/60 s a frame, 0.5 s is 30 frames, and the first 15 bring the value to 5. Reaching the end
// also kills the tween, so OnKill runs once without a call to Kill(). The extra second shows that
// nothing runs again afterwards.
TEST_F(TweenTest, FloatReachesEndExactlyAtItsDurationAndCompletesOnce)
{
    float v = 0;
    int completes = 0, kills = 0;
    Tween t = Tweens::To(&v, 10, 0.5).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
    Seconds(0.25);
    EXPECT_NEAR(v, 5, 1e-4);
    EXPECT_TRUE(t.IsPlaying());
    Seconds(0.25);
    EXPECT_FLOAT_EQ(v, 10);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(t.IsActive());
    Seconds(1);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, EaseShapesProgress)
{
    float v = 0;
    Tweens::To(&v, 1, 1).SetEase(eEase::InQuint);
    Seconds(0.5);
    EXPECT_NEAR(v, 0.03125f, 1e-3);
}

// The first 0.25 s lie inside the delay, so nothing is written. After the other 0.25 s of delay
// the tween starts from 6 and runs for half its length: 6 + (10 - 6) × 0.5 = 8. A start value
// taken at creation would give 5 instead.
TEST_F(TweenTest, StartValueIsTakenWhenTheDelayEnds)
{
    float v = 0;
    Tweens::To(&v, 10, 1).SetDelay(0.5);
    Seconds(0.25);
    EXPECT_EQ(v, 0);
    v = 6; // changed by someone else during the delay
    Seconds(0.25 + 0.5);
    EXPECT_NEAR(v, 8, 1e-3);
}

TEST_F(TweenTest, VectorAndColourTweensWithGetterSetter)
{
    Vec2 pos { 0, 0 };
    Color c = Color::Black();
    Tweens::To([&] { return pos; }, [&](Vec2 p) { pos = p; }, Vec2 { 100, -50 }, 1);
    Tweens::To([&] { return c; }, [&](Color x) { c = x; }, Color { 1, 0.5f, 0, 0 }, 1);
    Seconds(0.5);
    EXPECT_NEAR(pos.x, 50, 1e-3);
    EXPECT_NEAR(pos.y, -25, 1e-3);
    EXPECT_NEAR(c.r, 0.5f, 1e-4);
    EXPECT_NEAR(c.a, 0.5f, 1e-4);
}

// The loop index and the time within the loop decide the value. Yoyo at 1.25 s is a quarter into
// its way back, so 10 - 2.5 = 7.5. The endless yoyo at 10.5 s has ten loops behind it and is
// running forwards again, which gives 5.
TEST_F(TweenTest, LoopsRestartAndYoyo)
{
    struct Case {
        eLoopType type;
        int loops;
        double at;
        float expected;
        bool active;
    };
    for (auto [type, loops, at, expected, active] : std::initializer_list<Case> {
             { eLoopType::Restart, 2, 1.5, 5, true },
             { eLoopType::Restart, 2, 2.0, 10, false },
             { eLoopType::Yoyo, 2, 1.5, 5, true },
             { eLoopType::Yoyo, 2, 1.25, 7.5f, true },
             { eLoopType::Yoyo, 2, 2.0, 0, false },  // an even yoyo ends where it began
             { eLoopType::Yoyo, 3, 3.0, 10, false },
             { eLoopType::Yoyo, -1, 10.5, 5, true }, // without end
             { eLoopType::Restart, -1, 7.25, 2.5f, true },
         }) {
        // An endless case leaves its tween running with a pointer to that round's v, so it has to
        // go before another frame runs.
        Tweens::Clear();
        float v = 0;
        int steps = 0;
        Tween t = Tweens::To(&v, 10, 1).SetLoops(loops, type).OnStepComplete([&] { ++steps; });
        Seconds(at);
        EXPECT_NEAR(v, expected, 1e-3) << static_cast<int>(type) << " x" << loops << " at " << at;
        EXPECT_EQ(t.IsActive(), active) << static_cast<int>(type) << " x" << loops << " at " << at;
        // The last loop counts as a step too, so two loops at 2.0 s give 2. The small addition
        // keeps the cast from losing a loop when the time lies a hair below a whole number.
        EXPECT_EQ(steps, static_cast<int>(at + 1e-6)) << "one step completion per loop passed";
    }
}

// The timeline is a from 0 to 1 s, b from 0 to 0.5, c from 0.25 to 0.75, then an empty stretch up
// to the callback at 1.5. Join starts b together with a, and neither Join nor the inserts lengthen
// the sequence here, so the duration stays 1 + 0.5.
TEST_F(TweenTest, SequenceTimelineWithInsertJoinIntervalAndCallback)
{
    float a = 0, b = 0, c = 0;
    std::vector<std::string> events;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::To(&a, 1, 1).OnComplete([&] { events.push_back("a@" + std::to_string(Time::frameCount)); }))
        .Join(Tweens::To(&b, 1, 0.5))
        .AppendInterval(0.5)
        .AppendCallback([&] { events.push_back("cb@" + std::to_string(Time::frameCount)); })
        .Insert(0.25, Tweens::To(&c, 1, 0.5))
        .InsertCallback(0, [&] { events.push_back("start@" + std::to_string(Time::frameCount)); });
    s.OnComplete([&] { events.push_back("done@" + std::to_string(Time::frameCount)); });
    EXPECT_DOUBLE_EQ(s.Duration(), 1.5);

    Seconds(0.5);
    EXPECT_NEAR(a, 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(b, 1) << "joined at the start of the appended tween";
    EXPECT_NEAR(c, 0.5f, 1e-3) << "inserted at 0.25 s";
    Seconds(1.0);
    // The frame numbers follow from 60 frames a second: a ends at frame 60 and the callback runs
    // at frame 90. The sequence's own OnComplete falls in that same frame and must come after the
    // callback. The callback at time 0 runs in the first frame, not when it is inserted.
    EXPECT_EQ(events, (std::vector<std::string> { "start@1", "a@60", "cb@90", "done@90" }));
    EXPECT_FALSE(s.IsActive());
}

// The whole sequence lasts 0.011 s, less than one frame of about 0.0167 s. A single step must
// therefore finish the tween, run the callback and complete the sequence.
TEST_F(TweenTest, SequenceSkippedOverInOneFrameStillRunsEverything)
{
    float a = 0;
    int calls = 0;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::To(&a, 1, 0.01)).AppendCallback([&] { ++calls; }).AppendInterval(0.001);
    RunFrames(1);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.IsActive());
}

// The callbacks sit on both edges of a 1 s loop, where one could easily be missed or run twice. At
// 1.5 s the second loop has begun but not ended, hence 2 starts and 1 end. The three loops finish
// at 3 s with 3 of each.
TEST_F(TweenTest, SequenceRestartLoopsRewindAndRepeatCallbacks)
{
    float v = 0;
    int starts = 0, ends = 0;
    Sequence s = Tweens::NewSequence();
    s.AppendCallback([&] { ++starts; }).Append(Tweens::To(&v, 10, 1)).AppendCallback([&] { ++ends; });
    s.SetLoops(3, eLoopType::Restart);
    Seconds(1.5);
    EXPECT_NEAR(v, 5, 1e-3) << "the second loop plays from the start value again";
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(ends, 1);
    Seconds(1.5);
    EXPECT_FLOAT_EQ(v, 10);
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(ends, 3);
    EXPECT_FALSE(s.IsActive());
}

// At 1.25 s the sequence is 0.25 s into its way back, so v is 7.5 and the callback at 0.5 has run
// once. It is crossed again at 1.5 s, before the check at 1.75 s, where v is 2.5.
TEST_F(TweenTest, SequenceYoyoPlaysBackAndRunsCallbacksOnTheWayBack)
{
    float v = 0;
    int mid = 0;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::To(&v, 10, 1)).InsertCallback(0.5, [&] { ++mid; });
    s.SetLoops(2, eLoopType::Yoyo);
    Seconds(1.25);
    EXPECT_NEAR(v, 7.5f, 1e-3);
    EXPECT_EQ(mid, 1);
    Seconds(0.5);
    EXPECT_NEAR(v, 2.5f, 1e-3);
    EXPECT_EQ(mid, 2);
    Seconds(0.25);
    EXPECT_FLOAT_EQ(v, 0);
    EXPECT_FALSE(s.IsActive());
}

// The inner yoyo takes 2 × 0.5 = 1 s inside the sequence, so the second tween runs from 1 s to 2
// s. At 0.75 s the pulse is halfway back from 2 to 1, which is 1.5.
TEST_F(TweenTest, NestedLoopsInsideASequence)
{
    // A pulse that grows and shrinks twice, then a second move from where the pulse left it.
    float scale = 1;
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::To(&scale, 2, 0.5).SetLoops(2, eLoopType::Yoyo)).Append(Tweens::To(&scale, 3, 1));
    EXPECT_DOUBLE_EQ(s.Duration(), 2);
    Seconds(0.75);
    EXPECT_NEAR(scale, 1.5f, 1e-3);
    Seconds(0.75);
    EXPECT_NEAR(scale, 2, 1e-3) << "the second tween starts from 1 and is halfway to 3";
    Seconds(0.5);
    EXPECT_FLOAT_EQ(scale, 3);
}

// A plain Kill() leaves the value where it was and skips OnComplete. Kill(true) first moves the
// value to its end and runs OnComplete, so done counts only u.
TEST_F(TweenTest, KillWithAndWithoutComplete)
{
    float v = 0, w = 0;
    int done = 0;
    Tween t = Tweens::To(&v, 10, 1).OnComplete([&] { ++done; });
    Tween u = Tweens::To(&w, 10, 1).OnComplete([&] { ++done; });
    Seconds(0.5);
    t.Kill();
    u.Kill(true);
    EXPECT_NEAR(v, 5, 1e-3);
    EXPECT_FLOAT_EQ(w, 10);
    EXPECT_EQ(done, 1);
    Seconds(1);
    EXPECT_NEAR(v, 5, 1e-3);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, KillByTargetAndIdAndCompleteByTarget)
{
    float a = 0, b = 0, c = 0;
    // Only the address of this variable serves as the key; the tweens themselves write to a and b.
    int target = 0;
    int completes = 0;
    Tweens::To(&a, 1, 1).SetTarget(&target);
    Tweens::To(&b, 1, 1).SetTarget(&target).OnComplete([&] { ++completes; });
    Tweens::To(&c, 1, 1).SetId("pulse");
    Seconds(0.5);
    EXPECT_TRUE(Tweens::IsTweening(&target));
    // The returned counts are the number of tweens affected. Both tweens with this target finish
    // here, which leaves none for the later Kill(), while the one with the id is still there for
    // KillById().
    EXPECT_EQ(Tweens::Complete(&target), 2);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(Tweens::IsTweening(&target));
    EXPECT_EQ(Tweens::Kill(&target), 0);
    EXPECT_EQ(Tweens::KillById("pulse"), 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

// An endless tween has no last loop to jump to, so Complete() leaves it running. Kill(true) must
// still end it.
TEST_F(TweenTest, CompleteOnAnEndlessTweenDoesNothing)
{
    float v = 0;
    Tween t = Tweens::To(&v, 1, 1).SetLoops(-1, eLoopType::Yoyo);
    Seconds(0.5);
    t.Complete();
    EXPECT_TRUE(t.IsActive());
    t.Kill(true);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillingFromInsideCallbacksIsSafe)
{
    float a = 0, b = 0;
    // The handle is declared before it is assigned because the callback captures it by reference
    // and reads it only when the first update runs.
    Tween self;
    self = Tweens::To(&a, 1, 1).OnUpdate([&] { self.Kill(); });
    // At 0.1 s this callback kills every tween while the engine is still working through that
    // frame, including the 5 s one that would otherwise remain.
    Tweens::To(&b, 1, 0.1).OnComplete([] { Tweens::KillAll(); });
    Tweens::To(&b, 1, 5);
    Seconds(0.2);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_GT(a, 0);
}

// Once the first tween has ended, its state is in the pool and may be handed to the next one.
// Calls through the old handle must then do nothing: a Kill() that got through would stop fresh,
// and the delay of 5 s would keep b from reaching 1 in time.
TEST_F(TweenTest, RecycledStateIsNotReachedThroughAnOldHandle)
{
    float a = 0, b = 0;
    Tween old = Tweens::To(&a, 1, 0.1);
    Seconds(0.2);
    EXPECT_FALSE(old.IsActive());
    EXPECT_GE(Tweens::PooledCount(), 1);
    Tween fresh = Tweens::To(&b, 1, 1);
    old.Kill();
    old.SetDelay(5);
    EXPECT_TRUE(fresh.IsActive());
    Seconds(1);
    EXPECT_FLOAT_EQ(b, 1);
}

TEST_F(TweenTest, WithoutRecyclingOldHandlesAreStillSafe)
{
    // With recycling off the pool stays empty, and the old handle must still not reach the new
    // tween, even though both write to the same variable.
    Tweens::Setup({ .recycleTweens = false });
    float a = 0;
    Tween old = Tweens::To(&a, 1, 0.1);
    Seconds(0.2);
    EXPECT_EQ(Tweens::PooledCount(), 0);
    Tween fresh = Tweens::To(&a, 2, 1);
    old.Kill();
    EXPECT_TRUE(fresh.IsActive());
}

// Destroying a node ends its tween without OnComplete or OnKill, so callbacks stays 0. A sequence
// goes the same way when the node of a tween inside it is destroyed.
TEST_F(TweenTest, SafeModeKillsATweenOfADestroyedNodeSilently)
{
    Node* panel = Node::Create("panel");
    int callbacks = 0;
    Tween move = Tweens::AnchorPos(panel, { 0, 500 }, 1).OnComplete([&] { ++callbacks; }).OnKill([&] { ++callbacks; });
    Node* other = Node::Create("other");
    Sequence seq = Tweens::NewSequence();
    seq.Append(Tweens::Scale(other, { 2, 2 }, 1)).OnComplete([&] { ++callbacks; });
    Seconds(0.5);
    EXPECT_NEAR(panel->Rect().anchoredPosition.y, 250, 1e-2);
    Node::Destroy(panel);
    Node::Destroy(other);
    Seconds(1);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

// The exception thrown by the setter must not leave the frame. It ends that one tween and its text
// goes into the log as a warning, while the other tween keeps running.
TEST_F(TweenTest, SafeModeStopsATweenWhoseSetterFails)
{
    float other = 0;
    Tween bad = Tweens::To([] { return 0.0f; }, [](float) { throw std::runtime_error("gone"); }, 1.0f, 1);
    Tween good = Tweens::To(&other, 1, 1);
    Seconds(0.1);
    EXPECT_FALSE(bad.IsActive());
    EXPECT_TRUE(good.IsActive());
    EXPECT_TRUE(log.Contains(eLogLevel::Warning, "gone"));
}

// With a time scale of 0 the default clock stands still, so the first value stays exactly 0. The
// unscaled tween covers half of its 1 s in the same frames.
TEST_F(TweenTest, UnscaledClockIgnoresTimeScale)
{
    float scaled = 0, unscaled = 0;
    Tweens::To(&scaled, 1, 1);
    Tweens::To(&unscaled, 1, 1).SetClock(eTweenClock::Unscaled);
    Time::timeScale = 0;
    Seconds(0.5);
    EXPECT_EQ(scaled, 0);
    EXPECT_NEAR(unscaled, 0.5f, 1e-3);
}

TEST_F(TweenTest, PauseAndRestart)
{
    float v = 0;
    Tween t = Tweens::To(&v, 10, 1);
    Seconds(0.5);
    t.Pause();
    Seconds(0.5);
    EXPECT_NEAR(v, 5, 1e-3);
    t.Play();
    Seconds(0.25);
    EXPECT_NEAR(v, 7.5f, 1e-3);
    t.Restart();
    EXPECT_FLOAT_EQ(v, 0);
    Seconds(0.5);
    EXPECT_NEAR(v, 5, 1e-3);
}

namespace {
// Starts a tween from within a component's update, so that its first step can be checked against
// the frame that made it.
class Starter : public Component {
public:
    float* value = nullptr;
    void Update() override
    {
        if (Time::frameCount == 3)
            Tweens::To(value, 1, 0.5);
    }
};
}

// The tween is made in frame 3 and lasts 30 frames, so it ends in frame 33. After 3 + 29 = 32
// frames it must be short of the end. Counting the frame that made it would finish one frame
// early.
TEST_F(TweenTest, ATweenMadeDuringAFrameCountsFromTheNextLikeAWait)
{
    float v = 0;
    Node::Create("n")->AddComponent<Starter>()->value = &v;
    RunFrames(3);
    EXPECT_EQ(v, 0);
    RunFrames(29);
    EXPECT_LT(v, 1);
    RunFrames(1);
    EXPECT_FLOAT_EQ(v, 1) << "0.5 s after the frame that made it";
}

TEST_F(TweenTest, ShakeReturnsToRestStaysWithinStrengthAndFadesOut)
{
    // A fixed seed makes the random offsets the same in every run, so the limits below cannot fail
    // by chance.
    Tweens::SetRandomSeed(7);
    Node* n = Node::Create("n");
    n->Rect().anchoredPosition = { 100, 200 };
    float maxEarly = 0, maxLate = 0, maxAll = 0;
    bool whole = true;
    Tweens::ShakeAnchorPos(n, 1, { 30, 30 }, 10, 90, true, true).OnUpdate([&] {
        Vec2 off = n->Rect().anchoredPosition - Vec2 { 100, 200 };
        float len = off.Length();
        maxAll = std::max(maxAll, len);
        (Time::frameCount <= 30 ? maxEarly : maxLate) = std::max(Time::frameCount <= 30 ? maxEarly : maxLate, len);
        Vec2 p = n->Rect().anchoredPosition;
        whole = whole && p.x == std::round(p.x) && p.y == std::round(p.y);
    });
    Seconds(1);
    EXPECT_EQ(n->Rect().anchoredPosition, (Vec2 { 100, 200 }));
    EXPECT_GT(maxAll, 5);
    // The extra 1 allows for snapping: rounding moves each axis by up to 0.5, which can lengthen
    // the offset by about 0.71.
    EXPECT_LE(maxAll, 30 * 1.0f + 1);
    EXPECT_LT(maxLate, maxEarly);
    EXPECT_TRUE(whole) << "snapping keeps whole units";
}

// A reset drops tweens without running OnKill and makes their handles inactive. The backend is set
// again before more frames run, and a new tween must then work as usual.
TEST_F(TweenTest, EngineResetDropsEveryTween)
{
    float v = 0;
    int calls = 0;
    Tween t = Tweens::To(&v, 1, 1).OnKill([&] { ++calls; });
    engine::Engine::Instance().Reset();
    engine::Engine::Instance().SetBackend(&backend);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    float w = 0;
    Tweens::To(&w, 1, 0.5);
    Seconds(0.5);
    EXPECT_FLOAT_EQ(w, 1) << "the frame system is added again to the new scene";
    EXPECT_EQ(calls, 0);
}

// Each incremental loop adds its change to where the last one ended, and the angle is not wrapped.
// At 0.15 s half a loop gives -90, and at 0.75 s two and a half loops give 2.5 × -180 = -450.
TEST_F(TweenTest, IncrementalLoopsAddUpWithoutEnd)
{
    // The loading mark: −180° every 0.3 s, for ever.
    Node* mark = Node::Create("mark");
    Tween spin = Tweens::Rotate(mark, -180, 0.3).SetLoops(-1, eLoopType::Incremental);
    Seconds(0.15);
    EXPECT_NEAR(mark->Rect().localRotation, -90, 1e-2);
    Seconds(0.6);
    EXPECT_NEAR(mark->Rect().localRotation, -450, 1e-2);
    EXPECT_TRUE(spin.IsActive());
    // The tween can be found by the node because Rotate() makes the node its target.
    Tweens::Kill(mark);
    Seconds(0.3);
    EXPECT_NEAR(mark->Rect().localRotation, -450, 1e-2);
}

TEST_F(TweenTest, EyeOpeningScaleSequence)
{
    // Two yoyo pulses, a wider pulse, then the final opening, each after a pause.
    Vec2 scale { 1, 1 };
    auto to = [&](Vec2 end, double d) {
        return Tweens::To([&] { return scale; }, [&](Vec2 v) { scale = v; }, end, d);
    };
    bool canNext = false;
    Sequence s = Tweens::NewSequence();
    // The pulses run from 0.5 to 2.5 s and from 2.8 to 4.4 s, and the opening from 4.6 to 5.6 s.
    // The callback at 4.5 s thus falls in the last pause, before the opening starts.
    s.AppendInterval(0.5)
        .Append(to({ 1.1f, 1.4f }, 1).SetLoops(2, eLoopType::Yoyo))
        .AppendInterval(0.3)
        .Append(to({ 1.2f, 2.1f }, 0.8).SetLoops(2, eLoopType::Yoyo))
        .AppendInterval(0.2)
        .Append(to({ 2.5f, 7 }, 1))
        .InsertCallback(4.5, [&] { canNext = true; });
    EXPECT_NEAR(s.Duration(), 0.5 + 2 + 0.3 + 1.6 + 0.2 + 1, 1e-9);
    Seconds(1.5);
    EXPECT_NEAR(scale.y, 1.4f, 1e-3);
    Seconds(1.0);
    EXPECT_NEAR(scale.y, 1, 1e-3);
    // 2.5 s are 150 frames, so 119 more make 269, one short of the 270 frames in 4.5 s.
    RunFrames(119);
    EXPECT_FALSE(canNext);
    RunFrames(1);
    EXPECT_TRUE(canNext) << "4.5 s after the start";
    Seconds(1.2);
    EXPECT_EQ(scale, (Vec2 { 2.5f, 7 }));
}

// The prepended interval shifts what is already there: a runs from 0.25 to 0.75 s and the inner
// sequence from 0.75 to 1.25 s. At 0.5 s a is halfway and b has not begun. Kill(true) must finish
// both, the part not yet started included, and run each callback once.
TEST_F(TweenTest, NestedSequencePrependAndKillWithCompleteRunEverythingOnce)
{
    float a = 0, b = 0;
    int inner = 0, outer = 0, cb = 0;
    Sequence in = Tweens::NewSequence();
    in.Append(Tweens::To(&b, 1, 0.5)).AppendCallback([&] { ++cb; });
    in.OnComplete([&] { ++inner; });
    Sequence out = Tweens::NewSequence();
    out.Append(Tweens::To(&a, 1, 0.5)).Append(in).PrependInterval(0.25);
    out.OnComplete([&] { ++outer; });
    EXPECT_DOUBLE_EQ(out.Duration(), 1.25);
    Seconds(0.5);
    EXPECT_NEAR(a, 0.5f, 1e-3) << "everything starts 0.25 s later";
    EXPECT_EQ(b, 0);
    out.Kill(true);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_EQ(cb, 1);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
    EXPECT_FALSE(in.IsActive()) << "the nested sequence went with its owner";
    Seconds(1);
    EXPECT_EQ(cb + inner + outer, 3);
}

// The refused tween adds no length to the sequence and leaves a warning. It keeps its own clock,
// so 0.1 + 0.9 s bring it to its end.
TEST_F(TweenTest, ATweenThatAlreadyPlaysCannotJoinASequence)
{
    float a = 0;
    Tween playing = Tweens::To(&a, 1, 1);
    Seconds(0.1);
    Sequence s = Tweens::NewSequence();
    s.Append(playing);
    EXPECT_DOUBLE_EQ(s.Duration(), 0);
    EXPECT_TRUE(log.Contains(eLogLevel::Warning, "cannot be added"));
    Seconds(0.9);
    EXPECT_FLOAT_EQ(a, 1) << "it plays on by itself";
}
