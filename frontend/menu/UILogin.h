#pragma once
#include <limits>

#include "framework/UIBase.h"

namespace engine {
class Button;
class InputField;
}

// The account panel of the desktop: account and password, sent to the login
// server; the answer goes to the main menu's logic like a platform login's.
class UILogin : public UIBase {
public:
    static constexpr double CLICK_INTERVAL = 1.0;
    // The typed text and the hint on the fields' light face.
    static constexpr const char* TEXT_COLOR = "#1A1712";
    static constexpr const char* HINT_COLOR = "#5E584C";

    engine::Button* mBtnLogin = nullptr;
    engine::InputField* mIFNumber = nullptr;
    engine::InputField* mIFPass = nullptr;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    float FadeOutTime() const override { return 0.5f; }

    void OnLoginClick();
    void DoLogin();

    // Registers the "Prefabs/UILogin" template unless one is registered.
    static void RegisterDefaultPrefab();

private:
    double mLoginTime = -std::numeric_limits<double>::infinity();
    bool mWired = false;
};
