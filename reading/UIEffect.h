#pragma once
#include <functional>

#include "engine/core/Task.h"
#include "framework/UIBase.h"

namespace engine {
class Image;
}
struct MsgUIEffect;

// The full-screen transition before a node (29). The screen is covered in
// white or black, slowly (EFFECT_TIME) or at once, or pushed over from the
// right; once it is covered the node's scene and text go on underneath
// (CanNextAction), and the cover fades (or slides) away. It catches taps
// while it shows, so a tap cannot read on past a node whose text has not
// appeared yet.
class UIEffect : public UIBase {
public:
    static constexpr double EFFECT_TIME = 1.5;
    // The covered screen stays this long before it clears.
    static constexpr double HOLD_SECONDS = 0.3;

    // The panel's own image.
    engine::Image* mIVBack = nullptr;

    bool OpenFadeTranlate() const override { return false; }
    void Start() override;
    void OnDestroy() override;
    void AnalysisMsg(MsgBase& msg) override;

    // Whether a transition is playing now.
    bool Playing() const { return mActive; }

    static UIEffect* Create(engine::Node* parent);

private:
    void DoShowEffectOver(const MsgUIEffect& msg);
    engine::Task Play(int type);
    engine::Task Fade(float from, float to, double seconds);
    engine::Task Slide(float from, float to, double seconds);
    void HandOver();
    void Finish();

    engine::CoroutineId mPlay = 0;
    bool mActive = false;
    // The continuation not yet called of the transition playing.
    std::function<void()> mPending;
    bool mWired = false;
};
