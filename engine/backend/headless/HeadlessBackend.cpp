/*
 * Drives the engine without a window in fixed steps. RunFor turns seconds into a frame count, and
 * RunFrames adds each frame to mSimulated and steps the engine. NowSeconds returns that sum or, on
 * the real clock, time since construction.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include <thread>

#include "engine/core/Engine.h"

namespace engine {

HeadlessBackend::HeadlessBackend(eClock clock)
    : mClock(clock), mStart(std::chrono::steady_clock::now())
{
}

double HeadlessBackend::NowSeconds()
{
    if (mClock == eClock::Simulated)
        return mSimulated;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
}

void HeadlessBackend::Sleep(double seconds)
{
    if (mClock == eClock::Simulated)
        mSimulated += seconds;
    else
        PauseReal(seconds);
}

void HeadlessBackend::PauseReal(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double HeadlessBackend::FrameSeconds() const
{
    int rate = Engine::Instance().targetFrameRate;
    // A rate of zero or less falls back to 60.
    return rate > 0 ? 1.0 / rate : 1.0 / 60;
}

void HeadlessBackend::RunFrames(int count)
{
    auto& engine = Engine::Instance();
    engine.SetBackend(this);
    for (int i = 0; i < count; ++i) {
        PollEvents();
        double dt = FrameSeconds();
        // Time moves before the step, so code inside Step already reads the frame's end time.
        mSimulated += dt;
        engine.Step(dt);
    }
}

void HeadlessBackend::RunFor(double seconds)
{
    // Whole frames; a small tolerance keeps 1.5 s at exactly 90 frames of 1/60.
    int frames = static_cast<int>(seconds / FrameSeconds() + 1e-6);
    // The cast drops part frames: at rate 60, 0.04 s gives 2.4 and runs 2.
    RunFrames(frames);
}

} // namespace engine
