#pragma once
#include "engine/core/Math.h"
#include "framework/UIBase.h"
#include "reading/IWhiteBlackScreen.h"

namespace engine {
class Image;
}
class UIRead;

// The plain white or black screen some lines are typed on. The reading
// screen tells it every dialogue-like node before the node's effects: a
// "white" or "black" background shows it in that colour with an empty text,
// "follow" keeps it as it is, anything else hides it. While shown it types
// the node's text in black on white or near-white on black. It never catches
// taps: the reading screen's tap area lies over it.
class UIShowWhiteBlack : public UIBase, public IWhiteBlackScreen {
public:
    static constexpr float FADE_SECONDS = 0.25f;

    TypewriterText* mTVCont = nullptr;
    // The panel's own image, taken when it starts.
    engine::Image* mIVBack = nullptr;
    engine::Color mColorTextWhite { 0.990566f, 0.990566f, 0.990566f, 1 };

    void Start() override;
    float FadeInTime() const override;
    float FadeOutTime() const override;

    // ---- IWhiteBlackScreen ----
    void ShowEffect(const JConInfo& con) override;
    bool IsShown() const override { return ISDisplay(); }
    bool Showing() const override;
    void ShowDone() override;
    TypewriterText& ShowText(const std::string& text, float duration) override;

    // Builds the screen on the reading screen, over its background, weather
    // and characters and under its tap area, text panel and buttons, and
    // hands it to the reading screen.
    static UIShowWhiteBlack* CreateOnReadScreen(UIRead* read);
    // Builds the screen, hidden, under `parent`.
    static UIShowWhiteBlack* Create(engine::Node* parent);

private:
    void ShowColor(engine::Color back, engine::Color text);
};
