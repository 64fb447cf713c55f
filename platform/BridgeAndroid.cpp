/*
 * Turns each platform operation into a call by name on one native object and converts the loosely
 * typed answer back into what the caller expects. The object is looked up once, at construction,
 * and shared by all operations through Call. Without it Call answers an empty value, so the
 * getters fall back to false, -1 or an empty text.
 */
#include "platform/BridgeAndroid.h"

#include "engine/core/Log.h"

BridgeAndroid::BridgeAndroid()
{
    // FindNative has to be set before construction: the lookup is not repeated, so setting it
    // later leaves this object without a native side.
    if (FindNative)
        mNative = FindNative(NativeClass);
    if (!mNative)
        engine::Log::Error(std::string("native bridge not found: ") + NativeClass);
}

NativeValue BridgeAndroid::Call(const std::string& method, std::vector<NativeValue> args)
{
    if (!mNative)
        return {};
    return mNative->Call(method, args);
}

namespace {
std::string AsText(const NativeValue& v)
{
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}
}

void BridgeAndroid::joinQQGroup(const std::string& key, const std::string& uid) { Call("a_joinQQGroup", { key, uid }); }
void BridgeAndroid::openQQ(const std::string& qq) { Call("a_openQQ", { qq }); }
void BridgeAndroid::login() { Call("a_login"); }
void BridgeAndroid::logout() { Call("a_logout"); }
void BridgeAndroid::deleteAccount() { Call("a_delAccount"); }
void BridgeAndroid::accoutManager() { Call("a_accountManager"); }
void BridgeAndroid::exit(bool showTip) { Call("a_exit", { showTip }); }

bool BridgeAndroid::hasNotch()
{
    auto v = Call("a_hasNotch");
    // Null when the answer holds another type or nothing, which then reads as no notch.
    auto* b = std::get_if<bool>(&v);
    return b && *b;
}

void BridgeAndroid::showAD(const std::string& sceneType) { Call("a_showAD", { sceneType }); }
void BridgeAndroid::share(const std::string& shareJson) { Call("a_share", { shareJson }); }

std::string BridgeAndroid::getVersionCode()
{
    auto v = Call("a_getVersionCode");
    if (auto* i = std::get_if<int32_t>(&v))
        return std::to_string(*i);
    return AsText(v);
}

void BridgeAndroid::showFaq() { Call("a_showFaq"); }
void BridgeAndroid::showMain() { Call("a_showMain"); }

int64_t BridgeAndroid::getFreeSpace()
{
    auto v = Call("a_getFreeSpace");
    if (auto* i = std::get_if<int64_t>(&v))
        return *i;
    // get_if matches the exact type and never widens, so a 32-bit answer needs its own test.
    if (auto* i = std::get_if<int32_t>(&v))
        return *i;
    return -1;
}

std::string BridgeAndroid::getAssetsString(const std::string& path) { return AsText(Call("a_getAssetsString", { path })); }
std::string BridgeAndroid::getSubChannel() { return AsText(Call("a_getSubChannel")); }
std::string BridgeAndroid::extMethod(int32_t type, const std::string& para) { return AsText(Call("a_extMethod", { type, para })); }
