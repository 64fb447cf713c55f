#include "framework/LogicBaseThread.h"

#include <thread>

#include "engine/core/Log.h"
#include "engine/core/LoopWake.h"

int LogicBaseThread::CurrentThreadID()
{
    return static_cast<int>(std::hash<std::thread::id> {}(std::this_thread::get_id()) & 0x7fffffff);
}

void LogicBaseThread::AddCall(Call a)
{
    std::lock_guard lock(locker);
    aList.push_back(std::move(a));
    count += 1;
    // The call runs at the next frame, which a waiting loop starts now.
    engine::LoopWake::Wake();
}

void LogicBaseThread::Awake()
{
    MainThreadID = CurrentThreadID();
}

void LogicBaseThread::Update()
{
    Drain();
}

void LogicBaseThread::Drain()
{
    if (count.load() == 0)
        return;
    std::lock_guard lock(locker);
    // A call that queues another (on the main thread, under the re-entrant
    // lock) lands in a fresh list and runs at the next drain: never twice.
    if (draining)
        return;
    draining = true;
    std::vector<Call> calls;
    calls.swap(aList);
    count = 0;
    for (auto& call : calls) {
        if (!call)
            continue;
        try {
            call();
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
        } catch (...) {
            engine::Log::Exception("queued call failed");
        }
    }
    draining = false;
}
