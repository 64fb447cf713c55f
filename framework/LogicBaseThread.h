#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "framework/MonoBase.h"

// The main-thread call queue: any thread adds calls, and the main thread runs
// them once per frame, in the order added. Its lock is the framework's only one.
class LogicBaseThread : public LogicBase {
public:
    using Call = std::function<void()>;

    static void AddCall(Call a);
    static void SafeCallback(Call a) { AddCall(std::move(a)); }
    // The arguments are captured now, not when the call runs.
    template <class F, class... Args>
    static void SafeCallback(F&& _a, Args&&... args)
    {
        AddCall([fn = std::forward<F>(_a), ... captured = std::forward<Args>(args)]() mutable { fn(captured...); });
    }

    static inline int MainThreadID = 0;
    static int CurrentThreadID();
    // Number of calls added since the last drain (read without the lock).
    static int PendingCount() { return count.load(); }

    void Awake() override;
    void Update() override;

    // Runs every queued call; the frame update calls it.
    static void Drain();

private:
    static inline std::recursive_mutex locker;
    static inline std::vector<Call> aList;
    static inline std::atomic<int> count { 0 };
    static inline bool draining = false;
};
