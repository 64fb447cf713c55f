#pragma once
#include <memory>
#include <string>

#include "platform/RewardVideoSdk.h"

class UIRewardTrailer;

// The desktop's reward-video service: no third-party advertisement, only
// the story's own trailer in UIRewardTrailer. It loads when the packaged
// clip is there, and plays it with the countdown from the settings; it
// reports to the client the way a phone's service does.
class TrailerRewardAd : public RewardVideoSdk {
public:
    // A load error: the clip is not among the packaged files.
    static constexpr int CODE_NO_CLIP = 404;

    explicit TrailerRewardAd(UIRewardTrailer* panel);

    // The packaged clip's path, from the settings.
    static std::string ClipPath();
    // Opens the clip ahead (the bridge's advertisement call does this).
    void Prepare();

    void LoadRewardVideoAd(const RewardAdSlot& slot, RewardAdLoadListener listener) override;

private:
    class Video;
    UIRewardTrailer* mPanel;
    std::weak_ptr<void> mPanelAlive;
};
