/*
 * Runs a timed choice in two stages. StartCountDown resets the state, pulses the title and shows
 * the full time; after the delay RunClock starts the sound, the hand and the fill. The fill tween
 * is the real clock: it writes mFillValue, from which Update derives the displayed seconds, and
 * its completion calls the stored callback.
 */
#include "reading/OptionCountDown.h"

#include "engine/media/AudioSource.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "story/AudioVolumePrefs.h"

#include <cmath>
#include <string>

void OptionCountDown::StartCountDown(float seconds, std::function<void()> finish)
{
    // This clears mFinish and any pending delay, so it has to come before the new callback is
    // stored.
    StopCountDown();
    mFinish = std::move(finish);
    mRunning = true;
    mSeconds = seconds;
    mFillValue = 1;
    // Forces the label to be written even when the new count starts at the number last shown.
    mShownSeconds = -1;
    Update();
    if (mIVTitle) {
        mIVTitle->GetNode()->Rect().localScale = { 1, 1 };
        mTitlePulse = engine::Tweens::Scale(mIVTitle->GetNode(), { 0.7f, 0.7f }, 0.3)
                          .SetLoops(-1, engine::eLoopType::Yoyo)
                          .SetEase(engine::eEase::Linear)
                          .SetLink(this);
    }
    if (mIVRedBack)
        mIVRedBack->SetFillAmount(1);
    if (mIVPointer)
        mIVPointer->GetNode()->Rect().localRotation = 0;
    mDelayStep = Invoke([this, seconds] { mDelayStep = 0; RunClock(seconds); }, START_DELAY);
}

void OptionCountDown::SetTickClip(std::shared_ptr<engine::AudioClip> clip)
{
    if (!mASCountDown)
        return;
    mASCountDown->SetClip(std::move(clip));
    mASCountDown->SetLoop(true);
}

void OptionCountDown::RunClock(float seconds)
{
    if (mASCountDown && mASCountDown->Clip()) {
        // A sound effect: it follows the effects' volume as it is now.
        mASCountDown->SetVolume(AudioVolumePrefs::Sound());
        mASCountDown->Play();
    }
    if (mIVPointer)
        mPointerTurn = engine::Tweens::Rotate(mIVPointer->GetNode(), -360, seconds)
                           .SetEase(engine::eEase::Linear)
                           .SetLink(this);
    // The fill drives the end even without a picture, so the choice still times out.
    mFill = engine::Tweens::To([this] { return mIVRedBack ? mIVRedBack->FillAmount() : mFillValue; },
        [this](float v) {
            // With 10 seconds, a value of 0.75 makes SecondsLeft 7.5, which the label shows as 8.
            mFillValue = v;
            if (mIVRedBack)
                mIVRedBack->SetFillAmount(v);
        },
        0.0f, seconds)
                .SetEase(engine::eEase::Linear)
                .SetLink(this)
                .OnComplete([this] {
                    // Taken out before StopCountDown clears it, and called last so that it may
                    // start another countdown without having it stopped here.
                    auto finish = std::move(mFinish);
                    mFinish = nullptr;
                    StopCountDown();
                    if (finish)
                        finish();
                });
}

void OptionCountDown::StopCountDown()
{
    if (mDelayStep) {
        StopCoroutine(mDelayStep);
        mDelayStep = 0;
    }
    if (mASCountDown)
        mASCountDown->Stop();
    mFill.Kill();
    // Completed rather than killed: a full turn from 0 ends at the angle it began with.
    mPointerTurn.Complete();
    mTitlePulse.Kill();
    mFinish = nullptr;
    mRunning = false;
}

void OptionCountDown::Update()
{
    if (!mTVSeconds || !mRunning)
        return;
    // Rounded up: the clock reads 1 through the last second and never 0 while it runs.
    int left = static_cast<int>(std::ceil(SecondsLeft() - 1e-4f));
    // The small amount subtracted keeps a rounding excess such as 5.00005 at 5 instead of 6.
    if (left == mShownSeconds)
        return;
    mShownSeconds = left;
    mTVSeconds->SetText(std::to_string(std::max(left, 0)));
}

void OptionCountDown::OnDestroy()
{
    mFill.Kill();
    mPointerTurn.Kill();
    mTitlePulse.Kill();
}
