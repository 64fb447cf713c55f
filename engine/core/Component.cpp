/*
 * Runs a component's coroutines: each starts at once, goes on until it waits, and is resumed by a
 * later tick once its wait is ready. Starting and ticking both resume through ResumeEntry, which
 * logs an escaped exception and marks a finished entry cancelled. Stopping also just marks
 * entries; a sweep then destroys the marked frames, at the end of a tick or right away outside
 * one. Sweeps pass over an entry that is being resumed, because its frame is still executing.
 */
#include "engine/core/Component.h"

#include <cxxabi.h>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LoopWake.h"
#include "engine/core/Node.h"

namespace engine {

Component::~Component()
{
    DestroyCoroutines();
}

// Demangles the dynamic type's name and keeps what follows the last "::", so engine::Foo gives
// Foo; if demangling fails, the mangled name is used.
std::string Component::TypeName() const
{
    int status = 0;
    const char* mangled = typeid(*this).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    if (auto pos = name.rfind("::"); pos != std::string::npos)
        name = name.substr(pos + 2);
    return name;
}

CoroutineId Component::StartCoroutine(Task task)
{
    if (!task.Valid() || mDestroyed)
        return 0;
    auto entry = std::make_unique<Running>();
    entry->id = mNextCoroutine++;
    entry->root = task.Release();
    // The promise keeps a pointer into the entry, which stays good when the vector grows because
    // each entry has its own heap allocation.
    entry->root.promise().state = &entry->state;
    entry->state.current = entry->root;
    Running& ref = *entry;
    mCoroutines.push_back(std::move(entry));
    if (!mStepping && mSerial != 0)
        Engine::Instance().AddStepper(this);
    // Copied first: a task that finishes in its first run outside a tick is swept inside
    // ResumeEntry, which frees the entry behind ref.
    CoroutineId id = ref.id;
    // The vector may grow while the step runs, so the entry is found again after.
    ResumeEntry(ref);
    return id;
}

namespace {
    // Whether a step waiting on `wait` goes on in the next frame whenever that
    // comes: the loop should not pause as an idle one does.
    bool DueNextFrame(const WaitState& wait)
    {
        switch (wait.kind) {
        case WaitState::Kind::None:
        case WaitState::Kind::NextFrame: return true;
        // With time at 10.0, a wait until 10.01 counts as the next frame (limit about 10.017), one
        // until 10.5 does not.
        case WaitState::Kind::ScaledTime: return wait.until <= Time::time + 1.0 / 60;
        case WaitState::Kind::RealTime: return wait.until <= Time::realtimeSinceStartup + 1.0 / 60;
        case WaitState::Kind::Predicate: return false;
        }
        return false;
    }
}

void Component::ResumeEntry(Running& entry)
{
    entry.resuming = true;
    entry.state.wait = {};
    entry.state.current.resume();
    entry.resuming = false;
    if (entry.root.done() && entry.root.promise().exception) {
        try {
            std::rethrow_exception(entry.root.promise().exception);
        } catch (const std::exception& e) {
            Log::Exception(TypeName() + " step failed: " + e.what());
        } catch (...) {
            Log::Exception(TypeName() + " step failed");
        }
        entry.root.promise().exception = nullptr;
    }
    if (entry.root.done())
        entry.cancelled = true;
    else if (DueNextFrame(entry.state.wait))
        LoopWake::Soon();
    // During a tick, erasing here would shift the entries under TickCoroutines' index, so its own
    // sweep does it. After this sweep the entry may be gone.
    if (!mTicking) {
        // Outside a tick, finished entries are swept right away.
        std::erase_if(mCoroutines, [](const std::unique_ptr<Running>& r) {
            if (r->cancelled && !r->resuming) {
                r->root.destroy();
                return true;
            }
            return false;
        });
    }
}

void Component::TickCoroutines()
{
    if (mCoroutines.empty())
        return;
    mTicking = true;
    // Index loop: steps started during the tick are appended and wait a frame.
    for (size_t i = 0; i < mCoroutines.size(); ++i) {
        Running* entry = mCoroutines[i].get();
        // Resuming a coroutine that is already running is undefined, so a tick entered from within
        // a step must skip it.
        if (entry->cancelled || entry->resuming)
            continue;
        if (!entry->state.wait.Ready())
            continue;
        ResumeEntry(*entry);
        if (mDestroyed)
            break;
    }
    mTicking = false;
    std::erase_if(mCoroutines, [](const std::unique_ptr<Running>& r) {
        if (r->cancelled && !r->resuming) {
            r->root.destroy();
            return true;
        }
        return false;
    });
}

// A step may stop itself: its frame survives until it next suspends, then is swept without running
// again. An unknown id matches nothing.
void Component::StopCoroutine(CoroutineId id)
{
    for (auto& entry : mCoroutines)
        if (entry->id == id)
            entry->cancelled = true;
    if (!mTicking) {
        std::erase_if(mCoroutines, [](const std::unique_ptr<Running>& r) {
            if (r->cancelled && !r->resuming) {
                r->root.destroy();
                return true;
            }
            return false;
        });
    }
}

void Component::StopAllCoroutines()
{
    for (auto& entry : mCoroutines)
        entry->cancelled = true;
    if (!mTicking) {
        std::erase_if(mCoroutines, [](const std::unique_ptr<Running>& r) {
            if (!r->resuming) {
                r->root.destroy();
                return true;
            }
            return false;
        });
    }
}

// Ignores the resuming flag, so no step of this component may be executing when it is called.
void Component::DestroyCoroutines()
{
    // Destroying a frame also destroys the nested steps it was awaiting.
    for (auto& entry : mCoroutines)
        if (entry->root)
            entry->root.destroy();
    mCoroutines.clear();
}

size_t Component::RunningCoroutines() const
{
    size_t n = 0;
    for (auto& entry : mCoroutines)
        if (!entry->cancelled)
            ++n;
    return n;
}

namespace {
    // Parameters are taken by value so they live in the coroutine's frame across the wait.
    Task DelayedCall(std::function<void()> action, double seconds)
    {
        co_await WaitSeconds(seconds);
        if (action)
            action();
    }
}

CoroutineId Component::Invoke(std::function<void()> action, double seconds)
{
    return StartCoroutine(DelayedCall(std::move(action), seconds));
}

void Component::Destroy()
{
    Engine::Instance().QueueDestroy(this);
}

} // namespace engine
