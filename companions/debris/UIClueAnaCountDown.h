#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace engine {
class Image;
}

// The three-second countdown before an analysis: the back pulses between
// scale 1 and 0.8 while 3, 2 and 1 are shown in turn, each for 0.3 s and
// then shrinking to half over 0.7 s. After 1 it runs the finish action and
// hides. Its node is inactive while it does not run.
class UIClueAnaCountDown : public engine::Component {
public:
    static constexpr double NUMBER_HOLD_SECONDS = 0.3;
    static constexpr double NUMBER_SHRINK_SECONDS = 0.7;
    static constexpr double PULSE_SECONDS = 0.4;
    static constexpr float PULSE_SCALE = 0.8f;
    static constexpr float NUMBER_END_SCALE = 0.5f;

    engine::Image* mIVBack = nullptr;
    engine::Image* mIVNumber = nullptr;

    // Starts the countdown; a countdown already running is left alone and
    // false is returned.
    bool StartCountDown(std::function<void()> finish);
    bool IsRunning() const { return mRunning; }
    // The number shown now (0 when none).
    int CurrentNumber() const { return mNumber; }
    // Stops without running the finish action, and hides.
    void Stop();
    void OnDestroy() override;

private:
    engine::Task Run(std::function<void()> finish);
    void KillTweens();

    engine::Tween mPulse;
    engine::Tween mShrink;
    engine::CoroutineId mStep = 0;
    bool mRunning = false;
    int mNumber = 0;
};
