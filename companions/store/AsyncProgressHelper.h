#pragma once
#include <limits>

#include "engine/core/Task.h"
#include "framework/MonoBase.h"
#include "reading/IProgressSync.h"

struct JReqStoreInfo;

// Keeps the reader's place on the server while a chapter is read: every
// 60 s, and whenever the reading controller asks (a choice accepted, the
// system menu opened, the application paused or quitting), it sends the
// current node as an encrypted save record (command 50253). It never sends
// the node it sent last, nor the one whose request is still on its way.
class AsyncProgressHelper : public LogicBase, public IProgressSync {
public:
    static constexpr double ASYNC_TIME = 60;
    // A second trigger with the time check within this many seconds is dropped.
    static constexpr double CHECK_INTERVAL = 3;

    void StartAsync(FuncAsync funcAsync) override;
    void StopAsync() override;
    void StartToAsync(bool needCheckTime) override;
    void StartStartToAsyncDelay(float second, bool needCheckTime) override;
    bool DOSendAsync() override;
    double PreAsyncTime() const override { return mPreAsyncTime; }
    void SetPreAsyncTime(double realtime) override { mPreAsyncTime = realtime; }

    // The last node the server confirmed (0 after a start or stop).
    int PreAsyncConID() const { return mPreAsyncConID; }
    bool HasProvider() const { return static_cast<bool>(mFuncAsync); }

    // The record a synchronisation sends for `bean`: only the place, no title or text.
    static JReqStoreInfo BuildRequest(const AsyncBean& bean);
    // "cfirst": the reader stands at the first node of a section.
    static bool IsSectionFirst(const AsyncBean& bean) { return bean.issession == 1 && bean.conid == bean.firstConid; }

    void OnDestroy() override;

private:
    engine::Task AsyncTimer();
    engine::Task DelayToAsync(float second, bool needCheckTime);
    void RestartTimer();
    void StopTimers();

    FuncAsync mFuncAsync;
    double mPreAsyncTime = -std::numeric_limits<double>::infinity();
    int mPreAsyncConID = 0;
    // The node of the request on its way (0 when none).
    int mSendingConID = 0;
    // Bumped by every start and stop, so an answer for an earlier chapter changes nothing.
    int mSerial = 0;
    engine::CoroutineId mTimer = 0;
};
