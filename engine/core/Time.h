#pragma once
#include <cstdint>

namespace engine {

// Frame clock of the engine, advanced once per frame by the frame loop.
// `time` and `deltaTime` are scaled by `timeScale`; the unscaled and real
// values are not. On the headless backend every value is simulated.
struct Time {
    static inline double time = 0;
    static inline double deltaTime = 0;
    static inline double unscaledTime = 0;
    static inline double unscaledDeltaTime = 0;
    static inline double realtimeSinceStartup = 0;
    static inline uint64_t frameCount = 0;
    static inline float timeScale = 1.0f;

    static void Reset()
    {
        time = deltaTime = unscaledTime = unscaledDeltaTime = realtimeSinceStartup = 0;
        frameCount = 0;
        timeScale = 1.0f;
    }
};

} // namespace engine
