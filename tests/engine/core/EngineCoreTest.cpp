/*
 * Steps a test engine frame by frame and checks when components and their coroutine steps run, in
 * which order, and what ends them. Lifecycle tests attach probes that append to one shared event
 * list, which is emptied before each test, while step tests keep their results in the component or
 * in locals. Nothing moves between calls to RunFrames, RunFor or Engine::Step, so an assertion
 * placed before such a call sees only what happened synchronously. Expected frame numbers count
 * from 1 for the first frame, and expected delays rest on frames of 1/60 s.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/AnimationRate.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "tests/testkit/TestApp.h"

using namespace engine;

namespace {

// One list for all probes, so entries of different nodes can be compared in the order they
// happened.
std::vector<std::string> gEvents;

class Probe : public Component {
public:
    explicit Probe(std::string name)
        : mName(std::move(name))
    {
    }
    void Awake() override { gEvents.push_back(mName + ".Awake"); }
    // The frame number goes into the entry so that a test can tell in which frame Start ran, not
    // only that it ran.
    void Start() override { gEvents.push_back(mName + ".Start@" + std::to_string(Time::frameCount)); }
    void Update() override { ++updates; }
    void OnDestroy() override { gEvents.push_back(mName + ".OnDestroy"); }
    void OnApplicationPause(bool p) override { gEvents.push_back(mName + (p ? ".Pause" : ".Resume")); }
    void OnApplicationQuit() override { gEvents.push_back(mName + ".Quit"); }
    int updates = 0;
    std::string mName;
};

class LifecycleTest : public testkit::EngineTest {
protected:
    // gEvents is a global and outlives a test. Without the clear, the exact comparison with a
    // single "p.Awake" entry would also see entries of tests that ran earlier in the same process.
    void SetUp() override
    {
        EngineTest::SetUp();
        gEvents.clear();
    }
};

} // namespace

TEST_F(LifecycleTest, AwakeAtOnceStartBeforeFirstUpdateDestroyAtEndOfFrame)
{
    auto* node = Node::Create("a");
    auto* probe = node->AddComponent<Probe>("p");
    // The whole list is compared, not just its end: AddComponent has already called Awake, and
    // Start has not run yet.
    EXPECT_EQ(gEvents, std::vector<std::string>({ "p.Awake" }));
    RunFrames(1);
    EXPECT_EQ(gEvents.back(), "p.Start@1");
    EXPECT_EQ(probe->updates, 1);

    // Destroyed mid-frame: it still updates in that frame's remaining phases
    // only if already walked; OnDestroy runs at the end of the frame.
    Node::Destroy(node);
    // Destroy only marks the node. The newest entry is still the one from Start, until the next
    // frame has run to its end.
    EXPECT_EQ(gEvents.back(), "p.Start@1");
    RunFrames(1);
    EXPECT_EQ(gEvents.back(), "p.OnDestroy");
    EXPECT_EQ(Root()->ChildCount(), 0u);
}

TEST_F(LifecycleTest, DestroyingAParentDestroysChildrenOnce)
{
    auto* parent = Node::Create("parent");
    auto* child = Node::Create("child", parent);
    child->AddComponent<Probe>("c");
    parent->AddComponent<Probe>("p");
    // The child is due for destruction twice, once by its own call and once through its parent.
    // The count of 2 below is one OnDestroy for each probe; a child destroyed twice would make it
    // 3.
    Node::Destroy(child);
    Node::Destroy(parent);
    RunFrames(1);
    int destroyed = 0;
    for (auto& e : gEvents)
        destroyed += e.ends_with("OnDestroy");
    EXPECT_EQ(destroyed, 2);
}

TEST_F(LifecycleTest, InactiveNodesDoNotUpdateAndPauseQuitReachEveryone)
{
    auto* a = Node::Create("a");
    auto* pa = a->AddComponent<Probe>("a");
    auto* b = Node::Create("b");
    auto* pb = b->AddComponent<Probe>("b");
    // b gets its Awake while active and is switched off before its first frame, so its update
    // count must stay at 0 rather than stop at some later value.
    b->SetActive(false);
    RunFrames(3);
    EXPECT_EQ(pa->updates, 3);
    EXPECT_EQ(pb->updates, 0);
    Engine::Instance().SetApplicationPaused(true);
    Engine::Instance().Quit();
    RunFrames(1);
    EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), "a.Pause"), gEvents.end());
    // b is still inactive here, so its Quit entry shows that application-wide calls do not follow
    // the rule that holds for Update. The list also holds Awake entries and more, hence a search
    // instead of a look at the end.
    EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), "b.Quit"), gEvents.end());
}

TEST_F(LifecycleTest, ThrowingUpdateDoesNotStopOthers)
{
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // The thrower is added first, so in each frame its exception comes before p's turn. p reaches
    // 2 updates only if the exception is caught around the single component and not around the
    // whole walk.
    Node::Create("t")->AddComponent<Thrower>();
    auto* p = Node::Create("p")->AddComponent<Probe>("p");
    RunFrames(2);
    EXPECT_EQ(p->updates, 2);
    EXPECT_TRUE(log.Contains(eLogLevel::Exception, "boom"));
}

TEST_F(LifecycleTest, FindBySlashPathAndSiblingOrder)
{
    auto* top = Node::Create("Top");
    auto* menu = Node::Create("Menu", top);
    auto* a = Node::Create("A", menu);
    auto* b = Node::Create("B", menu);
    // The path starts below the node that Find is called on, so Root's own name is not part of it.
    EXPECT_EQ(Root()->Find("Top/Menu/B"), b);
    EXPECT_EQ(Root()->Find("Top/Nope"), nullptr);
    // The order goes from A, B to B, A, which moves a from index 0 to 1 without a call on a
    // itself.
    b->SetAsFirstSibling();
    EXPECT_EQ(menu->Child(0), b);
    EXPECT_EQ(a->SiblingIndex(), 1);
    menu->SetParent(a); // would be a cycle: ignored
    EXPECT_EQ(menu->Parent(), top);
}

TEST_F(LifecycleTest, KeptHierarchyActivityMatchesTheParentsAfterEveryChange)
{
    // A small tree changed at random (fixed seed): activity toggled, nodes
    // moved (also under inactive parents) and created; after each change every
    // node's kept flag must equal a walk up its parents, and the activity
    // version must move whenever the answer for any node could have changed.
    std::vector<Node*> nodes { Node::Create("n0") };
    uint32_t seed = 12345;
    // A linear congruential generator that relies on the defined wrap-around of uint32_t. The low
    // 8 bits are dropped because they repeat after short periods in such a generator. n must not
    // be 0. Adding or removing a call shifts the whole sequence that follows.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // The reference answer, worked out afresh on each call: the node itself and its ancestors must
    // all be active. It uses only ActiveSelf and Parent, so it does not depend on the kept flag
    // under test.
    auto walked = [](const Node* n) {
        for (; n; n = n->Parent())
            if (!n->ActiveSelf())
                return false;
        return true;
    };
    // Flags stand in the order of nodes. Nodes are only ever appended, so the same index means the
    // same node in an earlier and a later snapshot.
    auto snapshot = [&] {
        std::vector<bool> flags;
        for (Node* n : nodes)
            flags.push_back(n->ActiveInHierarchy());
        return flags;
    };
    for (int step = 0; step < 400; ++step) {
        auto flagsBefore = snapshot();
        uint64_t versionBefore = Node::ActivityVersion();
        Node* n = nodes[next(uint32_t(nodes.size()))];
        switch (next(3)) {
        case 0: n->SetActive(!n->ActiveSelf()); break;
        // About one move in four passes nullptr. Otherwise the new parent is picked from all
        // nodes, so it can be the node itself or one of its descendants, and the flags must stay
        // right after such a call too.
        case 1: n->SetParent(next(4) == 0 ? nullptr : nodes[next(uint32_t(nodes.size()))]); break;
        default:
            // The cap keeps the tree small enough for toggles and moves to hit related nodes
            // often. Once there are 12 nodes, this choice changes nothing.
            if (nodes.size() < 12)
                nodes.push_back(Node::Create("n" + std::to_string(nodes.size()), n));
        }
        for (Node* m : nodes)
            ASSERT_EQ(m->ActiveInHierarchy(), walked(m)) << "step " << step << ", node " << m->Name();
        // A node created in this step has no earlier flag. It is given its present one, so 5 old
        // flags against 6 new ones differ only if one of the first 5 changed. If no node was
        // added, resize does nothing.
        flagsBefore.resize(nodes.size(), walked(nodes.back()));
        // The check goes one way only: the version may move without a changed flag, but a changed
        // flag with an unmoved version fails, since whoever compares versions would go on using
        // old answers.
        if (snapshot() != flagsBefore) {
            ASSERT_NE(Node::ActivityVersion(), versionBefore) << "step " << step;
        }
    }
}

TEST_F(LifecycleTest, UpdateAndLateUpdateReachExactlyTheComponentsThatHaveThem)
{
    struct LateOnly : Component {
        void LateUpdate() override { ++late; }
        int late = 0;
    };
    // Update comes from Probe and LateUpdate from this type, so the test also covers overrides
    // spread over two levels of inheritance.
    struct Both : Probe {
        Both()
            : Probe("both")
        {
        }
        void LateUpdate() override { ++late; }
        int late = 0;
    };
    auto* lateOnly = Node::Create("l")->AddComponent<LateOnly>();
    auto* both = Node::Create("b")->AddComponent<Both>();
    RunFrames(3);
    EXPECT_EQ(lateOnly->late, 3);
    EXPECT_EQ(both->updates, 3);
    EXPECT_EQ(both->late, 3);
    // Switched off and on again: calls stop and come back.
    lateOnly->enabled = false;
    // The two ways to switch off are tested side by side: the component's own enabled flag above,
    // its node's activity here.
    both->GetNode()->SetActive(false);
    RunFrames(2);
    lateOnly->enabled = true;
    both->GetNode()->SetActive(true);
    RunFrames(2);
    // 3 frames before the pause, 0 during its 2 frames and 2 after it make 5. A count of 7 would
    // mean that the calls never stopped.
    EXPECT_EQ(lateOnly->late, 5);
    EXPECT_EQ(both->updates, 5);
    EXPECT_EQ(both->late, 5);
}

TEST_F(LifecycleTest, AComponentSwitchedByAnotherUpdateIsCalledInThatFrameOnlyWhenItComesLater)
{
    // first, target and last are added in that order; first's or last's
    // Update switches target's node on or off in frame 2. Components are
    // called in the order they were added, each if active when its turn comes.
    struct Switcher : Component {
        std::function<void()> onUpdate;
        void Update() override
        {
            if (onUpdate)
                onUpdate();
        }
    };
    struct Case {
        const char* what;
        // byLast chooses which switcher acts, the one called after the target or the one before
        // it. The switch always flips startsActive.
        bool byLast, startsActive;
        int targetUpdatesAfterTwoFrames;
    };
    // Frame 1 changes nothing, so a target that starts active has 1 update by then and one that
    // starts inactive has 0. In frame 2 a switch by first counts at once, giving 0 + 1 and 1 + 0;
    // a switch by last comes after the target's turn, giving 0 + 0 and 1 + 1.
    for (const Case& c : std::vector<Case> {
             { "switched on by an earlier one: called in that frame", false, false, 1 },
             { "switched on by a later one: called from the next frame", true, false, 0 },
             { "switched off by an earlier one: not called in that frame", false, true, 1 },
             { "switched off by a later one: still called in that frame", true, true, 2 },
         }) {
        SCOPED_TRACE(c.what);
        Engine::Instance().Reset();
        auto* first = Node::Create("first")->AddComponent<Switcher>();
        auto* target = Node::Create("target")->AddComponent<Probe>("t");
        auto* last = Node::Create("last")->AddComponent<Switcher>();
        // The target is still active here, so its Start is out of the way before the measured
        // frames. This frame also counts one update, which is why the counter is set back to 0
        // afterwards.
        RunFrames(1); // all started
        target->updates = 0;
        target->GetNode()->SetActive(c.startsActive);
        int frame = 0;
        (c.byLast ? last : first)->onUpdate = [&] {
            // The callback holds this pass's locals by reference, so it must not be called once
            // the pass is over. No frame is stepped between the end of a pass and the Reset that
            // opens the next.
            if (++frame == 1) // the first frame below
                return;
            if (frame == 2)
                target->GetNode()->SetActive(!c.startsActive);
        };
        RunFrames(2);
        EXPECT_EQ(target->updates, c.targetUpdatesAfterTwoFrames);
    }
}

TEST_F(LifecycleTest, AComponentStartedLateIsCalledInTheOrderItWasAddedAfterOthersWereDestroyed)
{
    struct Logger : Component {
        std::string name;
        std::vector<std::string>* log = nullptr;
        void Update() override { log->push_back(name); }
    };
    // Hides the fixture's own log, which other tests search for logged exceptions.
    std::vector<std::string> log;
    std::vector<Logger*> all;
    for (const char* name : { "a", "late", "b", "gone", "c", "d" }) {
        auto* l = Node::Create(name)->AddComponent<Logger>();
        l->name = name;
        l->log = &log;
        all.push_back(l);
    }
    // Switched off before the first frame, so the other five start while this one is still
    // waiting, although it was added second.
    all[1]->GetNode()->SetActive(false);
    RunFrames(1);
    // Takes out an entry between b and c. The removal happens at the end of the next frame, so
    // that frame has to run before late is switched on.
    Node::Destroy(all[3]->GetNode());
    RunFrames(1);
    all[1]->GetNode()->SetActive(true); // starts in the frame after a gap was left
    log.clear();
    RunFrames(1);
    // late started last but is called second, its place by order of adding. Putting it at the end,
    // or into the place that gone left, would give another list.
    EXPECT_EQ(log, std::vector<std::string>({ "a", "late", "b", "c", "d" }));
}

// ---- asynchronous steps ----

namespace {

class Stepper : public Component {
public:
    std::vector<std::string> trace;

    Task Timed()
    {
        trace.push_back("begin@" + std::to_string(Time::frameCount));
        co_await NextFrame();
        trace.push_back("next@" + std::to_string(Time::frameCount));
        co_await WaitSeconds(0.5);
        trace.push_back("half@" + std::to_string(Time::frameCount));
    }
    // out refers to a local of the awaiting step. That is sound because the awaiting coroutine's
    // frame, with its locals, stays alive while it is suspended here.
    Task Inner(int& out)
    {
        co_await WaitSeconds(0.1);
        out = 42;
    }
    Task Outer()
    {
        int value = 0;
        co_await Inner(value);
        trace.push_back("inner=" + std::to_string(value));
    }
    // The count goes up after the wait, so starting the step adds nothing and each later
    // resumption adds one.
    Task Forever()
    {
        for (;;) {
            co_await NextFrame();
            ++ticks;
        }
    }
    // Thrown after the first wait, so the exception comes up while a frame resumes the step and
    // not inside the call to StartCoroutine.
    Task ThrowsLater()
    {
        co_await NextFrame();
        throw std::runtime_error("step broke");
    }
    // The step stops its owner's steps while it is itself running. It cannot be cut off in the
    // middle, so "after-stop" is still recorded; the next co_await is where it ends for good.
    Task StopsItself()
    {
        co_await NextFrame();
        StopAllCoroutines();
        trace.push_back("after-stop");
        co_await NextFrame();
        trace.push_back("never");
    }
    int ticks = 0;
};

// Makes the end of a coroutine frame visible: as a local of a step, it is destroyed together with
// that frame. The bool must outlive the step.
struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
};

class StepTest : public testkit::EngineTest { };

} // namespace

TEST_F(StepTest, RunsToFirstWaitAtOnceThenOnFrames)
{
    auto* s = Node::Create("s")->AddComponent<Stepper>();
    RunFrames(1); // frame 1
    // Started between frames, the step runs inside this call up to its first co_await, so its
    // first entry carries the number of the frame already done, 1.
    s->StartCoroutine(s->Timed());
    EXPECT_EQ(s->trace, std::vector<std::string>({ "begin@1" }));
    RunFrames(1);
    EXPECT_EQ(s->trace.back(), "next@2");
    RunFor(0.5 - 1.0 / 60); // 29 frames: not yet
    EXPECT_EQ(s->trace.size(), 2u);
    RunFrames(1);
    // The half second starts at frame 2, where the step resumed. 0.5 s is 30 frames of 1/60 s, and
    // 2 + 30 = 32.
    EXPECT_EQ(s->trace.back(), "half@32");
}

TEST_F(StepTest, ScaledWaitFollowsTimeScaleRealtimeDoesNot)
{
    struct Both : Component {
        bool scaled = false, real = false;
        Task S()
        {
            co_await WaitSeconds(1);
            scaled = true;
        }
        Task R()
        {
            co_await WaitRealtime(1);
            real = true;
        }
    };
    auto* b = Node::Create("b")->AddComponent<Both>();
    // At half speed, 1.02 s of real time brings only 0.51 s of scaled time, so just the realtime
    // wait is over. After 2.02 s the scaled clock has moved 1.01 s and the other wait ends too.
    Time::timeScale = 0.5f;
    b->StartCoroutine(b->S());
    b->StartCoroutine(b->R());
    RunFor(1.02);
    EXPECT_TRUE(b->real);
    EXPECT_FALSE(b->scaled);
    RunFor(1.0);
    EXPECT_TRUE(b->scaled);
}

TEST_F(StepTest, WaitUntilAndNestedSteps)
{
    auto* s = Node::Create("s")->AddComponent<Stepper>();
    bool go = false;
    struct W : Component {
        bool done = false;
        Task Run(bool& flag)
        {
            // The flag is reached by reference all the way to the test's local go, so the
            // condition sees the later change. A captured copy would stay false for good.
            co_await WaitUntil([&flag] { return flag; });
            done = true;
        }
    };
    auto* w = s->GetNode()->AddComponent<W>();
    w->StartCoroutine(w->Run(go));
    RunFrames(5);
    EXPECT_FALSE(w->done);
    go = true;
    RunFrames(1);
    EXPECT_TRUE(w->done);

    s->StartCoroutine(s->Outer());
    RunFor(0.2);
    // Outer's value starts at 0, so 42 proves that Outer went on only after Inner had waited and
    // written its result.
    EXPECT_EQ(s->trace.back(), "inner=42");
}

TEST_F(StepTest, StopAllAndDestroyEndStepsAndFreeTheirFrames)
{
    struct Holder : Component {
        Task Hold(bool* freed)
        {
            Guard g { freed };
            // Far longer than the test runs, so the guard can only fire because the suspended
            // frame was destroyed, never because the wait ended.
            co_await WaitSeconds(100);
        }
        Task Nested(bool* freed) { co_await Hold(freed); }
    };
    auto* node = Node::Create("h");
    auto* h = node->AddComponent<Holder>();
    bool freedA = false, freedB = false;
    h->StartCoroutine(h->Hold(&freedA));
    h->StartCoroutine(h->Nested(&freedB));
    // The nested step counts as one: the Hold it awaits belongs to it and is not a running
    // coroutine of its own.
    EXPECT_EQ(h->RunningCoroutines(), 2u);
    h->StopAllCoroutines();
    // No frame has run since the stop, so the coroutine frames must be freed within the call
    // itself. For the nested step this includes the inner frame that holds the guard.
    EXPECT_TRUE(freedA);
    EXPECT_TRUE(freedB);
    EXPECT_EQ(h->RunningCoroutines(), 0u);

    bool freedC = false;
    h->StartCoroutine(h->Nested(&freedC));
    // Unlike StopAllCoroutines, this takes effect at the end of a frame, so the flag is read only
    // after one has run.
    Node::Destroy(node);
    RunFrames(1);
    EXPECT_TRUE(freedC);
}

TEST_F(StepTest, AStepThatStopsItsOwnerFinishesItsCurrentRunOnly)
{
    auto* s = Node::Create("s")->AddComponent<Stepper>();
    s->StartCoroutine(s->StopsItself());
    s->StartCoroutine(s->Forever());
    RunFrames(3);
    EXPECT_EQ(s->trace, std::vector<std::string>({ "after-stop" }));
    // Forever may or may not get one turn before the stop, depending on which of the two steps is
    // resumed first. Both outcomes are accepted, but no second tick.
    EXPECT_LE(s->ticks, 1);
    EXPECT_EQ(s->RunningCoroutines(), 0u);
}

TEST_F(StepTest, StepFailureIsLoggedAndOthersGoOn)
{
    auto* s = Node::Create("s")->AddComponent<Stepper>();
    s->StartCoroutine(s->ThrowsLater());
    s->StartCoroutine(s->Forever());
    RunFrames(3);
    EXPECT_TRUE(log.Contains(eLogLevel::Exception, "step broke"));
    // One tick for each of the 3 frames, including the one in which the other step threw.
    EXPECT_EQ(s->ticks, 3);
}

TEST_F(StepTest, InvokeRunsOnceAfterItsDelayAndStopsWithTheComponent)
{
    auto* s = Node::Create("s")->AddComponent<Stepper>();
    int calls = 0;
    s->Invoke([&] { ++calls; }, 0.1);
    // 0.1 s is 6 frames. Five frames are 0.083 s, too early; seven are 0.117 s, late enough. Frame
    // 6 itself is not tested, as rounding could tip it either way.
    RunFrames(5);
    EXPECT_EQ(calls, 0);
    RunFrames(2);
    EXPECT_EQ(calls, 1);
    RunFor(1);
    EXPECT_EQ(calls, 1);
    auto id = s->Invoke([&] { ++calls; }, 0.1);
    // Invoke returns an id that StopCoroutine accepts, so a pending call can be cancelled like a
    // step. calls staying at 1 shows it never ran.
    s->StopCoroutine(id);
    RunFor(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(StepTest, WaitSecondsZeroTakesOneFrame)
{
    struct Z : Component {
        uint64_t at = 0;
        Task Run()
        {
            co_await WaitSeconds(0);
            at = Time::frameCount;
        }
    };
    auto* z = Node::Create("z")->AddComponent<Z>();
    RunFrames(1);
    z->StartCoroutine(z->Run());
    // Still 0, so even a wait of no length suspends the step instead of running on inside
    // StartCoroutine. It resumes in the next frame, number 2.
    EXPECT_EQ(z->at, 0u);
    RunFrames(1);
    EXPECT_EQ(z->at, 2u);
}

// Ambient animations started at different moments step in the same frames
// (so a window with only ambient motion wakes once per step, not once per
// animation), whatever the frame rate, and a slower one on a subset of those
// frames; each step takes all the time gathered since the last, so none
// loses or gains speed; a paused frame steps nothing.
TEST_F(StepTest, AmbientAnimationsStepTogetherAndKeepTheirSpeed)
{
    struct Case {
        const char* name;
        std::vector<double> frames; // repeated in turn
        // The frame index from which the second animation takes part, chosen so that it joins
        // while the first is already under way.
        int secondStartsAt;
    };
    const std::vector<Case> cases {
        { "60 Hz", { 1.0 / 60 }, 1 },
        { "144 Hz", { 1.0 / 144 }, 3 },
        { "slower than the ambient rate", { 1.0 / 20 }, 1 },
        { "uneven frames", { 1.0 / 60, 1.0 / 40, 1.0 / 90, 0.004 }, 5 },
    };
    const double hz = AnimationRate::Hz();
    // Hz is a divisor further down, and the expected step counts are computed from it instead of
    // being written as fixed numbers.
    ASSERT_GT(hz, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Instance().Reset();
        // Each animation keeps its own gathered time. Due takes it by reference, adds the frame's
        // time and, when a step is due, hands the sum out through step.
        float gatheredA = 0, gatheredB = 0, gatheredC = 0;
        double movedA = 0, movedB = 0, movedC = 0, elapsed = 0, elapsedB = 0;
        int steps = 0, stepsC = 0;
        for (int f = 0; f < 600; ++f) {
            const double dt = c.frames[size_t(f) % c.frames.size()];
            Engine::Instance().Step(dt);
            elapsed += dt;
            float step = 0;
            const bool a = AnimationRate::Due(gatheredA, float(dt), step);
            // step is shared by all the calls in this loop, so it is only read when the Due call
            // just made returned true.
            movedA += a ? step : 0;
            steps += a;
            // A slower one takes every third shared step, always with the others.
            const bool c3 = AnimationRate::Due(gatheredC, float(dt), step, 3);
            movedC += c3 ? step : 0;
            stepsC += c3;
            EXPECT_FALSE(c3 && !a) << "frame " << f;
            if (f >= c.secondStartsAt) {
                elapsedB += dt;
                const bool b = AnimationRate::Due(gatheredB, float(dt), step);
                movedB += b ? step : 0;
                EXPECT_EQ(a, b) << "frame " << f;
            }
        }
        // Time is neither lost nor invented: what was handed out plus what is still gathered
        // equals what passed. The tolerance covers float rounding summed over 600 frames.
        EXPECT_NEAR(movedA + gatheredA, elapsed, 1e-3);
        EXPECT_NEAR(movedB + gatheredB, elapsedB, 1e-3);
        // One step per 1/Hz of the frame clock, never more than one per frame.
        const double expected = std::min(elapsed * hz, 600.0);
        // 600 frames of 1/20 s last 30 s, so with Hz above 20 the plain product would exceed 600.
        // The cap stands for at most one step per frame.
        EXPECT_NEAR(steps, expected, 1.5);
        EXPECT_NEAR(movedC + gatheredC, elapsed, 1e-3);
        // There is no cap here. The figure is reachable in the 1/20 s case only while a third of
        // Hz is at most about 20.
        EXPECT_NEAR(stepsC, elapsed * hz / 3, 1.5);

        // The loop's next wake: the next step the animations of this frame asked for.
        float step = 0;
        Engine::Instance().Step(1.0 / 60);
        // Only the slower animation asks in this frame, so the wake time read next comes from its
        // request alone.
        AnimationRate::Due(gatheredC, 1.0f / 60, step, 3);
        // Turns the wake time into units of three shared steps. A wake at shared step 9 is at 9 /
        // hz seconds and gives 3; one at step 10 would give 3.33 and fail.
        const double every3 = AnimationRate::NextStepAt() * hz / 3;
        EXPECT_NEAR(every3, std::round(every3), 1e-6) << "a multiple of three steps";
        EXPECT_GT(AnimationRate::NextStepAt(), Time::unscaledTime);
        EXPECT_LE(AnimationRate::NextStepAt(), Time::unscaledTime + 3 / hz + 1e-9);
        // The second request in the same frame is finer, so the wake may now be at most 1 / hz
        // away instead of 3 / hz. A later request can bring the wake forward.
        AnimationRate::Due(gatheredA, 1.0f / 60, step);
        EXPECT_LE(AnimationRate::NextStepAt(), Time::unscaledTime + 1 / hz + 1e-9) << "the finest asked for wins";

        float before = gatheredA;
        for (int f = 0; f < 10; ++f) {
            // The engine's clock goes on, but the animation is passed 0 as its time. Shared steps
            // that fall due meanwhile must not release what it had gathered.
            Engine::Instance().Step(1.0 / 30);
            EXPECT_FALSE(AnimationRate::Due(gatheredA, 0, step)) << "paused";
        }
        // Exact equality is meant: nothing may be added or taken, so there is no rounding to allow
        // for.
        EXPECT_EQ(gatheredA, before);
    }
}

TEST_F(StepTest, StepsResumeInTheOrderTheirComponentsWereAddedWhateverOrderTheyStarted)
{
    // Steps log their owner each frame; owners start in the order c, a, b,
    // and one more step starts on a from inside c's step, after a was passed
    // in that frame: it waits for the next frame, then runs in a's place.
    std::vector<std::string> log;
    // name is a parameter by value and so lives in the coroutine's frame. log is a capture and is
    // reached through the lambda object, so loop must outlive the steps made from it.
    auto loop = [&log](std::string name) -> Task {
        for (;;) {
            log.push_back(name);
            co_await NextFrame();
        }
    };
    auto* a = Node::Create("a")->AddComponent<Stepper>();
    auto* b = Node::Create("b")->AddComponent<Stepper>();
    auto* c = Node::Create("c")->AddComponent<Stepper>();
    c->StartCoroutine(loop("c"));
    RunFrames(1);
    b->StartCoroutine(loop("b"));
    RunFrames(1);
    auto startA = [&]() -> Task { // named: the step refers to its captures
        co_await NextFrame();
        a->StartCoroutine(loop("a"));
    };
    c->StartCoroutine(startA());
    log.clear();
    RunFrames(1); // c's second step starts a's: a logs at once, in c's turn
    // a has no step yet when its turn passes. b logs, c's loop logs, and then c's second step
    // starts a's, which runs to its first wait at once and logs last.
    EXPECT_EQ(log, std::vector<std::string>({ "b", "c", "a" }));
    log.clear();
    RunFrames(1);
    // From now on a's step is resumed in a's own turn, ahead of b and c, though it was the last to
    // start.
    EXPECT_EQ(log, std::vector<std::string>({ "a", "b", "c" }));
    // A destroyed owner's step ends; the others go on in order.
    b->Destroy();
    // Gives the destruction a frame to take effect. What is logged in that frame is thrown away,
    // so only the settled order is compared.
    RunFrames(1);
    log.clear();
    RunFrames(1);
    EXPECT_EQ(log, std::vector<std::string>({ "a", "c" }));
}
