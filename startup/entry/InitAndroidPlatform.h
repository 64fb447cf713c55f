/*
 * Declares the Android platform, which acts on a successful login.
 */
#pragma once
#include "startup/entry/MobilePlatform.h"

// The Android initialiser.
class InitAndroidPlatform : public MobilePlatform {
public:
    void LoginSuc(const std::optional<JUserInfo>& userInfo) override;
};
