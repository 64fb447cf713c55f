#pragma once
#include <functional>
#include <string>

#include "platform/IBridge.h"

// The iOS platform: the host does little; the notch is known from the model.
class BridgeIOS : public IBridge {
public:
    // The device model text ("iPhone10,3"); the host sets it.
    static inline std::function<std::string()> DeviceModel;
    static bool ModelHasNotch(const std::string& model);

    void joinQQGroup(const std::string& key, const std::string& uid) override { }
    void openQQ(const std::string& qq) override { }
    void login() override { }
    void logout() override { }
    void deleteAccount() override { }
    void accoutManager() override { }
    void exit(bool showTip) override { }
    bool hasNotch() override;
    void showAD(const std::string& sceneType) override { }
    void share(const std::string& shareJson) override { }
    void setSqliteMode(int32_t mode) override { }
    std::string getVersionCode() override { return "0"; }
    void showFaq() override { }
    void showMain() override { }
    int64_t getFreeSpace() override { return -1; }
    std::string getAssetsString(const std::string& path) override { return {}; }
    std::string getSubChannel() override { return "appstore"; }
    std::string extMethod(int32_t type, const std::string& para) override { return {}; }
};
