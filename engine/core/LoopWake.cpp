/*
 * Holds one pending flag that Wake sets and Take clears, with a condition variable and an optional
 * callback to rouse a waiting loop. The mutex guards the flag and the callback; the two atomics
 * can be asked without it.
 */
#include "engine/core/LoopWake.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace engine::LoopWake {

namespace {
std::mutex gMutex;
std::condition_variable gChanged;
bool gPending = false;
std::function<void()> gWaker;
std::atomic<bool> gHasWaker { false };
std::atomic<bool> gSoon { false };
}

void Soon() { gSoon.store(true, std::memory_order_relaxed); }

bool IsSoon() { return gSoon.load(std::memory_order_relaxed); }

void SetWaker(std::function<void()> waker)
{
    std::lock_guard lock(gMutex);
    gWaker = std::move(waker);
    gHasWaker = static_cast<bool>(gWaker);
}

bool HasWaker() { return gHasWaker.load(); }

void Wake()
{
    std::function<void()> waker;
    {
        std::lock_guard lock(gMutex);
        // One wake stands for any number until the loop takes it.
        if (gPending)
            return;
        gPending = true;
        // Copied so it can run after the lock is released: a callback that calls back in here
        // would otherwise deadlock.
        waker = gWaker;
    }
    gChanged.notify_all();
    if (waker)
        waker();
}

bool Take()
{
    gSoon.store(false, std::memory_order_relaxed);
    std::lock_guard lock(gMutex);
    bool was = gPending;
    gPending = false;
    return was;
}

bool Pending()
{
    std::lock_guard lock(gMutex);
    return gPending;
}

bool WaitFor(double seconds)
{
    std::unique_lock lock(gMutex);
    if (seconds <= 0)
        return gPending;
    // The flag is tested before sleeping, so an earlier wake is not missed and a spurious one goes
    // back to waiting.
    return gChanged.wait_for(lock, std::chrono::duration<double>(seconds), [] { return gPending; });
}

} // namespace engine::LoopWake
