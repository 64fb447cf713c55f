/*
 * Carries one rewarded-video request from the ShowGroMore message to its success or failure
 * callback. The request is stored, a video is loaded, shown once it is cached, and settled through
 * Succeed or Fail. Starting and settling both raise mRequest, so service callbacks and time-out
 * watchers that carry an older number do nothing. As long as mGroMoreInfo is set, a result is
 * still owed.
 */
#include "platform/GroMoreAdUtils.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/LogicBaseThread.h"
#include "platform/Bridge.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"

using engine::Log;

std::string GroMoreAdUtils::ADCODE_DEAD() { return AppSettings::Current().ads.dead; }
std::string GroMoreAdUtils::ADCODE_ASK() { return AppSettings::Current().ads.ask; }
std::string GroMoreAdUtils::ADCODE_ANA() { return AppSettings::Current().ads.ana; }
std::string GroMoreAdUtils::ADCODE_STORE() { return AppSettings::Current().ads.store; }
std::string GroMoreAdUtils::ADCODE_CHAPTER() { return AppSettings::Current().ads.chapter; }

void GroMoreAdUtils::Awake() { Instance = this; }

void GroMoreAdUtils::InitSdk(const JUserInfo& user)
{
    if (!Sdk)
        return;
    const auto& ads = AppSettings::Current().ads;
    RewardSdkConfig config;
    config.appId = ads.appId;
    config.appName = ads.appName;
    config.useMediation = true;
#ifdef NDEBUG
    config.debug = false;
#else
    config.debug = true;
#endif
    config.ageGroup = 0;
    config.localConfig = ads.mediationConfig;
    config.gender = user.sex == 1 ? "male" : "female";
    config.channel = "taptap";
    config.subChannel = Bridge::GetSubChannel();
    config.userId = std::to_string(user.uid);
    config.customInfo["name"] = user.GetName();
    // The answer may come on any thread, so its values are copied and logged from the main thread.
    Sdk->Start(config, [](bool ok, const std::string& message, bool ready) {
        LogicBaseThread::SafeCallback([ok, message, ready] {
            Log::Info(std::string("广告SDK初始化：") + (ok ? "True" : "False") + " " + message + " 是否就绪：" + (ready ? "True" : "False"));
        });
    });
}

void GroMoreAdUtils::Start()
{
    MsgIds = { ChannelLogic::ShowGroMore };
    RegistMsg(MsgIds);
}

void GroMoreAdUtils::OnDestroy()
{
    // Another component may have taken the pointer in its own Awake; only the current holder
    // clears it.
    if (Instance == this)
        Instance = nullptr;
    // A request still open ends as a failure: its requester must not wait forever.
    if (mGroMoreInfo)
        Fail(CODE_NO_SERVICE, "ad service gone");
    LogicBase::OnDestroy();
}

void GroMoreAdUtils::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::ShowGroMore: DoShowGroMore(msg); break;
    default: LogUnhandled(msg); break;
    }
}

void GroMoreAdUtils::DoShowGroMore(MsgBase& msg)
{
    auto* record = msg.As<MsgData<std::shared_ptr<GroMoreInfo>>>().data.get();
    if (!record) {
        ShowToast("播放广告失败：信息为空");
        return;
    }
    // The bridge refuses a second start while one runs; a request that still
    // reaches here replaces the first, which ends as a failure.
    if (mGroMoreInfo)
        Fail(CODE_NO_SERVICE, "replaced");
    // Copied, so the placement and the callbacks outlive the message.
    mGroMoreInfo = *record;
    LoadRewardAd(record->codeId);
}

// The checks are made when the queued call runs, not when it is queued. The token comes first,
// because `this` may no longer exist and its members could not be read. If request 3 times out,
// mRequest becomes 4, and a late close carrying 3 is dropped.
template <class F>
void GroMoreAdUtils::OnMain(uint64_t request, F fn)
{
    auto alive = AliveToken();
    LogicBaseThread::SafeCallback([this, alive, request, fn = std::move(fn)]() mutable {
        if (alive.expired() || request != mRequest || !mGroMoreInfo)
            return;
        fn();
    });
}

// Pushes the deadline forward at each sign of life from the service. Once a video has shown,
// mShown stays set for the request and the play limit replaces the load limit. At time 100 with a
// load limit of 30, the deadline is 130.
void GroMoreAdUtils::Touch(bool shown)
{
    const auto& ads = AppSettings::Current().ads;
    mShown = mShown || shown;
    mDeadline = engine::Time::realtimeSinceStartup + (mShown ? ads.playTimeoutSeconds : ads.loadTimeoutSeconds);
}

