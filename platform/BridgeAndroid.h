#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/IBridge.h"

// A value crossing to or from the Android application layer.
using NativeValue = std::variant<std::monostate, bool, int32_t, int64_t, std::string>;

// The Android application layer's bridge object, called by method name. On a
// phone this is the Java object; here it is whatever the host installs.
class AndroidNativeObject {
public:
    virtual ~AndroidNativeObject() = default;
    virtual NativeValue Call(const std::string& method, const std::vector<NativeValue>& args) = 0;
};

// The Android platform: every operation is a call of the native object.
class BridgeAndroid : public IBridge {
public:
    static constexpr const char* NativeClass = "com.tesra9.dravlink.AndroidBridge";
    // Finds the native object: creates the class and reads its static "instance".
    static inline std::function<std::shared_ptr<AndroidNativeObject>(const std::string& className)> FindNative;

    BridgeAndroid();

    void joinQQGroup(const std::string& key, const std::string& uid) override;
    void openQQ(const std::string& qq) override;
    void login() override;
    void logout() override;
    void deleteAccount() override;
    void accoutManager() override;
    void exit(bool showTip) override;
    bool hasNotch() override;
    void showAD(const std::string& sceneType) override;
    void share(const std::string& shareJson) override;
    void setSqliteMode(int32_t mode) override { }
    std::string getVersionCode() override;
    void showFaq() override;
    void showMain() override;
    int64_t getFreeSpace() override;
    std::string getAssetsString(const std::string& path) override;
    std::string getSubChannel() override;
    std::string extMethod(int32_t type, const std::string& para) override;

private:
    NativeValue Call(const std::string& method, std::vector<NativeValue> args = {});
    std::shared_ptr<AndroidNativeObject> mNative;
};
