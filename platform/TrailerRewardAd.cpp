/*
 * Offers the packaged trailer through the reward-video interface. Loading checks the panel and the
 * clip, then reports loaded and cached within the same call. Showing translates the panel's events
 * into those of the listener, which must be set beforehand. The panel is not owned: a weak token
 * tells whether the raw pointer may still be used.
 */
#include "platform/TrailerRewardAd.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "platform/UIRewardTrailer.h"
#include "startup/AppSettings.h"
#include "startup/GlobalPath.h"

class TrailerRewardAd::Video : public RewardVideoAd {
public:
    Video(UIRewardTrailer* panel, std::weak_ptr<void> alive, std::string path)
        : mPanel(panel), mAlive(std::move(alive)), mPath(std::move(path))
    {
    }
    void SetRewardAdInteractionListener(RewardAdPlayListener listener) override { mPlay = std::move(listener); }
    void ShowRewardAd() override
    {
        // The panel may have been destroyed since loading. Error and then close are reported, the
        // same order the panel uses for a failed clip.
        if (mAlive.expired() || !mPanel) {
            if (mPlay.onVideoError)
                mPlay.onVideoError();
            if (mPlay.onAdClose)
                mPlay.onAdClose();
            return;
        }
        // The closures hold copies of the listener, so they still work when this video is released
        // during playback.
        RewardAdPlayListener play = mPlay;
        UIRewardTrailer::Listener l;
        l.onShow = [play] { if (play.onAdShow) play.onAdShow(); };
        l.onReward = [play] {
            RewardArrived reward;
            // Must be true: GroMoreAdUtils takes the flag as it is, and the close would otherwise
            // end as a failure.
            reward.valid = true;
            reward.rewardName = "章节解锁";
            reward.networkName = "trailer";
            if (play.onRewardArrived)
                play.onRewardArrived(reward);
        };
        l.onComplete = [play] { if (play.onVideoComplete) play.onVideoComplete(); };
        // The error text stops here, as onVideoError takes no arguments.
        l.onError = [play](const std::string&) { if (play.onVideoError) play.onVideoError(); };
        l.onClose = [play] { if (play.onAdClose) play.onAdClose(); };
        mPanel->Play(mPath, AppSettings::Current().ads.trailerSeconds, std::move(l));
    }

private:
    UIRewardTrailer* mPanel;
    std::weak_ptr<void> mAlive;
    std::string mPath;
    RewardAdPlayListener mPlay;
};

TrailerRewardAd::TrailerRewardAd(UIRewardTrailer* panel)
    : mPanel(panel)
{
    // A null panel leaves the token empty, which reads as expired, so it is handled like a
    // destroyed one.
    if (panel)
        mPanelAlive = panel->AliveToken();
}

std::string TrailerRewardAd::ClipPath() { return GlobalPath::GetAssetsPath(false) + AppSettings::Current().ads.trailer; }

void TrailerRewardAd::Prepare()
{
    std::error_code ec;
    std::string path = ClipPath();
    // With the error code passed in, a file system error gives false instead of an exception; the
    // clip is then simply not opened ahead.
    if (!mPanelAlive.expired() && mPanel && std::filesystem::is_regular_file(path, ec))
        mPanel->Prepare(path);
}

void TrailerRewardAd::LoadRewardVideoAd(const RewardAdSlot& slot, RewardAdLoadListener listener)
{
    std::string path = ClipPath();
    std::error_code ec;
    if (mPanelAlive.expired() || !mPanel) {
        if (listener.onError)
            listener.onError(CODE_NO_CLIP, "no trailer panel");
        return;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        engine::Log::Error("本作预告不存在：" + path);
        if (listener.onError)
            listener.onError(CODE_NO_CLIP, "trailer missing");
        return;
    }
    // Both reports pass the same video, and it lives on only if the listener keeps a reference.
    auto video = std::make_shared<Video>(mPanel, mPanelAlive, path);
    if (listener.onRewardVideoAdLoad)
        listener.onRewardVideoAdLoad(video);
    if (listener.onRewardVideoCached)
        listener.onRewardVideoCached(video);
}
