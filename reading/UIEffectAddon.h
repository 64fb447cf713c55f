#pragma once
#include <functional>
#include <memory>

#include "engine/core/Task.h"
#include "engine/tween/Sequence.h"
#include "framework/UIBase.h"

namespace engine {
class Image;
}
struct MsgUIEffect;

// The add-on effects of a node (30): a white or black flash (three quick
// fades) while its text types, and the eye opening, eyelids drawn over the
// screen that open in three blinks; the node's text begins 4.5 s into the
// eye opening (CanNextAction). The reading screen shakes itself; that add-on
// never comes here. It catches taps while it shows.
class UIEffectAddon : public UIBase {
public:
    static constexpr const char* PIC_WINK = "Read/wink_pic";
    static constexpr double FLASH_SECONDS = 0.2;
    static constexpr int FLASH_COUNT = 3;
    static constexpr double EYE_COLOR_SECONDS = 0.2;
    static constexpr double EYE_TEXT_AT = 4.5;
    static constexpr double EYE_FADE_AT = 5.5;
    static constexpr double EYE_FADE_SECONDS = 1.0;

    // The panel's own image.
    engine::Image* mIVBack = nullptr;
    // The message being played.
    std::shared_ptr<MsgUIEffect> mMsg;

    bool OpenFadeTranlate() const override { return false; }
    void Start() override;
    void OnDestroy() override;
    void AnalysisMsg(MsgBase& msg) override;

    bool Playing() const { return mActive; }

    static UIEffectAddon* Create(engine::Node* parent);

private:
    void DoShowEffectAddon(MsgUIEffect& msg);
    engine::Task Flash(engine::Color color);
    engine::Task OpenEye();
    engine::Task Fade(float from, float to, double seconds);
    void StartBlinks();
    void HandOver();
    void Finish();

    engine::CoroutineId mPlay = 0;
    bool mActive = false;
    // The eye opening's continuation while it is not yet called.
    std::function<void()> mPending;
    engine::Sequence mBlinks;
    engine::Tween mColor;
    bool mWired = false;
};
