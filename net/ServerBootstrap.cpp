#include "net/ServerBootstrap.h"

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "net/HttpReq.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/payload/AesEncryptUtil.h"

std::string ServerBootstrap::BootstrapUrl()
{
    const NetEnvironment& env = NetEnvironment::Instance();
    return env.BootstrapHost + "/" + env.BootstrapFile + "?v=" + std::to_string(env.GetNowMilliseconds());
}

bool ServerBootstrap::ReadBootstrap(const std::string& text)
{
    if (text.empty())
        return false;
    auto plain = AesEncryptUtil::Decrypt(text);
    if (!plain) {
        engine::Log::Error("初始化服务器地址失败：" + plain.Error());
        return false;
    }
    engine::Log::Info("解析cdn内容：" + plain.Value());
    if (!plain.Value().starts_with("{")) {
        engine::Log::Error("初始化服务器地址失败：" + text);
        return false;
    }
    auto directory = engine::json::Parse<JServerUrl>(plain.Value());
    if (!directory) {
        engine::Log::Error("初始化服务器地址失败：" + directory.Error());
        return false;
    }
    SYSTEM_DEFINE::ServerUrlInfo = std::move(directory.Value());
    return true;
}

engine::Task ServerBootstrap::Run(std::function<void(bool ok, const std::string& reason)> done)
{
    if (!NetIsReachable()) {
        if (done)
            done(false, NO_NETWORK_TEXT);
        co_return;
    }
    auto request = engine::HttpRequest::Get(BootstrapUrl()).Timeout(TIMEOUT_SECONDS);
    request.caFile = NetEnvironment::Instance().CaFile;
    request.maxBodyBytes = 1u << 20;
    engine::HttpCall call = engine::HttpClient::Instance().Send(std::move(request));
    const engine::HttpResponse& response = co_await call;
    std::string text = response.Ok() ? response.Text() : std::string(HttpReq::NET_ERROR_TEXT);
    bool ok = ReadBootstrap(text);
    if (done)
        done(ok, ok ? std::string() : text);
}
