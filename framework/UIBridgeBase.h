#pragma once
#include "framework/IBridgeListener.h"
#include "framework/UINotchBase.h"

// A notch-adapting panel that the platform bridge calls back on share, login
// and advertisement results. It subscribes itself when it starts; a derived
// Start calls this one first.
class UIBridgeBase : public UINotchBase, public IBridgeListener {
public:
    void Start() override;
    void OnDestroy() override;
    void ShareSuc(const PShareInfo& info) override { }
    void LoginSuc(const PUserInfo& info) override { }
    void ShowADStatus(const PADInfo& info) override { }
};
