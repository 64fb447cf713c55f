#pragma once
#include "framework/IBridgeListener.h"
#include "framework/MonoBase.h"

// A logic component that the platform bridge calls back on login, share and
// advertisement results. It subscribes itself when it starts; a derived
// Start calls this one first.
class LogicBridgeBase : public LogicBase, public IBridgeListener {
public:
    void Start() override;
    void OnDestroy() override;
    void ShareSuc(const PShareInfo& info) override { }
    void LoginSuc(const PUserInfo& info) override { }
    void ShowADStatus(const PADInfo& info) override { }
};
