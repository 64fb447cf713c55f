#pragma once
#include <functional>
#include <string>

#include "framework/UIBase.h"

namespace engine {
class Button;
class Label;
class RawImage;
class VideoPlayer;
}

// The desktop's own rewarded clip: the story's trailer ("本作预告") played
// over everything, with a countdown and a close button that is always there.
// Watching until the countdown ends (or the clip does) earns the reward;
// closing earlier does not. It reports like a reward-video service's player:
// shown, reward arrived, video complete, video error, closed.
class UIRewardTrailer : public UIBase {
public:
    static inline UIRewardTrailer* Instance = nullptr;
    static constexpr const char* TITLE = "本作预告";
    static constexpr const char* EARNED_TEXT = "已获得奖励";

    struct Listener {
        std::function<void()> onShow;
        std::function<void()> onReward;
        std::function<void()> onComplete;
        std::function<void(const std::string&)> onError;
        std::function<void()> onClose;
    };

    engine::VideoPlayer* mPlayer = nullptr;
    engine::RawImage* mIVVideo = nullptr;
    engine::Label* mTVTitle = nullptr;
    engine::Label* mTVCountDown = nullptr;
    engine::Button* mBtnClose = nullptr;

    bool OpenFadeTranlate() const override { return false; }
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Opens the clip ahead of showing it, so its first picture comes sooner.
    void Prepare(const std::string& path);
    // Shows the panel and plays the clip for `seconds` of countdown.
    void Play(const std::string& path, double seconds, Listener listener);
    // The close button.
    void OnCloseClick();

    bool IsPlaying() const { return mPlaying; }
    bool Earned() const { return mEarned; }
    // Whole seconds left on the countdown, as shown.
    int SecondsLeft() const;
    double TimeLeft() const { return mSeconds > mWatched ? mSeconds - mWatched : 0; }

    static UIRewardTrailer* Create(engine::Node* parent);

private:
    void OnFrame();
    void OnClipEnd();
    void OnClipError(const std::string& error);
    void Earn();
    void ShowCountDown();
    // Hides the panel and reports the close, once.
    void Close();

    Listener mListener;
    double mSeconds = 0;
    double mWatched = 0;
    bool mPlaying = false;
    bool mEarned = false;
    bool mShownReported = false;
    bool mWired = false;
    std::string mPrepared;
};
