#include "net/ServerBootstrap.h"

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "net/HttpReq.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/payload/AesEncryptUtil.h"
#include "startup/StartupTrace.h"

std::string ServerBootstrap::BootstrapUrl()
{
    const NetEnvironment& env = NetEnvironment::Instance();
    return env.BootstrapHost + "/" + env.BootstrapFile + "?v=" + std::to_string(env.GetNowMilliseconds());
}

namespace {
// A fetched text as a log line may show it: printable ASCII as it is, any
// other byte as \xNN, at most `limit` bytes. A directory of garbage (a proxy's
// page, a cut transfer) stays readable in the log.
std::string Excerpt(const std::string& text, size_t limit = 120)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < text.size() && i < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (text.size() > limit)
        out += "…(" + std::to_string(text.size()) + " bytes)";
    return out;
}
}

bool ServerBootstrap::ReadBootstrap(const std::string& text)
{
    if (text.empty()) {
        engine::Log::Error("初始化服务器地址失败：empty directory");
        return false;
    }
    auto plain = AesEncryptUtil::Decrypt(text);
    if (!plain) {
        engine::Log::Error("初始化服务器地址失败：" + plain.Error() + " " + Excerpt(text));
        return false;
    }
    engine::Log::Info("解析cdn内容：" + Excerpt(plain.Value(), 1000));
    if (!plain.Value().starts_with("{")) {
        engine::Log::Error("初始化服务器地址失败：" + Excerpt(text));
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
    StartupTrace::Mark("server directory asked");
    engine::HttpCall call = engine::HttpClient::Instance().Send(std::move(request));
    const engine::HttpResponse& response = co_await call;
    StartupTrace::Mark("server directory answered");
    bool ok = false;
    if (!response.Ok()) {
        // A transport failure has no directory to read: the error is logged,
        // never taken for the directory's text.
        engine::Log::Error("初始化服务器地址失败：" + response.error);
    } else {
        ok = ReadBootstrap(response.Text());
    }
    // The reader sees the network text whatever went wrong; the log has the cause.
    if (done)
        done(ok, ok ? std::string() : std::string(HttpReq::NET_ERROR_TEXT));
}
