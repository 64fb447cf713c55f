/*
 * Takes request messages off the bus and runs each one as a coroutine that posts, waits, and then
 * retries or reports. AnalysisMsg starts SendRequest, which loops until an answer arrives or
 * ExecuteErrorMsg refuses another attempt; a good answer goes to OnAnswer. The message itself
 * carries the state these steps share: try count, callbacks and sender.
 */
#include "net/HttpReq.h"

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "net/MsgHttpBack.h"
#include "net/MsgNetHttp.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "startup/StartupTrace.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

void HttpReq::Start()
{
    MsgIds = { ChannelNet::Cmd };
    RegistMsg(MsgIds);
}

void HttpReq::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelNet::Cmd:
        if (auto* req = msg.TryAs<MsgNetHttp>())
            StartCoroutine(SendRequest(std::static_pointer_cast<MsgNetHttp>(req->shared_from_this())));
        else
            engine::Log::Error(TypeName() + " msg.MsgId=3000 is not a request");
        break;
    default: LogUnhandled(msg); break;
    }
}

engine::Task HttpReq::SendRequest(std::shared_ptr<MsgNetHttp> msg)
{
    ++mRunning;
    // The destructor lowers the count on every way out, also when a suspended coroutine is
    // destroyed.
    struct Count {
        int& n;
        ~Count() { --n; }
    } count { mRunning };

    for (;;) {
        std::string base = msg->ServerUrl.empty() ? SYSTEM_DEFINE::GetGameUrl() : msg->ServerUrl;
        // Built at every attempt, so each attempt has its own time and signature.
        std::string url = base + "?" + msg->CommInfos.ToString();
        HttpRequest request = HttpRequest::Post(std::move(url), msg->BusiInfo);
        // CSign was written by the ToString call above, so the URL has to be built before this
        // header is set.
        request.Header("User-Agent", msg->CommInfos.Agent()).Header("C-Sign", msg->CommInfos.CSign).Timeout(TIMEOUT_SECONDS);
        request.maxBodyBytes = MAX_ANSWER_BYTES;
        request.caFile = NetEnvironment::Instance().CaFile;

        // Dropped with this step, so a destroyed HttpReq leaves no transfer behind.
        StartupTrace::Mark("request " + std::to_string(msg->CommInfos.cmd) + " sent");
        engine::HttpCall call = HttpClient::Instance().Send(std::move(request));
        const HttpResponse& response = co_await call;
        StartupTrace::Mark("request " + std::to_string(msg->CommInfos.cmd) + " answered");

        if (!response.Ok()) {
            msg->CurTryCount += 1;
            if (ExecuteErrorMsg(*msg, response.IsNetworkError(), response.IsHttpError(), NET_ERROR_TEXT))
                continue;
            co_return;
        }
        // The text is copied out before the call is released, because the response may belong to
        // the call.
        std::string answer = response.Text();
        call = {};
        OnAnswer(msg, answer);
        co_return;
    }
}

void HttpReq::OnAnswer(const std::shared_ptr<MsgNetHttp>& msg, const std::string& answer)
{
    if (msg->BackId != 0)
        SendMsg(std::make_shared<MsgHttpBack>(msg->BackId, answer, msg));
    if (msg->ShowLoading)
        if (MonoBase* sender = msg->Sender())
            sender->HideLoading();
    // Runs after HideLoading, so an indicator shown by the callback is not removed here.
    msg->CallBack(answer);
}

bool HttpReq::ExecuteErrorMsg(MsgNetHttp& msg, bool isNetError, bool isHttpError, const std::string& errorInfo)
{
    // The failed attempt is already counted: with AllRetryCount 3, counts 1 and 2 retry and 3
    // gives up.
    if (msg.RequestRepeatWhenError && msg.CurTryCount < msg.AllRetryCount)
        return true;
    if (msg.ShowLoading)
        if (MonoBase* sender = msg.Sender())
            sender->HideLoading();
    // The true flag marks a transport failure; the handler built by SetActionSuc passes false.
    if (msg.InvokeFailWhenServerError) {
        msg.CallResult();
        msg.CallFail(errorInfo, 0, true);
    }
    // Listeners of the back id get a failure envelope in place of an answer; ActionBack is not
    // called on this path.
    if (msg.BackId != 0) {
        auto self = std::static_pointer_cast<MsgNetHttp>(msg.shared_from_this());
        SendMsg(std::make_shared<MsgHttpBack>(msg.BackId, ResponseInfo<int>::GetFailJson(errorInfo), self));
    }
    engine::Log::Error("网络请求错误" + std::to_string(msg.CurTryCount) + "次:" + (isNetError ? "True" : "False") + "，http请求异常:"
        + (isHttpError ? "True" : "False") + "，异常信息" + errorInfo + "，cmd内容:" + std::to_string(msg.CommInfos.cmd) + "，业务参数:"
        + msg.BusiInfoForLog());
    return false;
}
