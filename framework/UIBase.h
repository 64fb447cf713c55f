#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"
#include "framework/MonoBase.h"

namespace engine {
class CanvasGroup;
}

// The panel base: registers with and sends through the UI manager, and shows
// and hides its panel without ever switching it off. A shown panel sits at
// its parent's origin; a hidden one waits 6000 units below the screen, alive
// and listening. With fades on, the panel's transparency group fades in over
// FadeInTime() and out over FadeOutTime(); a fading-out panel still counts as
// displayed until the fade ends, though a Display() meanwhile wins and fades
// it back in.
class UIBase : public MonoBase {
public:
    static constexpr float HIDE_DISTANCE = 6000;

    bool mIsDisplay = false;
    // The panel owns an effect (music, an animation) that must pause while
    // another effect-owning panel covers it; set by the panel itself.
    bool HasOwnIndepentEffect = false;
    // Effect-owning panels whose effect is or was playing, most recent last.
    static std::vector<UIBase*>* IndepentEffectStack;

    virtual void OnModelEffectStop() { }
    virtual void OnModelEffectPlay() { }
    virtual void Display();
    virtual bool ISDisplay() const { return mIsDisplay; }
    virtual void Hide();
    virtual bool OpenFadeTranlate() const { return true; }
    virtual float FadeInTime() const { return 0.3f; }
    virtual float FadeOutTime() const { return 0.3f; }

    void HideNow();
    void CheckEffectPushStack();
    void CheckEffectPop();
    // Runs `doDelay` once, in the next frame, as a step of this panel.
    void DelayOneFrame(std::function<void()> doDelay);

    // The panel's own rectangle (its node's).
    engine::Node* SelfRectTrans() const { return GetNode(); }
    engine::CanvasGroup* FadeGroup() const { return mFadeGroup; }

    // The creation step: an override runs this one first.
    void Awake() override;
    void OnDestroy() override;

protected:
    ManagerBase* OwnManager() const override;

private:
    engine::CanvasGroup* mFadeGroup = nullptr;
    engine::Tween mFade;
    // Hide() has started the fade-out; the panel still counts as displayed.
    bool mFadingOut = false;
};
