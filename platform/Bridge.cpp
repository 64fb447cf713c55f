/*
 * Links the game to the platform it runs on, in both directions. Outgoing calls go through Impl to
 * one IBridge object, created on first need. Incoming results arrive by name in OnNativeCall, are
 * parsed from JSON, and reach first this class's own handler and then the registered listeners. Ad
 * and share results carry the flag remembered from the last ShowAD or Share call, and a flag of
 * zero or less stops them. Several platform answers are cached until ResetState.
 */
#include "platform/Bridge.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "platform/BridgeAndroid.h"
#include "platform/BridgeIOS.h"
#include "platform/BridgePC.h"

using engine::Log;

Bridge::Bridge()
{
    // The whole listener contract: a listener that goes away is dropped here.
    IBridgeListener::ListenerGone = [this](IBridgeListener* gone) { std::erase(mBridgeListener, gone); };
}

Bridge::~Bridge()
{
    // The hook captured this object, so it must not stay set after the object is gone.
    IBridgeListener::ListenerGone = nullptr;
    if (Instance == this)
        Instance = nullptr;
}

// Chosen at compile time. The value of TARGET_OS_IPHONE is tested as well as its presence because
// macOS defines it as 0, and a Mac build belongs to the desktop branch.
std::unique_ptr<IBridge> Bridge::CreatePlatformBridge()
{
#if defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
    return std::make_unique<BridgeIOS>();
#elif defined(__ANDROID__)
    return std::make_unique<BridgeAndroid>();
#else
    return std::make_unique<BridgePC>();
#endif
}

// Drops the platform object together with the answers cached from it, so the next call creates a
// new one and asks again. Registered listeners stay.
void Bridge::ResetState()
{
    mBridge.reset();
    Flag = 0;
    ADSceneType.clear();
    IsNotch.reset();
    versionCode.clear();
    mStartShareTime = 0;
    CurrSubChannel.clear();
}

void Bridge::Awake()
{
    Instance = this;
    // Impl may already have created the object if a call came before Awake; that one is kept.
    if (!mBridge)
        mBridge = CreatePlatformBridge();
}

void Bridge::Start()
{
    MsgIds = { ChannelRes::AddBridgeListener, ChannelRes::ShowAdStatus };
    RegistMsg(MsgIds);
}

void Bridge::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelRes::AddBridgeListener:
        // Null is ignored, but duplicates are not filtered: a listener added twice is told twice,
        // and its removal erases both entries.
        if (auto* listener = msg.As<MsgData<IBridgeListener*>>().data)
            mBridgeListener.push_back(listener);
        break;
    case ChannelRes::ShowAdStatus:
        // A status sent inside the game is written as JSON so that it takes the same path as one
        // from the native side.
        showADStatus(engine::json::Write(msg.As<MsgData<PADInfo>>().data));
        break;
    default:
        LogUnhandled(msg);
        break;
    }
}

// Creating on demand lets the facade work before Awake and after ResetState.
IBridge& Bridge::Impl()
{
    if (!mBridge)
        mBridge = CreatePlatformBridge();
    return *mBridge;
}

// ---- results from the native side ----

void Bridge::loginSuc(const std::string& userInfoJson)
{
    // On a parse failure the raw text stays out of the first log line, since it may contain the
    // token.
    auto parsed = engine::json::Parse<PUserInfo>(userInfoJson);
    if (!parsed) {
        Log::Info("回调的登录成功了" + std::string("(unreadable)"));
        Log::Error(parsed.Error());
        return;
    }
    PUserInfo info = std::move(parsed.Value());
    // The platform's token is a credential: the log gets the record without it.
    PUserInfo shown = info;
    if (!shown.token.empty())
        shown.token = "<hidden>";
    Log::Info("回调的登录成功了" + engine::json::Write(shown));
    // The type is set from this side, replacing whatever the JSON carried. A record without a uid
    // is then dropped, and nobody is told.
    info.type = GetLoginType();
    if (info.uid.empty())
        return;
    ShowLoginSuc(info);
    // A listener may register another while being told; the copy keeps the walk safe.
    auto listeners = mBridgeListener;
    for (auto* l : listeners)
        l->LoginSuc(info);
}

void Bridge::hasNotch(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Letter case does not matter, but text such as "1" is refused and leaves the cached value
    // unchanged.
    if (lower != "true" && lower != "false") {
        Log::Error("hasNotch: not a boolean: " + text);
        return;
    }
    IsNotch = lower == "true";
    Log::Info("是否是刘海屏：" + text);
}

void Bridge::finish(const std::string&)
{
    engine::Engine::Instance().Quit();
}

void Bridge::shareSuc(const std::string& shareInfoJson)
{
    auto parsed = engine::json::Parse<PShareInfo>(shareInfoJson);
    // Unreadable text does not cancel a share: an empty record is used, because the flag that
    // counts is filled in from this side.
    PShareInfo info = parsed ? parsed.Value() : PShareInfo {};
    info.flag = Flag;
    if (info.flag <= 0)
        return;
    // A result that comes back too soon counts as failed, and the limit itself is still too soon:
    // with a limit of 3 s and a share at 10.0, 13.0 is refused and 13.1 accepted.
    if (engine::Time::realtimeSinceStartup - mStartShareTime <= SHARE_SUC_DURATION) {
        Log::Error("分享成功了，但是算失败，时间不够");
        return;
    }
    ShowShareSuc(info);
    auto listeners = mBridgeListener;
    for (auto* l : listeners)
        l->ShareSuc(info);
}

