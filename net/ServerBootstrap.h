#pragma once
#include <functional>
#include <string>

#include "engine/core/Result.h"
#include "engine/core/Task.h"
#include "net/JServerUrl.h"

// Fetches the encrypted server directory and makes it SYSTEM_DEFINE::ServerUrlInfo.
// The start-up sequence runs it as a step of its own component:
//
//   StartCoroutine(ServerBootstrap::Run([this](bool ok, const std::string& reason) { ... }));
//
// On failure `reason` is what follows "加载初始化数据失败：" in the retry dialog:
// the no-network text, else the network error text (a transport failure or a
// directory that cannot be read; the log line "初始化服务器地址失败：" says which).
// Neither the fetched bytes nor an error text are ever shown or decrypted.
class ServerBootstrap {
public:
    static constexpr double TIMEOUT_SECONDS = 10;
    static constexpr const char* NO_NETWORK_TEXT = "请检查当前的网络链接";

    static engine::Task Run(std::function<void(bool ok, const std::string& reason)> done);

    // Resource host + "/" + file name + "?v=" + the current UTC milliseconds.
    static std::string BootstrapUrl();
    // Decrypts and reads a fetched bootstrap text; on success the directory is in force.
    static bool ReadBootstrap(const std::string& text);
};
