/*
 * Shows and hides a panel by moving it between its parent's origin and a place below the screen,
 * with an optional alpha fade. Display puts an effect-owning panel on the shared stack and stops
 * the one beneath; Hide pops it, then reaches HideNow at once or when the fade completes. Awake
 * has to run first, as it finds the fade group and creates the stack.
 */
#include "framework/UIBase.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/ManagerBase.h"
#include "framework/UIRectSize.h"

std::vector<UIBase*>* UIBase::IndepentEffectStack = nullptr;

void UIBase::Awake()
{
    if (!IndepentEffectStack)
        IndepentEffectStack = new std::vector<UIBase*>(); // lives for the whole run
    if (OpenFadeTranlate()) {
        mFadeGroup = GetNode()->GetComponent<engine::CanvasGroup>();
        if (!mFadeGroup)
            mFadeGroup = GetNode()->AddComponent<engine::CanvasGroup>();
        mFadeGroup->SetAlpha(0);
    }
}

void UIBase::OnDestroy()
{
    // A destroyed panel must not stay in the stack for later pops to call.
    if (IndepentEffectStack)
        std::erase(*IndepentEffectStack, this);
    mFade.Kill();
    MonoBase::OnDestroy();
}

namespace {
engine::Tween FadeGroupTo(engine::CanvasGroup* group, float alpha, float seconds)
{
    // The target is the group, which is how Tweens::Kill(mFadeGroup) finds this fade.
    return engine::Tweens::To(std::function<float()>([group] { return group->Alpha(); }),
        std::function<void(float)>([group](float a) { group->SetAlpha(a); }), alpha, seconds)
        .SetTarget(group)
        .SetLink(group);
}
}

void UIBase::Display()
{
    // A panel asked to show while it fades out must not vanish when the fade ends.
    if (ISDisplay() && !mFadingOut)
        return;
    mFadingOut = false;
    GetNode()->Rect().anchoredPosition = { 0, 0 };
    engine::Node::MarkSceneDirty();
    mIsDisplay = true;
    if (OpenFadeTranlate() && mFadeGroup) {
        engine::Tweens::Kill(mFadeGroup);
        // The fade starts from the current alpha, so a panel caught halfway out returns without a
        // jump.
        mFade = FadeGroupTo(mFadeGroup, 1, FadeInTime());
    }
    CheckEffectPushStack();
}

void UIBase::Hide()
{
    // A second Hide during the fade-out changes nothing either.
    if (!ISDisplay() || mFadingOut)
        return;
    // Popped while the panel is still visible, so the covered panel's effect resumes as the
    // fade-out begins.
    CheckEffectPop();
    if (!OpenFadeTranlate() || !mFadeGroup) {
        // Without a group there is nothing to fade, and a hide must not wait for ever.
        HideNow();
        return;
    }
    mFadingOut = true;
    engine::Tweens::Kill(mFadeGroup);
    mFade = FadeGroupTo(mFadeGroup, 0, FadeOutTime()).OnComplete([this] { HideNow(); });
}

void UIBase::HideNow()
{
    try {
        if (mFadeGroup)
            engine::Tweens::Kill(mFadeGroup);
    } catch (const std::exception& e) {
        engine::Log::Error(TypeName() + " HideNow: " + e.what());
    }
    engine::Node* node = GetNode();
    float height = UIRectSize::Of(node).y;
    // For a height of 1080 the panel goes to y = -(1080 + 6000) = -7080; x is kept.
    node->Rect().anchoredPosition = { node->Rect().anchoredPosition.x, -(height + HIDE_DISTANCE) };
    engine::Node::MarkSceneDirty();
    mIsDisplay = false;
    mFadingOut = false;
    HideLoading();
    engine::BuiltinPictures::ReleaseUnused();
}

void UIBase::CheckEffectPushStack()
{
    if (!HasOwnIndepentEffect || !IndepentEffectStack)
        return;
    auto& stack = *IndepentEffectStack;
    if (!stack.empty()) {
        // HideNow leaves the stack alone, so a panel put away by it and shown again can still be
        // on top; its effect is not started twice.
        if (stack.back() == this)
            return;
        // With A and then B displayed, A stops, B plays and the stack is [A, B]; hiding B stops B
        // and plays A again.
        stack.back()->OnModelEffectStop();
    }
    OnModelEffectPlay();
    stack.push_back(this);
}

void UIBase::CheckEffectPop()
{
    if (!HasOwnIndepentEffect || !IndepentEffectStack)
        return;
    auto& stack = *IndepentEffectStack;
    if (stack.empty()) {
        engine::Log::Error("还没有UIBASE入栈过，是否哪里出错");
        return;
    }
    if (stack.back() != this)
        return;
    stack.pop_back();
    OnModelEffectStop();
    if (!stack.empty())
        stack.back()->OnModelEffectPlay();
}

void UIBase::DelayOneFrame(std::function<void()> doDelay)
{
    // The action is a parameter, not a capture: parameters live in the coroutine's frame, while
    // the lambda object is gone by the time the next frame resumes it.
    auto step = [](std::function<void()> action) -> engine::Task {
        co_await engine::NextFrame();
        if (action)
            action();
    };
    StartCoroutine(step(std::move(doDelay)));
}
