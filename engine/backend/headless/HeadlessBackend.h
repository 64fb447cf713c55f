#pragma once
#include <algorithm>
#include <chrono>

#include "engine/backend/Backend.h"

namespace engine {

// No window. With a simulated clock (tests, CI) time moves only when frames
// run, so `RunFor(1.5)` is exact and instant; with the real clock (a headless
// run of the program) frames are paced like a window's.
class HeadlessBackend : public Backend {
public:
    enum class eClock { Simulated, Real };
    explicit HeadlessBackend(eClock clock = eClock::Simulated);

    double NowSeconds() override;
    void Sleep(double seconds) override;
    bool IsHeadless() const override { return true; }

    // Simulated clock only: runs frames of 1/targetFrameRate seconds.
    void RunFrames(int count);
    void RunFor(double seconds);
    // Runs frames until `done`; returns whether it became true. Real worker
    // threads and sockets keep running meanwhile, so each frame yields the
    // processor briefly. It gives up only once both clocks have passed the
    // cap: `timeoutSeconds` of simulated time and at least
    // max(timeoutSeconds, MIN_REAL_CAP_SECONDS) of real time. Frames run far
    // faster than real time, so a simulated cap alone would give up on a
    // server or a worker that a busy machine makes slow.
    template <class Pred>
    bool RunUntil(Pred done, double timeoutSeconds, double realPauseSeconds = 0.0005);
    static constexpr double MIN_REAL_CAP_SECONDS = 30;

    double FrameSeconds() const;

private:
    void PauseReal(double seconds);
    eClock mClock;
    double mSimulated = 0;
    std::chrono::steady_clock::time_point mStart;
};

template <class Pred>
bool HeadlessBackend::RunUntil(Pred done, double timeoutSeconds, double realPauseSeconds)
{
    const double end = mSimulated + timeoutSeconds;
    const auto realEnd = std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::max(timeoutSeconds, MIN_REAL_CAP_SECONDS)));
    while (!done()) {
        if (mSimulated >= end && std::chrono::steady_clock::now() >= realEnd)
            return false;
        RunFrames(1);
        if (realPauseSeconds > 0)
            PauseReal(realPauseSeconds);
    }
    return true;
}

} // namespace engine
