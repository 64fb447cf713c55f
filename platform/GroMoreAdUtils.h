#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Task.h"
#include "framework/MonoBase.h"
#include "platform/GroMoreInfo.h"
#include "platform/RewardVideoSdk.h"
#include "story/UserRecords.h"

// Loads and plays rewarded videos on the advertisement service (ShowGroMore,
// 6047): one request at a time, its result handed to the request's success
// or failure callback exactly once. The service's callbacks are brought to
// the main thread first; one that never comes ends the request as a failure
// after a time-out.
class GroMoreAdUtils : public LogicBase {
public:
    static inline GroMoreAdUtils* Instance = nullptr;
    // The reward-video service of this build; none means no advertisement
    // can be shown (every request fails at once).
    static inline std::shared_ptr<RewardVideoSdk> Sdk;

    // Failure codes of our own, next to the service's: -1 closed before the
    // reward and 0 a playback error are the service's.
    static constexpr int CODE_TIMEOUT = -2;
    static constexpr int CODE_NO_SERVICE = -4;

    static constexpr const char* REWARD_NAME = "章节解锁";

    // The placement ids, one per use; they are settings.
    static std::string ADCODE_DEAD();
    static std::string ADCODE_ASK();
    static std::string ADCODE_ANA();
    static std::string ADCODE_STORE();
    static std::string ADCODE_CHAPTER();

    std::optional<GroMoreInfo> mGroMoreInfo;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void AnalysisMsg(MsgBase& msg) override;

    // Starts the service for the reader who just logged in (phones do this
    // after every server login answer).
    static void InitSdk(const JUserInfo& user);

    // Builds the slot for `placementId` and asks the service for a video.
    void LoadRewardAd(const std::string& placementId);
    // Whether a request is still waiting for its result.
    bool Busy() const { return mGroMoreInfo.has_value(); }

private:
    void DoShowGroMore(MsgBase& msg);
    // Runs `fn` on the main thread, unless request `request` is over by then.
    template <class F>
    void OnMain(uint64_t request, F fn);
    void Touch(bool shown);
    void OnLoadError(int code, const std::string& message);
    void OnCached(const std::shared_ptr<RewardVideoAd>& ad);
    void OnClosed();
    void Succeed();
    void Fail(int code, const std::string& message);
    engine::Task WatchTimeout(uint64_t request);

    uint64_t mRequest = 0;
    bool mRewardEarned = false;
    bool mShown = false;
    double mDeadline = 0;
    // Kept while it plays: the service may hold it weakly.
    std::shared_ptr<RewardVideoAd> mAd;
};
