// The full-screen video: found in the data directory or among the packaged
// files, played out, tapped away or failed, its owner goes on exactly once;
// a new video ends the playing one first.
#include <gtest/gtest.h>

#include "engine/platform/Preferences.h"

#include <filesystem>

#include "engine/media/VideoPlayer.h"
#include "engine/ui/RawImage.h"
#include "reading/VideoPlayerHelper.h"
#include "tests/engine/media/TinyVideo.h"
#include "tests/reading/SceneEffectsFixture.h"

namespace {

// The base SetUp must run first, because it provides the canvas node that the panel is created
// under. One frame then passes before a test sends its first message to the panel.
class VideoPlayerHelperTest : public effecttest::SceneEffectsTest {
protected:
    void SetUp() override
    {
        SceneEffectsTest::SetUp();
        panel = VideoPlayerHelper::Create(canvasNode);
        RunFrames(1);
    }
    // A video of `frames` pictures at 10 a second under `root`.
    void MakeVideo(const std::string& root, const std::string& relative, int frames)
    {
        // The relative path may name folders that don't exist yet, so its parents are made before
        // the video is written.
        std::filesystem::path path = std::filesystem::path(root) / relative;
        std::filesystem::create_directories(path.parent_path());
        testkit::TinyVideo video;
        video.frames = frames;
        // Dividing by 10.0 keeps the fraction: 3 pictures get 0.3 seconds of sound, where an
        // integer division would give none.
        video.soundSeconds = frames / 10.0;
        std::string error;
        ASSERT_TRUE(video.Write(path.string(), &error)) << error;
    }
    // The message holds a reference to the caller's counter, so the counter has to live as long as
    // the video can still end.
    std::shared_ptr<MsgVideoUI> Video(int& calls, std::string sdcard, std::string asset = "")
    {
        auto msg = std::make_shared<MsgVideoUI>();
        msg->SDCardPath = std::move(sdcard);
        msg->StreamAssetPath = std::move(asset);
        msg->ActionComplete = [&calls] { ++calls; };
        return msg;
    }
    bool Until(std::function<bool()> done, double seconds = 10) { return backend.RunUntil(done, seconds, 0.001); }

    VideoPlayerHelper* panel = nullptr;
};

TEST_F(VideoPlayerHelperTest, PlaysOutAndItsOwnerGoesOnOnceAtTheEnd)
{
    MakeVideo(assets.Path(), "FirstOpenVideo.mp4", 10);
    int calls = 0;
    // Taken before the message is sent, so the measured span covers the whole playback: 10
    // pictures at 10 a second are 1.0 second, and the 1e-6 below allows for rounding in the clock.
    const double start = engine::Time::time;
    Send(Video(calls, "", "FirstOpenVideo.mp4"));
    EXPECT_TRUE(panel->ISDisplay());
    ASSERT_TRUE(Until([&] { return panel->mPlayer->FramesShown() > 0; }));
    EXPECT_EQ(panel->mIVVideo->GetTexture(), panel->mPlayer->GetTexture());
    EXPECT_EQ(panel->mIVVideo->GetColor().a, 1.0f);
    // Scaled to the screen's height (1080 over a 64 × 48 picture).
    EXPECT_NEAR(panel->mIVVideo->GetNode()->Rect().sizeDelta.y, 1080, 1);
    // Pictures are already on screen here, which shows that the owner is not called when playback
    // merely starts.
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(Until([&] { return calls > 0; }));
    EXPECT_GE(engine::Time::time - start, 1.0 - 1e-6) << "the whole video was shown";
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(panel->mMsg, nullptr);
    EXPECT_TRUE(log.Contains("视频播放完毕"));
    // Two more seconds give a second call time to show up, if the end were reported twice.
    RunFor(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(VideoPlayerHelperTest, TheDataDirectoryFileWinsAndAMissingOneIsPlayedFromThePackage)
{
    const std::string relative = "CS/FilesCache/video/bell.mp4";
    MakeVideo(assets.Path(), relative, 3);
    int calls = 0;
    MsgVideoUI msg;
    msg.SDCardPath = relative;
    // Only the package has the file at this point. Once the data directory has a copy too, the
    // same message resolves there, so the choice is made anew at every call.
    EXPECT_EQ(VideoPlayerHelper::SourcePath(msg), (std::filesystem::path(assets.Path()) / relative).string());
    MakeVideo(data.Path(), relative, 3);
    EXPECT_EQ(VideoPlayerHelper::SourcePath(msg), (std::filesystem::path(data.Path()) / relative).string());
    Send(Video(calls, relative));
    ASSERT_TRUE(Until([&] { return calls > 0; }));
    EXPECT_EQ(panel->mPlayer->Url(), (std::filesystem::path(data.Path()) / relative).string());
    EXPECT_FALSE(log.Contains(engine::eLogLevel::Error, "视频播放失败"));
}

TEST_F(VideoPlayerHelperTest, ABrokenOrMissingVideoOrNoSourceEndsAtOnceAndOnce)
{
    // This file exists, so the lookup finds it and the failure comes from playing it. The first
    // video sent, none.mp4, is in neither place.
    testkit::WriteText(assets.File("broken.mp4"), "not a video");
    int calls = 0;
    Send(Video(calls, "CS/FilesCache/video/none.mp4"));
    ASSERT_TRUE(Until([&] { return calls == 1; }, 5));
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "视频播放失败"));
    EXPECT_FALSE(panel->ISDisplay());
    Send(Video(calls, "", "broken.mp4"));
    ASSERT_TRUE(Until([&] { return calls == 2; }, 5));
    // With both paths empty the owner has been called by the time Send returns, so nothing is
    // waited for. The toast list holds one entry in total: the two failures before this one showed
    // none.
    Send(Video(calls, ""));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Toasts(), std::vector<std::string> { VideoPlayerHelper::NO_SOURCE });
    EXPECT_FALSE(panel->ISDisplay());
    RunFor(2);
    EXPECT_EQ(calls, 3);
}

TEST_F(VideoPlayerHelperTest, ANewVideoStopsThePlayingOneAndATapSkipsIt)
{
    // 50 pictures last 5 seconds, long enough for the video to be still playing when it is
    // replaced or tapped.
    MakeVideo(assets.Path(), "long.mp4", 50);
    int first = 0, second = 0;
    Send(Video(first, "", "long.mp4"));
    ASSERT_TRUE(Until([&] { return panel->mPlayer->FramesShown() >= 3; }));
    Send(Video(second, "", "long.mp4"));
    EXPECT_EQ(first, 1) << "the first video's owner goes on before the second plays";
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(panel->ISDisplay());
    ASSERT_TRUE(Until([&] { return panel->mPlayer->FramesShown() >= 3; }));
    // A tap skips a video only when the reader has switched that on.
    Tap(panel->GetNode());
    EXPECT_EQ(second, 0) << "off by default: the tap does nothing";
    EXPECT_TRUE(panel->mPlayer->IsPlaying());
    engine::Preferences::Instance().SetInt(VideoPlayerHelper::SP_VIDEO_TAP_SKIP, 1);
    Tap(panel->GetNode());
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_FALSE(panel->mPlayer->IsPlaying());
    // Skipping is still switched on, but the video has ended, so this tap must not call the owner
    // again. The 6 seconds that follow outlast the 5-second video, so a playback left running
    // would reach its end and be counted.
    Tap(panel->GetNode());
    RunFor(6);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // The preferences are reached through one shared instance, so the setting goes back to 0 for
    // whatever runs next.
    engine::Preferences::Instance().SetInt(VideoPlayerHelper::SP_VIDEO_TAP_SKIP, 0);
}

} // namespace
