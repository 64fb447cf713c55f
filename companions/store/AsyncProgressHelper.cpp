/*
 * Sends the current reading position to the server on a timer and on request. StartAsync stores a
 * callback that supplies the position; the timer, delayed calls and direct calls go through
 * StartToAsync, which can drop triggers that come too close together, and then DOSendAsync, which
 * skips repeated nodes. Each start or stop raises mSerial, so answers to requests from before it
 * no longer change the state.
 */
#include "companions/store/AsyncProgressHelper.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "net/NetEnvironment.h"
#include "net/commands/NetCommands.h"
#include "story/StoreRecords.h"

using engine::Log;

void AsyncProgressHelper::OnDestroy()
{
    StopAsync();
    LogicBase::OnDestroy();
}

void AsyncProgressHelper::StartAsync(FuncAsync funcAsync)
{
    StopTimers();
    ++mSerial;
    // Forgetting both nodes lets the first position after a start be sent, even if it equals the
    // last one sent before.
    mPreAsyncConID = 0;
    mSendingConID = 0;
    mFuncAsync = std::move(funcAsync);
    RestartTimer();
}

void AsyncProgressHelper::StopAsync()
{
    StopTimers();
    ++mSerial;
    mFuncAsync = nullptr;
    mPreAsyncConID = 0;
    mSendingConID = 0;
}

void AsyncProgressHelper::StopTimers()
{
    // This ends pending delayed sends as well as the timer, so none of them fires after a stop.
    StopAllCoroutines();
    mTimer = 0;
}

void AsyncProgressHelper::RestartTimer()
{
    // Only the periodic timer is replaced here; delayed sends keep running.
    if (mTimer)
        StopCoroutine(mTimer);
    mTimer = StartCoroutine(AsyncTimer());
}

engine::Task AsyncProgressHelper::AsyncTimer()
{
    while (true) {
        // The wait comes first, so the timer's first send is due 60 seconds after the start, not
        // at once.
        co_await engine::WaitSeconds(ASYNC_TIME);
        StartToAsync(true);
    }
}

engine::Task AsyncProgressHelper::DelayToAsync(float second, bool needCheckTime)
{
    co_await engine::WaitSeconds(second);
    StartToAsync(needCheckTime);
}

void AsyncProgressHelper::StartStartToAsyncDelay(float second, bool needCheckTime)
{
    StartCoroutine(DelayToAsync(second, needCheckTime));
}

void AsyncProgressHelper::StartToAsync(bool needCheckTime)
{
    const double now = engine::Time::realtimeSinceStartup;
    // After a trigger at 10.0 s, a checked one at 12.5 s is dropped and one at 13.0 s passes. The
    // time is noted even if DOSendAsync then finds nothing to send.
    if (needCheckTime && now - mPreAsyncTime < CHECK_INTERVAL)
        return;
    mPreAsyncTime = now;
    DOSendAsync();
}

JReqStoreInfo AsyncProgressHelper::BuildRequest(const AsyncBean& bean)
{
    JReqStoreInfo store;
    store.novelid = NetEnvironment::Instance().NovelId;
    store.chapterid = bean.chapterid;
    store.conid = bean.conid;
    store.branchid = bean.branchid;
    return store;
}

bool AsyncProgressHelper::DOSendAsync()
{
    if (!mFuncAsync)
        return false;
    std::optional<AsyncBean> bean = mFuncAsync();
    if (!bean || bean->chapterid <= 0 || bean->conid <= 0)
        return false;
    if (bean->conid == mPreAsyncConID || bean->conid == mSendingConID)
        return false;
    const bool cfirst = IsSectionFirst(*bean);
    const int conid = bean->conid;
    // Marked before sending, so another trigger for the same node is refused while the request is
    // out.
    mSendingConID = conid;
    Log::Info(std::string("开始同步存档,cfirst:") + (cfirst ? "True" : "False") + ", conid:" + std::to_string(conid));
    auto alive = AliveToken();
    NetCommands::SyncProgress(cfirst, BuildRequest(*bean))
        .OnFail([this, alive, serial = mSerial, conid](const std::string& error) {
            Log::Error("同步存档失败：" + error);
            // The token is tested first because the object may be gone, and then mSerial must not
            // be read.
            if (alive.expired() || serial != mSerial)
                return;
            // A newer request may have taken the mark: if node 6 went out while 5 was pending, the
            // answer for 5 must leave 6 marked. Clearing the mark lets a later trigger retry the
            // failed node.
            if (mSendingConID == conid)
                mSendingConID = 0;
        })
        .OnSuccess([this, alive, serial = mSerial, conid](ResponseInfo<EmptyCls>&) {
            if (alive.expired() || serial != mSerial)
                return;
            if (mSendingConID == conid)
                mSendingConID = 0;
            mPreAsyncConID = conid;
            // The next periodic send is counted from this confirmation, a full 60 seconds on.
            RestartTimer();
        })
        .Send(this);
    return true;
}
