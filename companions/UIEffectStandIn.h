#pragma once
#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "framework/UIBase.h"

namespace engine {
class Image;
}
struct MsgUIEffect;

// Stands in for the transition panel (29) and the add-on effects panel
// (30): a plain white or black cover that fades out quickly, drawn over the
// reading screen without catching taps. The node's text never waits on it:
// a transition hands over at once, and so does the eye opening, the one
// add-on the reading view waits for; the flashes hand over nothing, as the
// view has typed the text itself. Headless it draws nothing.
class UIEffectStandIn : public UIBase {
public:
    static constexpr float FADE_SECONDS = 0.3f;
    static constexpr float FLASH_SECONDS = 0.2f;

    engine::Image* mIVBack = nullptr;
    bool mHeadless = false;

    bool OpenFadeTranlate() const override { return false; }
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    // Builds the cover under `parent`, hidden.
    static UIEffectStandIn* Create(engine::Node* parent, bool headless);

private:
    void DoShowEffectOver(MsgUIEffect& msg);
    void DoShowEffectAddon(MsgUIEffect& msg);
    void Cover(bool white, float seconds);
    engine::Task FadeOut(float seconds);
    engine::CoroutineId mFade = 0;
};
