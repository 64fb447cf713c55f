/*
 * Declares the iOS platform, whose login hook does nothing.
 */
#pragma once
#include "startup/entry/MobilePlatform.h"

// The iOS initialiser.
class InitIOSPlatform : public MobilePlatform {
public:
    void LoginSuc(const std::optional<JUserInfo>& userInfo) override { }
};