void GroMoreAdUtils::LoadRewardAd(const std::string& placementId)
{
    // Taken before anything else, so whatever is left of an earlier request no longer matches.
    const uint64_t request = ++mRequest;
    mRewardEarned = false;
    mShown = false;
    mAd.reset();
    if (!Sdk) {
        Log::Error("激励视频加载失败，code: " + std::to_string(CODE_NO_SERVICE) + "，message: no ad service");
        ShowToast("加载广告失败:" + std::to_string(CODE_NO_SERVICE) + ",no ad service");
        Fail(CODE_NO_SERVICE, "no ad service");
        return;
    }
    RewardAdSlot slot;
    slot.codeId = placementId;
    slot.imageWidth = 1920;
    slot.imageHeight = 1080;
    slot.rewardName = REWARD_NAME;
    slot.rewardAmount = 1;
    const auto& user = GlobalGameConfig::Instance().mConfigData.UserInfo;
    // No login, or uid 0, is sent as an empty user id.
    slot.userId = user && user->uid != 0 ? std::to_string(user->uid) : std::string();
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    slot.mediaExtra = std::to_string(now.count());
    slot.mediationExtra["show_adn_load_error_detail"] = "true";

    // Must come before the watcher starts: with the initial 0 or an earlier request's deadline,
    // its first check could end the new request at once.
    Touch(false);
    StartCoroutine(WatchTimeout(request));

    RewardAdLoadListener listener;
    // The listeners carry their own request number, since they may run on another thread after
    // mRequest has moved on.
    listener.onError = [this, request](int code, const std::string& message) {
        OnMain(request, [this, code, message] { OnLoadError(code, message); });
    };
    // Loaded is not yet playable here: this only extends the deadline, and showing waits for the
    // cached report.
    listener.onRewardVideoAdLoad = [this, request](std::shared_ptr<RewardVideoAd>) {
        OnMain(request, [this] {
            Touch(false);
            Log::Info("加载广告成功 OnRewardVideoAdLoad");
        });
    };
    listener.onRewardVideoCached = [this, request](std::shared_ptr<RewardVideoAd> ad) {
        OnMain(request, [this, ad] { OnCached(ad); });
    };
    Sdk->LoadRewardVideoAd(slot, std::move(listener));
}

void GroMoreAdUtils::OnLoadError(int code, const std::string& message)
{
    Log::Error("激励视频加载失败，code: " + std::to_string(code) + "，message: " + message);
    ShowToast("加载广告失败:" + std::to_string(code) + "," + message);
    Fail(code, message);
}

// Runs through OnMain, so mRequest is still the number of the request this video was loaded for. A
// null video is treated as a load error.
void GroMoreAdUtils::OnCached(const std::shared_ptr<RewardVideoAd>& ad)
{
    Touch(false);
    Log::Info("加载广告成功 OnRewardVideoAdCached");
    if (!ad) {
        OnLoadError(CODE_NO_SERVICE, "no video");
        return;
    }
    mAd = ad;
    const uint64_t request = mRequest;
    RewardAdPlayListener play;
    play.onAdShow = [this, request] {
        OnMain(request, [this] {
            Touch(true);
            // Only a reward reported after the show counts.
            mRewardEarned = false;
            Log::Info("开始播放广告");
        });
    };
    play.onAdVideoBarClick = [this, request] { OnMain(request, [] { Log::Info("点击了广告Bar"); }); };
    play.onVideoComplete = [this, request] {
        OnMain(request, [this] {
            Touch(true);
            Log::Info("视频播放完毕了");
        });
    };
    play.onSkippedVideo = [this, request] { OnMain(request, [] { Log::Info("视频播放跳过了"); }); };
    // The reward is only noted here; OnClosed turns it into the result, so it has to arrive before
    // the close. The last report decides: an invalid one after a valid one clears the flag.
    play.onRewardArrived = [this, request](const RewardArrived& reward) {
        OnMain(request, [this, reward] {
            Touch(true);
            mRewardEarned = reward.valid;
            Log::Info(std::string("激励视频奖励：valid=") + (reward.valid ? "true" : "false") + " name=" + reward.rewardName
                + " transId=" + reward.transId + " reason=" + reward.reason + " ecpm=" + reward.ecpm + " extra=" + reward.extra
                + " network=" + reward.networkName);
        });
    };
    // Fail raises mRequest, so a close that follows the error is dropped instead of becoming a
    // second failure.
    play.onVideoError = [this, request] {
        OnMain(request, [this] {
            Log::Error("广告播放失败");
            ShowToast("广告播放失败");
            Fail(0, "play fail");
        });
    };
    play.onAdClose = [this, request] { OnMain(request, [this] { OnClosed(); }); };
    // Set before showing, so that the first events of the video already have a listener.
    ad->SetRewardAdInteractionListener(std::move(play));
    ad->ShowRewardAd();
}

void GroMoreAdUtils::OnClosed()
{
    Log::Info("广告关闭了");
    if (mRewardEarned)
        Succeed();
    else
        Fail(-1, "close");
}

// The request is moved out and cleared before its callback runs, because the callback may ask for
// the next video at once; clearing afterwards would wipe that new request. The explicit reset is
// needed: an optional that was moved from still holds a value.
void GroMoreAdUtils::Succeed()
{
    auto info = std::move(mGroMoreInfo);
    mGroMoreInfo.reset();
    mAd.reset();
    ++mRequest; // later callbacks of this request are dropped
    if (info && info->sucCallback)
        info->sucCallback();
}

// Settles in the same order as Succeed, so Busy is already false inside the failure callback. With
// no request open, it only drops the video and raises the number.
void GroMoreAdUtils::Fail(int code, const std::string& message)
{
    auto info = std::move(mGroMoreInfo);
    mGroMoreInfo.reset();
    mAd.reset();
    ++mRequest;
    if (info && info->failCallback)
        info->failCallback(code, message);
}

// Waits until the request is settled or its deadline has passed. mDeadline is read anew at each
// check, so a Touch in between prolongs the wait.
engine::Task GroMoreAdUtils::WatchTimeout(uint64_t request)
{
    co_await engine::WaitUntil([this, request] {
        return request != mRequest || !mGroMoreInfo || engine::Time::realtimeSinceStartup >= mDeadline;
    });
    // Settled by other means, or replaced: the newer request has a watcher of its own.
    if (request != mRequest || !mGroMoreInfo)
        co_return;
    Log::Error("激励视频没有回应，按失败处理");
    Fail(CODE_TIMEOUT, "timeout");
}
