#pragma once
#include "startup/entry/InitPlatform.h"

// The desktop initialiser.
class InitPCPlatform : public InitPlatform {
public:
    void InitConfig(const std::string& configInfo) override;
    void LoginSuc(const std::optional<JUserInfo>& userInfo) override { }
    // Puts the trailer behind the advertisement calls.
    static void StartAdProvider();
};
