#pragma once
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/Log.h"
#include "framework/MonoBase.h"
#include "net/MsgNetHttp.h"
#include "net/commands/CommandInfo.h"

// A built request of the catalogue with its answer type: the success callback
// reads the envelope of TAnswer with the catalogue's success rule, and Send
// uses the catalogue's way of sending. The request itself stays reachable
// for anything a caller adds.
template <class TAnswer>
class NetCommand {
public:
    using Answer = TAnswer;

    NetCommand(std::shared_ptr<MsgNetHttp> msg, const CommandInfo& info)
        : mMsg(std::move(msg)), mInfo(&info)
    {
    }

    MsgNetHttp& Msg() { return *mMsg; }
    const std::shared_ptr<MsgNetHttp>& Ptr() const { return mMsg; }
    const CommandInfo& Info() const { return *mInfo; }

    NetCommand& OnSuccess(std::function<void(ResponseInfo<TAnswer>&)> action)
    {
        mMsg->template SetActionSuc<TAnswer>(std::move(action), mInfo->answer == eAnswerKind::AllSuccess);
        return *this;
    }
    template <class F>
    NetCommand& OnFail(F&& action)
    {
        mMsg->SetActionFail(std::forward<F>(action));
        return *this;
    }
    NetCommand& OnResult(std::function<void()> action)
    {
        mMsg->SetActionResult(std::move(action));
        return *this;
    }

    void Send(MonoBase* mono)
    {
        switch (mInfo->send) {
        case eSendKind::Direct:
            if (mono)
                mono->SendMsg(std::static_pointer_cast<MsgBase>(mMsg));
            else
                engine::Log::Error("发送请求消息失败,不存在父对象");
            break;
        case eSendKind::Loading: mMsg->Send(mono, true); break;
        case eSendKind::Plain: mMsg->Send(mono, false); break;
        }
    }

private:
    std::shared_ptr<MsgNetHttp> mMsg;
    const CommandInfo* mInfo;
};
