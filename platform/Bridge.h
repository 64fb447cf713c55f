#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/IBridgeListener.h"
#include "framework/MonoBase.h"
#include "platform/BridgeRecords.h"
#include "platform/IBridge.h"

// The one door to the host platform: a static facade over the platform's
// IBridge, and the component that receives the platform's results and hands
// them to every registered listener.
class Bridge : public ResBase, public IBridgeCallback {
public:
    static inline Bridge* Instance = nullptr;

    static inline std::unique_ptr<IBridge> mBridge;
    static inline int Flag = 0;
    static inline std::string ADSceneType;
    static inline std::optional<bool> IsNotch;
    static inline std::string versionCode;
    static inline double mStartShareTime = 0;
    static constexpr int SHARE_SUC_DURATION = 3;
    static inline std::string CurrSubChannel;

    std::vector<IBridgeListener*> mBridgeListener;

    Bridge();
    ~Bridge() override;
    void Awake() override;
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    // Picks the platform's implementation; tests and other hosts may install their own.
    static std::unique_ptr<IBridge> CreatePlatformBridge();
    // Forgets the process-wide state (tests).
    static void ResetState();

    virtual int GetLoginType() = 0;
    virtual void ShowADStatus(const PADInfo& info) { }
    virtual void ShowShareSuc(const PShareInfo& info) { }
    virtual void ShowLoginSuc(const PUserInfo& info) { }
    virtual void ShowDelAccount(const std::string& errorMsg) { }

    // Calls from the native side.
    void loginSuc(const std::string& userInfoJson) override;
    void hasNotch(const std::string& hasNotch) override;
    void finish(const std::string& empty) override;
    void shareSuc(const std::string& shareInfoJson) override;
    void showADStatus(const std::string& adInfoJson) override;
    void deleteAccountSuc(const std::string& ignored);
    void showDelAccount(const std::string& errorText);
    // The native side reaches the component by method name.
    bool OnNativeCall(const std::string& method, const std::string& argument);

    // Facade.
    static void Login();
    static void Logout();
    static void DeleteAccount();
    static void ShowAccountManager();
    static void Exit(bool showTip);
    static bool HasNotch();
    static void ShowAD(const std::string& sceneType, int flag);
    static void Share(const std::string& shareJson, int flag);
    static std::string GetVersionCode();
    static std::string VersionCode();
    static std::string GetSubChannel();
    static int64_t GetFreeDiskSpace();
    static std::string GetAndroidAssetsString(const std::string& path);
    static std::string ExtMethod(int type, const std::string& para);
    static bool OpenQQGroup(const std::string* key, const std::string* uin);
    static void OpenQQ(const std::string& qq);
    // Whether the platform can open the QQ group or chat page. On the desktop
    // the pages are settings; a screen hides its QQ button when this is false.
    static bool CanOpenQQGroup();
    static bool CanOpenQQ();
    static void ShowFaq();
    static void ShowMain();
    static void SetSqlMode(int mode);

protected:
    // Clears the stored login; the concrete bridge knows the configuration.
    virtual void ClearStoredLogin() { }

private:
    static IBridge& Impl();
};
