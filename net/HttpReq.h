#pragma once
#include <memory>
#include <string>

#include "engine/core/Task.h"
#include "framework/MonoBase.h"

struct MsgNetHttp;
namespace engine {
class HttpResponse;
}

// Executes the server requests (message 3000): one asynchronous step per
// request, one signed POST per attempt, answers through the request's
// callbacks and its back message. Several requests may run at once.
class HttpReq : public NetBase {
public:
    static constexpr double TIMEOUT_SECONDS = 5;
    static constexpr const char* NET_ERROR_TEXT = "网络异常，请稍后重试哦~";
    // Larger answers are treated as a broken transfer.
    static constexpr size_t MAX_ANSWER_BYTES = 32u << 20;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    // Requests whose step is still running.
    int Running() const { return mRunning; }

private:
    engine::Task SendRequest(std::shared_ptr<MsgNetHttp> msg);
    // True when a new attempt is to be made.
    bool ExecuteErrorMsg(MsgNetHttp& msg, bool isNetError, bool isHttpError, const std::string& errorInfo);
    void OnAnswer(const std::shared_ptr<MsgNetHttp>& msg, const std::string& answer);

    int mRunning = 0;
};
