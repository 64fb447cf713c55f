#pragma once
#include <memory>
#include <string>

#include "framework/UIBase.h"

namespace engine {
class Image;
class Label;
struct Sprite;
}
class UIBlockShower;
struct MsgUIToast;

// The one-line message with a right or wrong icon that slides up from the
// bottom of the screen and back after its time. A new toast during a shown
// one replaces the text and starts the time again.
class UIToast : public UIBase {
public:
    static constexpr float TOAST_Y = -144;

    engine::Image* mIVTip = nullptr;
    engine::Label* mTVText = nullptr;
    std::shared_ptr<engine::Sprite> mSPRight;
    std::shared_ptr<engine::Sprite> mSPWrong;
    UIBlockShower* mUIBlock = nullptr;

    bool OpenFadeTranlate() const override { return false; }
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void DoShowToast(const MsgUIToast& toast);

    // Registers the "Prefabs/UIToast" template unless one is registered.
    static void RegisterDefaultPrefab();

private:
    // Widths around the text that the template lays out.
    float FitWidth();
};
