#pragma once
#include <memory>
#include <string>

#include "platform/IBridge.h"

class TrailerRewardAd;

// The desktop platform: login through the account panel (or Steam), QQ pages
// in the system browser, and rewarded clips of our own (the story's trailer).
class BridgePC : public IBridge {
public:
    // Web pages and the channel come from the settings.
    static inline std::string Channel;
    static inline std::string QQGroupPage; // e.g. "https://host/wpa/qunwpa"
    static inline std::string QQChatPage;  // e.g. "https://host/msgrd"
    // The desktop's reward-video service, set by the start-up: the advertisement
    // call opens its clip ahead, while the client asks it for the video.
    static inline std::shared_ptr<TrailerRewardAd> AdProvider;
    // Where the desktop's helper programs (xclip, wl-copy, xdg-open) are
    // looked for; empty means the PATH of the environment.
    static inline std::string ToolSearchPath;

    void joinQQGroup(const std::string& key, const std::string& uid) override;
    void openQQ(const std::string& qq) override;
    void login() override;
    void logout() override { }
    // The desktop has no platform account of its own: once the server has
    // deleted the reader's data the login is let go at once.
    void deleteAccount() override;
    void accoutManager() override { }
    void exit(bool showTip) override { }
    bool hasNotch() override { return false; }
    void showAD(const std::string& sceneType) override;
    // The desktop has no share sheet: the picture goes to the clipboard where
    // a clipboard program takes pictures (wl-copy, xclip), otherwise the
    // title, the text and the picture's path do; the picture's folder opens;
    // then the reader is asked to confirm once the share is done. Only that
    // confirmation reports a share.
    void share(const std::string& shareJson) override;
    void setSqliteMode(int32_t mode) override { }
    std::string getVersionCode() override { return "9"; }
    void showFaq() override { }
    void showMain() override { }
    int64_t getFreeSpace() override { return -1; }
    std::string getAssetsString(const std::string& path) override { return {}; }
    std::string getSubChannel() override { return "steam"; }
    std::string extMethod(int32_t type, const std::string& para) override { return {}; }
};
