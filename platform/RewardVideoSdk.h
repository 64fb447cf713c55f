#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

// The reward-video interface of an advertisement service, as the client
// drives it: load a video for a placement, then show it and hear how it
// went. A phone build plugs its mediation SDK in here; the desktop build
// plugs in the local trailer (TrailerRewardAd). Callbacks may arrive on any
// thread.

// What is asked for: the placement and the reward's description.
struct RewardAdSlot {
    std::string codeId;
    int imageWidth = 1920;
    int imageHeight = 1080;
    std::string rewardName;
    int rewardAmount = 0;
    std::string userId;
    std::string mediaExtra;
    std::map<std::string, std::string> mediationExtra;
};

// The details of a reward the service reports.
struct RewardArrived {
    bool valid = false;
    int rewardType = 0;
    std::string rewardName;
    std::string transId;
    std::string reason;
    std::string ecpm;
    std::string extra;
    std::string networkName;
};

// What a playing video reports.
struct RewardAdPlayListener {
    std::function<void()> onAdShow;
    std::function<void()> onAdVideoBarClick;
    std::function<void()> onVideoComplete;
    std::function<void()> onSkippedVideo;
    std::function<void(const RewardArrived&)> onRewardArrived;
    std::function<void()> onVideoError;
    std::function<void()> onAdClose;
};

// A loaded video, ready to be shown once.
class RewardVideoAd {
public:
    virtual ~RewardVideoAd() = default;
    virtual void SetRewardAdInteractionListener(RewardAdPlayListener listener) = 0;
    virtual void ShowRewardAd() = 0;
};

// What loading reports: an error, or the video loaded and then cached.
struct RewardAdLoadListener {
    std::function<void(int code, const std::string& message)> onError;
    std::function<void(std::shared_ptr<RewardVideoAd>)> onRewardVideoAdLoad;
    std::function<void(std::shared_ptr<RewardVideoAd>)> onRewardVideoCached;
};

// How the service is started for a logged-in reader.
struct RewardSdkConfig {
    std::string appId;
    std::string appName;
    bool useMediation = true;
    bool debug = false;
    int ageGroup = 0;
    // The built-in local mediation configuration, read only by the service.
    std::string localConfig;
    // The reader's segment.
    std::string gender;
    std::string channel;
    std::string subChannel;
    std::string userId;
    std::map<std::string, std::string> customInfo;
};

class RewardVideoSdk {
public:
    virtual ~RewardVideoSdk() = default;
    // Starts the service; `done` reports whether it did, its message and
    // whether it is ready to load. A service that needs no start says so at once.
    virtual void Start(const RewardSdkConfig& config, std::function<void(bool ok, const std::string& message, bool ready)> done)
    {
        if (done)
            done(true, "", true);
    }
    virtual void LoadRewardVideoAd(const RewardAdSlot& slot, RewardAdLoadListener listener) = 0;
};
