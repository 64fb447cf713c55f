/*
 * Counts 3, 2, 1 in the coroutine Run and then calls the caller's action, while two tweens animate
 * the pictures. StartCountDown shows the node and starts Run; the node is hidden again either by
 * Run at its end or by Stop, which drops the action. mRunning guards against a second start, and
 * mStep holds the coroutine so that Stop can end it.
 */
#include "companions/debris/UIClueAnaCountDown.h"

#include <string>

#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "framework/UIPictures.h"

using engine::Vec2;

bool UIClueAnaCountDown::StartCountDown(std::function<void()> finish)
{
    if (mRunning)
        return false;
    mRunning = true;
    GetNode()->SetActive(true);
    if (mIVBack) {
        engine::Node* back = mIVBack->GetNode();
        // The pulse starts from the current scale, so an earlier one must not leave it shrunk.
        back->Rect().localScale = { 1, 1 };
        mPulse = engine::Tweens::Scale(back, { PULSE_SCALE, PULSE_SCALE }, PULSE_SECONDS)
                     .SetLoops(-1, engine::eLoopType::Yoyo)
                     .SetLink(this);
    }
    mStep = StartCoroutine(Run(std::move(finish)));
    return true;
}

engine::Task UIClueAnaCountDown::Run(std::function<void()> finish)
{
    // Each pass takes 0.3 + 0.7 = 1 second, so three passes take 3 seconds.
    for (int n = 3; n >= 1; --n) {
        mNumber = n;
        if (mIVNumber) {
            mIVNumber->SetSprite(UIPictures::Get(std::string(UIPictures::COUNTDOWN_PREFIX) + std::to_string(n)));
            mIVNumber->SetNativeSize();
            mIVNumber->GetNode()->Rect().localScale = { 1, 1 };
        }
        co_await engine::WaitSeconds(NUMBER_HOLD_SECONDS);
        if (mIVNumber)
            mShrink = engine::Tweens::Scale(mIVNumber->GetNode(), { NUMBER_END_SCALE, NUMBER_END_SCALE }, NUMBER_SHRINK_SECONDS)
                          .SetLink(this);
        co_await engine::WaitSeconds(NUMBER_SHRINK_SECONDS);
        if (mIVNumber) {
            // Kill the tween first, or it could still write its scale over the reset.
            mShrink.Kill();
            mIVNumber->GetNode()->Rect().localScale = { 1, 1 };
        }
    }
    // All state is reset before finish runs, so finish may start a new countdown or call Stop
    // without touching this coroutine.
    mStep = 0;
    KillTweens();
    mRunning = false;
    mNumber = 0;
    GetNode()->SetActive(false);
    if (finish)
        finish();
}

void UIClueAnaCountDown::KillTweens()
{
    mPulse.Kill();
    mShrink.Kill();
    if (mIVBack)
        mIVBack->GetNode()->Rect().localScale = { 1, 1 };
}

void UIClueAnaCountDown::Stop()
{
    if (mStep)
        StopCoroutine(mStep);
    mStep = 0;
    KillTweens();
    mRunning = false;
    mNumber = 0;
    GetNode()->SetActive(false);
}

void UIClueAnaCountDown::OnDestroy() { KillTweens(); }
