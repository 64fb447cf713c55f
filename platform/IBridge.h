/*
 * Separates the calls the game makes to its host platform from the reports that come back, as two
 * interfaces of pure virtual methods.
 */
#pragma once
#include <cstdint>
#include <string>

// The host platform's operations, implemented once per platform.
class IBridge {
public:
    // Virtual, so that an implementation can be deleted through a pointer to this interface.
    virtual ~IBridge() = default;
    virtual void joinQQGroup(const std::string& key, const std::string& uid) = 0;
    virtual void openQQ(const std::string& qq) = 0;
    // Returns nothing, like share and showAD: the caller can't read an outcome from the call
    // itself.
    virtual void login() = 0;
    virtual void logout() = 0;
    virtual void deleteAccount() = 0;
    virtual void accoutManager() = 0;
    virtual void exit(bool showTip) = 0;
    virtual bool hasNotch() = 0;
    virtual void showAD(const std::string& sceneType) = 0;
    virtual void share(const std::string& shareJson) = 0;
    virtual void setSqliteMode(int32_t mode) = 0;
    virtual std::string getVersionCode() = 0;
    virtual void showFaq() = 0;
    virtual void showMain() = 0;
    virtual int64_t getFreeSpace() = 0;
    virtual std::string getAssetsString(const std::string& path) = 0;
    virtual std::string getSubChannel() = 0;
    virtual std::string extMethod(int32_t type, const std::string& para) = 0;
};

// What the native side calls on the bridge component.
class IBridgeCallback {
public:
    virtual ~IBridgeCallback() = default;
    virtual void loginSuc(const std::string& userInfoJson) = 0;
    // Shares its name with the query in IBridge, but that one returns a bool while this one
    // receives text.
    virtual void hasNotch(const std::string& hasNotch) = 0;
    virtual void finish(const std::string& empty) = 0;
    virtual void shareSuc(const std::string& shareInfoJson) = 0;
    virtual void showADStatus(const std::string& adInfoJson) = 0;
};
