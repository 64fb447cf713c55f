/*
 * Builds a request, hands it to the bus through its sender, and runs the callbacks once HttpReq
 * has a result. The setters return the request so calls can be chained. The sender is kept as a
 * raw pointer beside a weak token, so a request never keeps a component alive.
 */
#include "net/MsgNetHttp.h"

#include <algorithm>
#include <cctype>

#include "framework/MonoBase.h"
#include "net/NetEnvironment.h"
#include "net/payload/AesEncryptUtil.h"

MsgNetHttp::MsgNetHttp(int cmd, uint16_t backid)
    : MsgBase(ChannelNet::Cmd), CommInfos(cmd), BackId(backid)
{
}

MsgNetHttp& MsgNetHttp::AddBusinfo(const std::string& key, const std::string& value)
{
    // Adding a=1, b=2 and then a=3 leaves a=3, b=2.
    for (auto& [k, v] : BusiInfo) {
        if (k == key) {
            v = value;
            return *this;
        }
    }
    BusiInfo.emplace_back(key, value);
    return *this;
}

MsgNetHttp& MsgNetHttp::AddEncryptedJson(const std::string& key, const std::string& json)
{
    auto encrypted = AesEncryptUtil::Encrypt(json);
    if (!encrypted) {
        engine::Log::Error("加密请求数据失败:" + encrypted.Error() + "，cmd内容:" + std::to_string(CommInfos.cmd));
        return *this;
    }
    return AddBusinfo(key, encrypted.Value());
}

MsgNetHttp& MsgNetHttp::SetServerUrl(std::string serverUrl)
{
    ServerUrl = std::move(serverUrl);
    return *this;
}

MsgNetHttp& MsgNetHttp::SetCommonLineID(int value)
{
    // Replaces the value the CommonInfos constructor took from the environment, for retries as
    // well.
    CommInfos.lineid = value;
    return *this;
}

MsgNetHttp& MsgNetHttp::SetRetryCount(uint8_t count)
{
    // Counts attempts in total and matters only with automatic retry on; 0 and 1 both send once.
    AllRetryCount = count;
    return *this;
}

MsgNetHttp& MsgNetHttp::SetAutoRetry(bool open)
{
    RequestRepeatWhenError = open;
    return *this;
}

MsgNetHttp& MsgNetHttp::SetActionResult(std::function<void()> action)
{
    ActionResult = std::move(action);
    return *this;
}

MonoBase* MsgNetHttp::Sender() const
{
    // The token is tested before IsDestroyed, since calling that on a freed component would be
    // undefined.
    if (!mMonoBase || mMonoAlive.expired() || mMonoBase->IsDestroyed())
        return nullptr;
    return mMonoBase;
}

void MsgNetHttp::SetSender(MonoBase* mono)
{
    mMonoBase = mono;
    mMonoAlive = mono ? mono->AliveToken() : std::weak_ptr<void>();
}

void MsgNetHttp::Send(MonoBase* mono, bool showLoading)
{
    // Leaves before the sender is recorded or the loading indicator shown, and no callback runs.
    if (!NetIsReachable()) {
        if (mono)
            mono->ShowToast("请检查当前的网络链接", eToastIconType::TYPE_WRONG, 2);
        return;
    }
    SetSender(mono);
    ShowLoading = showLoading;
    if (!mono) {
        engine::Log::Error("发送请求消息失败,不存在父对象");
        return;
    }
    if (showLoading)
        mono->ShowLoading();
    // The bus keeps messages in shared pointers; a request built on the stack
    // travels as a copy.
    std::shared_ptr<MsgBase> self = weak_from_this().lock();
    // The lock is empty when no shared pointer owns the request. Sender and ShowLoading are set
    // earlier so that the copy carries them; later changes to the original do not reach it.
    if (!self)
        self = std::make_shared<MsgNetHttp>(*this);
    mono->SendMsg(std::move(self));
}

void MsgNetHttp::CallFail(const std::string& errorMsg, int code, bool isError)
{
    // Calls a copy, so a callback may replace ActionFail without destroying the function that is
    // running.
    if (auto fn = ActionFail)
        Guard([&] { fn(errorMsg, code, isError); });
}

void MsgNetHttp::CallResult()
{
    if (auto fn = ActionResult)
        Guard([&] { fn(); });
}

void MsgNetHttp::CallBack(const std::string& text)
{
    // The typed callback needs no Guard here because it wraps the caller's function itself.
    if (auto fn = ActionBack)
        Guard([&] { fn(text); });
    else if (auto typed = mTypedBack)
        typed(*this, text);
}

bool MsgNetHttp::IsSecretParameter(const std::string& key)
{
    std::string lower(key);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF. "AccessToken" becomes "accesstoken" and matches "token".
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The platform login passes its token as "openid".
    return lower == "pwd" || lower == "openid" || lower.find("password") != std::string::npos || lower.find("token") != std::string::npos
        || lower.find("secret") != std::string::npos;
}

std::string MsgNetHttp::BusiInfoForLog() const
{
    std::string out;
    for (const auto& [key, value] : BusiInfo) {
        // Only the value is masked, so a password shows as "<hidden>:pwd".
        out += IsSecretParameter(key) ? std::string(REDACTED) : value;
        out += ':';
        out += key;
        out += "\r\n";
    }
    return out;
}
