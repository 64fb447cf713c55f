/*
 * Checks the queue through which other threads hand calls to the main thread. Calls go in through
 * static functions, and the queue component, created by the fixture, runs them in a later frame.
 * Each test therefore queues work, confirms or assumes that it is still pending, and runs a frame
 * to drain it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/LogicBaseThread.h"
#include "tests/testkit/BusWatcher.h"

using engine::Node;

namespace {
class CallQueueTest : public testkit::BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        queue = Node::Create("queue")->AddComponent<LogicBaseThread>();
        RunFrames(1);
    }
    LogicBaseThread* queue = nullptr;
};
}

TEST_F(CallQueueTest, CallsFromThreadsRunOnTheMainThreadInOrderAtTheNextDrain)
{
    auto mainId = std::this_thread::get_id();
    std::vector<int> order;
    std::vector<std::thread::id> ranOn;
    auto add = [&](int v) {
        // v is copied because add has returned by the time the call runs; order and ranOn outlive
        // the drain and can be referenced.
        LogicBaseThread::AddCall([&, v] {
            order.push_back(v);
            ranOn.push_back(std::this_thread::get_id());
        });
    };
    std::thread t1([&] {
        add(1);
        add(2);
    });
    // Joining t1 before t2 starts fixes the order of the calls; with both running it could vary.
    t1.join();
    std::thread t2([&] {
        add(3);
        LogicBaseThread::AddCall(nullptr); // an absent call is skipped
        add(4);
    });
    t2.join();
    add(5);
    EXPECT_TRUE(order.empty());
    RunFrames(1);
    EXPECT_EQ(order, std::vector<int>({ 1, 2, 3, 4, 5 }));
    for (auto id : ranOn)
        EXPECT_EQ(id, mainId);
    EXPECT_EQ(LogicBaseThread::PendingCount(), 0);
}

TEST_F(CallQueueTest, SafeCallbackCapturesArgumentsWhenQueued)
{
    int seen = 0;
    std::string text;
    int value = 7;
    std::string name = "甲";
    LogicBaseThread::SafeCallback([&](int v, std::string s) {
        seen = v;
        text = s;
    },
        value, name);
    // Changed after queuing but before the drain, so a callback that held references would see 8
    // and "乙".
    value = 8;
    name = "乙";
    RunFrames(1);
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(text, "甲");
}

TEST_F(CallQueueTest, ACallQueuedDuringADrainRunsOnceInTheNextAndFailuresDoNotStopTheRest)
{
    int inner = 0, after = 0;
    // The first drain runs the outer call, which queues the inner one; the second drain runs that,
    // and later frames must not repeat it.
    LogicBaseThread::AddCall([&] { LogicBaseThread::AddCall([&] { ++inner; }); });
    LogicBaseThread::AddCall([] { throw std::runtime_error("queued call broke"); });
    LogicBaseThread::AddCall([&] { ++after; });
    RunFrames(1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(inner, 0);
    RunFrames(1);
    EXPECT_EQ(inner, 1);
    RunFrames(3);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(after, 1);
}

TEST_F(CallQueueTest, AWorkerWaitingOnItsCallResumesAfterTheDrain)
{
    std::atomic<bool> done { false };
    std::atomic<int> result { 0 };
    std::atomic<bool> workerSaw { false };
    std::thread worker([&] {
        LogicBaseThread::AddCall([&] {
            // Set before done, because the worker reads result as soon as it sees the flag.
            result = 99;
            done = true;
        });
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        workerSaw = result == 99;
    });
    // Without this wait the frame could drain an empty queue, and the join below would block
    // forever on a worker whose call never runs.
    while (LogicBaseThread::PendingCount() == 0)
        std::this_thread::yield();
    RunFrames(1);
    worker.join();
    EXPECT_TRUE(workerSaw);
}
