#pragma once

namespace engine {

// Ambient animations (a character breathing, rain and snow, a pulsing arrow)
// need not change at the display's rate: each keeps a small accumulator and
// moves on only when 1/Hz() seconds have gathered, taking the whole gathered
// time at once, so its motion keeps its speed and only its steps are fewer.
// Every such step repaints only that animation's bounds. 0 Hz means every frame.
class AnimationRate {
public:
    static float Hz() { return sHz; }
    static void SetHz(float hz) { sHz = hz < 0 ? 0 : hz; }

    // Adds `dt` to `gathered`; true (with the time to step in `step`) when a
    // step is due, after which `gathered` starts again.
    static bool Due(float& gathered, float dt, float& step)
    {
        gathered += dt;
        if (sHz > 0 && gathered + 1e-5f < 1.0f / sHz)
            return false;
        step = gathered;
        gathered = 0;
        return true;
    }

private:
    static inline float sHz = 30;
};

} // namespace engine
