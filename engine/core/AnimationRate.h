#pragma once
#include <cmath>
#include <cstdint>

namespace engine {

// Ambient animations (a character breathing, rain and snow, a pulsing arrow,
// the soft edge of typed text) need not change at the display's rate: each
// keeps a small accumulator and moves on only at the shared ambient steps,
// 1/Hz() seconds apart on the frame clock, taking the whole gathered time at
// once, so its motion keeps its speed and only its steps are fewer. All of
// them step in the same frames, so a window whose only motion is ambient
// draws (and wakes) Hz() times a second, not once per animation's own phase.
// Every such step repaints only that animation's bounds. 0 Hz means every frame.
class AnimationRate {
public:
    static float Hz() { return sHz; }
    static void SetHz(float hz) { sHz = hz < 0 ? 0 : hz; }

    // The frame loop calls this at the start of every frame with the frame
    // clock (real seconds since the loop started): a shared step is due in a
    // frame that crossed a multiple of 1/Hz().
    static void BeginFrame(double now)
    {
        sDriven = true;
        sFinest = 0;
        if (sHz <= 0) {
            sTick = true;
            return;
        }
        // A frame clock summed from frame times lands a hair short of a
        // multiple it reached; the step is still due in that frame.
        const int64_t index = static_cast<int64_t>(std::floor(now * double(sHz) + 1e-6));
        sTick = index != sIndex;
        sPreviousIndex = sIndex;
        sIndex = index;
    }
    // Whether this frame is one of the shared steps.
    static bool StepsThisFrame() { return !sDriven || sHz <= 0 || sTick; }
    // The frame clock's time of the next shared step that an animation
    // stepping this frame asked for (the next step of all when none did).
    static double NextStepAt()
    {
        if (sHz <= 0)
            return 0;
        const int every = sFinest > 0 ? sFinest : 1;
        return double((FloorDiv(sIndex, every) + 1) * every) / double(sHz);
    }

    // Adds `dt` to `gathered`; true (with the time to step in `step`) when a
    // step is due, after which `gathered` starts again. An animation that
    // needs fewer steps takes every `every`-th shared step only. Without a
    // frame loop (a component driven by hand) a step is due once every/Hz()
    // has gathered.
    static bool Due(float& gathered, float dt, float& step, int every = 1)
    {
        gathered += dt;
        if (sHz > 0) {
            if (!(dt > 0))
                return false; // paused: nothing moves, not even what had gathered
            every = every < 1 ? 1 : every;
            if (sDriven) {
                sFinest = sFinest > 0 && sFinest < every ? sFinest : every;
                if (!sTick || FloorDiv(sIndex, every) == FloorDiv(sPreviousIndex, every))
                    return false;
            } else if (gathered + 1e-5f < float(every) / sHz) {
                return false;
            }
        }
        step = gathered;
        gathered = 0;
        return true;
    }

private:
    static inline float sHz = 30;
    static inline bool sDriven = false;
    static inline bool sTick = true;
    static inline int64_t sIndex = -1;
    static inline int64_t sPreviousIndex = -2;
    // The fewest shared steps between two of any animation's steps this frame (0: none asked).
    static inline int sFinest = 0;

    static int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
};

} // namespace engine
