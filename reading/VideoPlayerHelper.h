#pragma once
#include <memory>
#include <string>

#include "framework/UIBase.h"

namespace engine {
class Button;
class RawImage;
class VideoPlayer;
}
struct MsgVideoUI;

// The full-screen video (21): the story's video nodes and the introduction
// on the very first start. The file is looked up in the data directory first
// and then among the packaged files; when the video ends or fails (or, with
// the reader's setting SP_VIDEO_TAP_SKIP on, is tapped away), the message's
// ActionComplete runs, exactly once. Taps on a playing video do nothing by
// default: the screen catches them so they never reach the reading screen.
class VideoPlayerHelper : public UIBase {
public:
    static constexpr const char* NO_SOURCE = "视频源获取失败";
    // The reader's setting (1 = on, default off): a tap on a video skips it.
    static constexpr const char* SP_VIDEO_TAP_SKIP = "sp_video_tap_skip";

    engine::VideoPlayer* mPlayer = nullptr;
    // The picture the player draws into.
    engine::RawImage* mIVVideo = nullptr;
    // The whole screen: catches taps, and skips the video when the reader's setting says so.
    engine::Button* mBtnSkip = nullptr;
    // The message being played; none while nothing plays.
    std::shared_ptr<MsgVideoUI> mMsg;

    bool OpenFadeTranlate() const override { return false; }
    void Start() override;
    void OnDestroy() override;
    void AnalysisMsg(MsgBase& msg) override;
    void Hide() override;

    // The file a message plays: its data-directory file when it has one and
    // that exists, else the packaged one; empty when it names none.
    static std::string SourcePath(const MsgVideoUI& msg);

    // A tap on the video: with the reader's setting on it ends now, as if it
    // had played out; otherwise nothing happens.
    void OnSkipClick();
    static bool TapSkips();

    static VideoPlayerHelper* Create(engine::Node* parent);

private:
    void DoShowVideo(MsgVideoUI& msg);
    void OnVideoEnd();
    void OnVideoError(const std::string& error);
    void OnFrame();
    // Stops the video, hides the panel and runs the message's completion.
    void Complete();

    bool mWired = false;
};