void Bridge::showADStatus(const std::string& adInfoJson)
{
    Log::Info("回调到showADStatus:" + adInfoJson);
    auto parsed = engine::json::Parse<PADInfo>(adInfoJson);
    if (!parsed) {
        Log::Error("广告状态解析失败：" + parsed.Error());
        Log::Error(parsed.Error());
        return;
    }
    PADInfo info = std::move(parsed.Value());
    // Flag and scene come from the last ShowAD call and overwrite those in the JSON.
    info.flag = Flag;
    info.sceneType = ADSceneType;
    if (info.flag <= 0)
        return;
    ShowADStatus(info);
    auto listeners = mBridgeListener;
    for (auto* l : listeners)
        l->ShowADStatus(info);
}

void Bridge::deleteAccountSuc(const std::string&)
{
    // The stored login is cleared before the menu is requested, so the menu does not come up with
    // the deleted account still stored.
    ClearStoredLogin();
    SendMsg(static_cast<uint16_t>(ChannelLogic::MenuShow));
}

void Bridge::showDelAccount(const std::string& errorText) { ShowDelAccount(errorText); }

// Names must match exactly, including case. True means the name was known, not that the argument
// could be used.
bool Bridge::OnNativeCall(const std::string& method, const std::string& argument)
{
    if (method == "loginSuc")
        loginSuc(argument);
    else if (method == "shareSuc")
        shareSuc(argument);
    else if (method == "showADStatus")
        showADStatus(argument);
    else if (method == "hasNotch")
        hasNotch(argument);
    else if (method == "finish")
        finish(argument);
    else if (method == "deleteAccountSuc")
        deleteAccountSuc(argument);
    else if (method == "showDelAccount")
        showDelAccount(argument);
    else
        return false;
    return true;
}

// ---- facade ----

void Bridge::Login() { Impl().login(); }
void Bridge::Logout() { Impl().logout(); }
void Bridge::DeleteAccount() { Impl().deleteAccount(); }
void Bridge::ShowAccountManager() { Impl().accoutManager(); }
void Bridge::Exit(bool showTip) { Impl().exit(showTip); }

bool Bridge::HasNotch()
{
    // An optional tells "not asked yet" from "no", so a false answer is cached too.
    if (!IsNotch)
        IsNotch = Impl().hasNotch();
    return *IsNotch;
}

void Bridge::ShowAD(const std::string& sceneType, int flag)
{
    // Flag and scene are set before the platform call, because its result may come back within
    // that call.
    Flag = flag;
    ADSceneType = sceneType;
    Impl().showAD(sceneType);
}

void Bridge::Share(const std::string& shareJson, int flag)
{
    // Ads and shares use the same Flag, so the later call replaces the value of the earlier one.
    Flag = flag;
    // Starting point for the minimum duration that shareSuc checks.
    mStartShareTime = engine::Time::realtimeSinceStartup;
    Impl().share(shareJson);
}

std::string Bridge::GetVersionCode() { return Impl().getVersionCode(); }

std::string Bridge::VersionCode()
{
    // Empty stands for "not asked yet", so an empty answer is requested again at the next call.
    if (versionCode.empty())
        versionCode = GetVersionCode();
    return versionCode;
}

std::string Bridge::GetSubChannel()
{
    if (CurrSubChannel.empty())
        CurrSubChannel = Impl().getSubChannel();
    return CurrSubChannel;
}

int64_t Bridge::GetFreeDiskSpace() { return Impl().getFreeSpace(); }
std::string Bridge::GetAndroidAssetsString(const std::string& path) { return Impl().getAssetsString(path); }
std::string Bridge::ExtMethod(int type, const std::string& para) { return Impl().extMethod(type, para); }

bool Bridge::OpenQQGroup(const std::string* key, const std::string* uin)
{
    // Either pointer may be null and is then passed on as an empty string.
    std::string k = key ? *key : std::string();
    std::string u = uin ? *uin : std::string();
    Log::Info("打开OpenQQGroup：" + k + " " + u);
    Impl().joinQQGroup(k, u);
    return true;
}

void Bridge::OpenQQ(const std::string& qq) { Impl().openQQ(qq); }

bool Bridge::CanOpenQQGroup()
{
    // The cast gives null for a phone bridge, which counts as able to open the group; the desktop
    // can do so only when a page is set.
    auto* pc = dynamic_cast<BridgePC*>(&Impl());
    return !pc || !BridgePC::QQGroupPage.empty();
}

bool Bridge::CanOpenQQ()
{
    auto* pc = dynamic_cast<BridgePC*>(&Impl());
    return !pc || !BridgePC::QQChatPage.empty();
}
void Bridge::ShowFaq() { Impl().showFaq(); }
void Bridge::ShowMain() { Impl().showMain(); }
void Bridge::SetSqlMode(int mode) { Impl().setSqliteMode(mode); }
