#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/core/Time.h"

namespace engine {

// What a suspended step waits for. The owning component checks it once per
// frame; a step never resumes in the frame in which it suspended.
struct WaitState {
    enum class Kind { None, NextFrame, ScaledTime, RealTime, Predicate };
    Kind kind = Kind::None;
    double until = 0;
    uint64_t sinceFrame = 0;
    std::function<bool()> predicate = nullptr;

    bool Ready() const;
};

// Shared by a step started on a component and the nested steps it awaits.
struct CoroutineState {
    std::coroutine_handle<> current;
    WaitState wait;
};

// An asynchronous step: a coroutine owned by a component once started with
// Component::StartCoroutine, or awaited by another step (`co_await Sub()`).
// Move-only; destroying a Task that was never started destroys its frame.
class [[nodiscard]] Task {
public:
    struct promise_type {
        CoroutineState* state = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr exception;

        Task get_return_object() { return Task { std::coroutine_handle<promise_type>::from_promise(*this) }; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept
            {
                auto& p = h.promise();
                if (p.continuation) {
                    if (p.state)
                        p.state->current = p.continuation;
                    return p.continuation;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept { }
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h)
        : mHandle(h)
    {
    }
    Task(Task&& other) noexcept
        : mHandle(std::exchange(other.mHandle, {}))
    {
    }
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            if (mHandle)
                mHandle.destroy();
            mHandle = std::exchange(other.mHandle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task()
    {
        if (mHandle)
            mHandle.destroy();
    }

    bool Valid() const { return static_cast<bool>(mHandle); }
    Handle Release() { return std::exchange(mHandle, {}); }

    // Awaiting a nested step runs it inside the awaiting step's slot.
    struct Awaiter;
    Awaiter operator co_await() && noexcept;

private:
    Handle mHandle;
};

struct Task::Awaiter {
    Handle child;
    bool await_ready() noexcept { return !child || child.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept
    {
        auto& cp = child.promise();
        cp.state = parent.promise().state;
        cp.continuation = parent;
        if (cp.state)
            cp.state->current = child;
        return child;
    }
    void await_resume()
    {
        if (child && child.promise().exception)
            std::rethrow_exception(child.promise().exception);
    }
};

inline Task::Awaiter Task::operator co_await() && noexcept { return Awaiter { mHandle }; }

namespace detail {
    template <class P>
    void SetWait(std::coroutine_handle<P> h, WaitState wait)
    {
        wait.sinceFrame = Time::frameCount;
        if (auto* state = h.promise().state)
            state->wait = std::move(wait);
    }
}

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h)
    {
        detail::SetWait(h, { WaitState::Kind::NextFrame });
    }
    void await_resume() noexcept { }
};

// Resumes once `seconds` of scaled game time have passed (Time::time).
struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double s)
        : seconds(s)
    {
    }
    bool await_ready() noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h)
    {
        detail::SetWait(h, { WaitState::Kind::ScaledTime, Time::time + seconds });
    }
    void await_resume() noexcept { }
};

// Resumes once `seconds` of unscaled real time have passed.
struct WaitRealtime {
    double seconds;
    explicit WaitRealtime(double s)
        : seconds(s)
    {
    }
    bool await_ready() noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h)
    {
        detail::SetWait(h, { WaitState::Kind::RealTime, Time::realtimeSinceStartup + seconds });
    }
    void await_resume() noexcept { }
};

// Resumes in the first later frame in which `pred` is true.
//
// With g++ 12, a lambda written inside the awaited expression that captures
// an object with a destructor by value (`co_await WaitUntil([job] {...})`
// with `job` a shared pointer) can be destroyed twice. Capture references or
// plain pointers to locals of the step instead; the step keeps them alive.
struct WaitUntil {
    std::function<bool()> pred;
    explicit WaitUntil(std::function<bool()> p)
        : pred(std::move(p))
    {
    }
    bool await_ready() { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h)
    {
        WaitState w { WaitState::Kind::Predicate };
        w.predicate = std::move(pred);
        detail::SetWait(h, std::move(w));
    }
    void await_resume() noexcept { }
};

inline bool WaitState::Ready() const
{
    // Never in the frame of suspension, so `co_await WaitSeconds(0)` is one frame.
    if (Time::frameCount <= sinceFrame)
        return false;
    constexpr double kEpsilon = 1e-9;
    switch (kind) {
    case Kind::None: return true;
    case Kind::NextFrame: return true;
    case Kind::ScaledTime: return Time::time + kEpsilon >= until;
    case Kind::RealTime: return Time::realtimeSinceStartup + kEpsilon >= until;
    case Kind::Predicate: return !predicate || predicate();
    }
    return true;
}

} // namespace engine
