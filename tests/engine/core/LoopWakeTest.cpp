#include "engine/core/LoopWake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Task.h"
#include "tests/testkit/TestApp.h"

using namespace engine;

namespace {

class LoopWakeTest : public testkit::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        LoopWake::Take();
    }
    void TearDown() override
    {
        LoopWake::SetWaker(nullptr);
        LoopWake::Take();
        EngineTest::TearDown();
    }
};

// Another thread's wake ends a wait at once, however long the wait; many
// wakes before the loop takes one reach the waker once.
TEST_F(LoopWakeTest, AWakeFromAnotherThreadEndsTheWaitAndStandsForMany)
{
    std::atomic<int> woken { 0 };
    LoopWake::SetWaker([&] { ++woken; });
    EXPECT_FALSE(LoopWake::WaitFor(0));
    std::thread other([] {
        for (int i = 0; i < 5; ++i)
            LoopWake::Wake();
    });
    EXPECT_TRUE(LoopWake::WaitFor(600)) << "the wait ran its whole time";
    other.join();
    EXPECT_EQ(woken.load(), 1);
    EXPECT_TRUE(LoopWake::Pending());
    EXPECT_TRUE(LoopWake::Take());
    EXPECT_FALSE(LoopWake::Take());
    LoopWake::Wake();
    EXPECT_EQ(woken.load(), 2);
}

class Stepper : public Component {
public:
    std::function<Task()> make;
    void Start() override { StartCoroutine(make()); }
};

// A step that goes on in the next frame keeps the loop at its frame rate;
// one waiting for a condition or for later does not.
TEST_F(LoopWakeTest, StepsDueNextFrameAskForIt)
{
    struct Case {
        std::string name;
        std::function<Task()> step;
        bool soon;
    };
    const Case cases[] = {
        { "next frame", []() -> Task { co_await NextFrame(); }, true },
        { "a call due now", []() -> Task { co_await WaitSeconds(0); }, true },
        { "real time due now", []() -> Task { co_await WaitRealtime(0); }, true },
        { "five seconds on", []() -> Task { co_await WaitSeconds(5); }, false },
        { "a condition", []() -> Task { co_await WaitUntil([] { return false; }); }, false },
        { "finished at once", []() -> Task { co_return; }, false },
    };
    for (const Case& c : cases) {
        Node* node = Node::Create("stepper", Root());
        auto* stepper = node->AddComponent<Stepper>();
        stepper->make = c.step;
        LoopWake::Take();
        RunFrames(1);
        EXPECT_EQ(LoopWake::IsSoon(), c.soon) << c.name;
        Node::Destroy(node);
        RunFrames(1);
    }
}

} // namespace
