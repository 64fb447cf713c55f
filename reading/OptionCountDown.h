#pragma once
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace engine {
class AudioClip;
class AudioSource;
class Image;
class Label;
}

// The clock of a timed choice: a pulsing title, a radial fill that empties
// and a hand that turns once while the time runs, with a ticking sound.
class OptionCountDown : public engine::Component {
public:
    // The reader gets this long to read the options before the clock runs.
    static constexpr double START_DELAY = 1.0;

    engine::Image* mIVTitle = nullptr;
    engine::Image* mIVRedBack = nullptr;
    engine::Image* mIVPointer = nullptr;
    engine::AudioSource* mASCountDown = nullptr;
    // The whole seconds left, shown on the clock's face.
    engine::Label* mTVSeconds = nullptr;

    // Runs the clock for `seconds` after the start delay, then calls `finish`.
    void StartCountDown(float seconds, std::function<void()> finish);
    // The tick looped while the clock runs; without one the clock is silent.
    void SetTickClip(std::shared_ptr<engine::AudioClip> clip);
    // Stops the clock where it is; `finish` is not called.
    void StopCountDown();
    bool IsRunning() const { return mRunning; }
    // Seconds left on the clock (all of them during the start delay).
    float SecondsLeft() const { return mFillValue * mSeconds; }

    void Update() override;
    void OnDestroy() override;

private:
    void RunClock(float seconds);

    engine::Tween mTitlePulse;
    engine::Tween mFill;
    engine::Tween mPointerTurn;
    engine::CoroutineId mDelayStep = 0;
    std::function<void()> mFinish;
    float mFillValue = 1;
    float mSeconds = 0;
    int mShownSeconds = -1;
    bool mRunning = false;
};
