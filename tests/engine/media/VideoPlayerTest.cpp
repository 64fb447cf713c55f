// The video player on tiny videos written by the test: pictures in order at
// their times on the player's clock, the sound through the mixer, the end
// reported once, and broken or missing files ending with an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/media/AudioSource.h"
#include "engine/media/Texture.h"
#include "engine/media/VideoPlayer.h"
#include "tests/engine/media/TinyVideo.h"
#include "tests/testkit/TestApp.h"

using engine::Node;
using engine::VideoPlayer;

namespace {

// The most a picture may lag behind its own time. A picture due at 0.1 s has to be on screen
// before about 0.1167 s on the player's clock.
constexpr double kFrameSeconds = 1.0 / 60;

// Creates one player for each test and records what its callbacks report. The tests drive engine
// frames through backend and then read the recorded members, so a test that plays several videos
// must clear them itself between plays.
class VideoPlayerTest : public testkit::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        player = Node::Create("Video")->AddComponent<VideoPlayer>();
        // Samples the clock inside the callback, because by the time a test looks, later frames
        // may have moved it on.
        player->loopPointReached = [this] {
            ++ended;
            endedAt = player->Time();
        };
        player->errorReceived = [this](const std::string& error) { errors.push_back(error); };
        // Takes the picture's own time, the player's clock and a pixel in the same call, so they
        // describe the same moment. The red value of the centre pixel tells which picture the
        // texture really holds; -1 stands for no texture.
        player->frameShown = [this](int index, double pts) {
            auto texture = player->GetTexture();
            int level = texture ? texture->GetPixel(texture->Width() / 2, texture->Height() / 2).r : -1;
            shown.push_back({ index, pts, player->Time(), level });
        };
    }

    // A failed write is recorded as a test failure with the writer's message, but the path is
    // still returned and the test goes on. Calls that keep the default name share one path within
    // a test.
    std::string Make(const testkit::TinyVideo& video, const std::string& name = "tiny.mp4")
    {
        std::string path = dir.File(name);
        std::string error;
        EXPECT_TRUE(video.Write(path, &error)) << error;
        return path;
    }
    // Frames until the player has finished, letting the worker run between them.
    bool UntilFinished(double seconds = 10)
    {
        // A player that ended with an error also counts as finished, so callers check errors or
        // Failed() to tell the two endings apart. The limit is in engine seconds; 0.001 is the
        // short pause in each frame.
        return backend.RunUntil([this] { return player->IsFinished(); }, seconds, 0.001);
    }

    // What one frameShown call saw: pts is the time the picture carries, clock is the player's
    // time when it was shown.
    struct Shown {
        int index;
        double pts;
        double clock;
        int level;
    };
    testkit::TempDir dir;
    // Belongs to its node, not to the fixture. A test that destroys the node sets this to null.
    VideoPlayer* player = nullptr;
    int ended = 0;
    double endedAt = -1;
    std::vector<std::string> errors;
    std::vector<Shown> shown;
};

TEST_F(VideoPlayerTest, ShowsEveryPictureInOrderAtItsTimeAndReportsTheEndOnce)
{
    struct Case {
        const char* what;
        testkit::TinyVideo video;
    };
    for (const auto& c : std::initializer_list<Case> {
             { "with sound", { .frames = 10, .fps = 10, .soundSeconds = 1.0 } },
             { "without sound", { .frames = 12, .fps = 24, .soundSeconds = 0 } },
             { "index first", { .frames = 6, .fps = 12, .soundSeconds = 0.5, .faststart = true } },
         }) {
        SCOPED_TRACE(c.what);
        // One player serves all the cases and its callbacks keep adding to the same members, so
        // each case starts them afresh.
        ended = 0;
        shown.clear();
        errors.clear();
        player->SetUrl(Make(c.video));
        const double startedAt = engine::Time::time;
        player->Play();
        ASSERT_TRUE(UntilFinished());
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        ASSERT_TRUE(errors.empty()) << errors.front();
        const double frameLength = 1.0 / c.video.fps;

        // Has to stop the test on a mismatch, since the loop below indexes shown by the number of
        // pictures written.
        ASSERT_EQ(static_cast<int>(shown.size()), c.video.frames);
        EXPECT_EQ(player->FramesDropped(), 0);
        for (int i = 0; i < c.video.frames; ++i) {
            EXPECT_EQ(shown[i].index, i);
            EXPECT_NEAR(shown[i].pts, i * frameLength, 1e-3);
            // Shown in the first engine frame at or after its time, never before.
            EXPECT_GE(shown[i].clock, shown[i].pts - 1e-6) << i;
            // At 24 pictures a second picture 5 is due at 0.2083 s and has to appear before about
            // 0.2250 s.
            EXPECT_LT(shown[i].clock, shown[i].pts + kFrameSeconds + 1e-6) << i;
            EXPECT_NEAR(shown[i].level, testkit::TinyVideo::Grey(i), 6) << "picture " << i << " is its own";
        }
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(errors.empty());
        EXPECT_FALSE(player->Failed());
        // The last picture stays its full time; the engine never ran ahead of the video.
        EXPECT_NEAR(endedAt, c.video.frames * frameLength, kFrameSeconds + 1e-6);
        // Ten pictures at 10 a second need at least 1.0 s of engine time. This is only a lower
        // bound, because startedAt was taken before Play and so includes the time spent getting
        // ready.
        EXPECT_GE(engine::Time::time - startedAt, c.video.frames * frameLength - 1e-6);
        EXPECT_EQ(player->GetTexture()->Width(), c.video.width);
        EXPECT_EQ(player->HasAudio(), c.video.soundSeconds > 0);
        // Runs on past the end so that a second report would have time to arrive.
        RunFor(0.5);
        EXPECT_EQ(ended, 1) << "the end is reported once";
    }
}

TEST_F(VideoPlayerTest, TheSoundPlaysThroughTheMixerWithThePictures)
{
    player->SetUrl(Make({ .frames = 10, .fps = 10, .soundSeconds = 1.0 }));
    player->Play();
    // Waits for the third picture so that the source is examined in the middle of playback, not
    // while the file is still being opened.
    ASSERT_TRUE(backend.RunUntil([&] { return player->FramesShown() >= 3; }, 5, 0.001));
    auto* source = player->GetNode()->GetComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsPlaying());
    ASSERT_NE(source->Clip(), nullptr);
    EXPECT_NEAR(source->Clip()->Length(), 1.0, 0.1);
    // A tenth of a second is the length of one picture in this video, so the sound may be off by
    // one picture at most.
    EXPECT_NEAR(source->Time(), player->Time(), 0.1) << "sound and pictures start together";
    ASSERT_TRUE(UntilFinished());
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(VideoPlayerTest, ABrokenOrMissingFileEndsWithAnError)
{
    struct Case {
        const char* what;
        // A function rather than a path, so each file is written when its turn comes and a failure
        // while writing shows up under that case's trace.
        std::function<std::string()> make;
    };
    for (const auto& c : std::initializer_list<Case> {
             { "missing", [&] { return dir.File("nowhere.mp4"); } },
             { "not a video", [&] {
                  testkit::WriteText(dir.File("notes.mp4"), "not a video at all");
                  return dir.File("notes.mp4");
              } },
             { "cut, index last", [&] {
                  auto path = Make({ .frames = 20, .fps = 10 }, "cut.mp4");
                  testkit::CutFile(path, 0.5);
                  return path;
              } },
             { "cut, index first", [&] {
                  // With the index in front, the part left after the cut can still describe the
                  // pictures, so some may be shown before the error comes.
                  auto path = Make({ .frames = 20, .fps = 10, .faststart = true }, "cutfast.mp4");
                  testkit::CutFile(path, 0.6);
                  return path;
              } },
             { "no source", [] { return std::string(); } },
         }) {
        SCOPED_TRACE(c.what);
        ended = 0;
        errors.clear();
        shown.clear();
        player->SetUrl(c.make());
        player->Play();
        ASSERT_TRUE(UntilFinished());
        EXPECT_EQ(errors.size(), 1u);
        // The size check above doesn't stop the test, so the list is tested for emptiness before
        // its first entry is read.
        EXPECT_FALSE(errors.empty() || errors[0].empty());
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(player->Failed());
        // Fewer than the 20 pictures written, not zero: a cut file may show those that survived.
        EXPECT_LT(static_cast<int>(shown.size()), 20);
        RunFor(0.5);
        EXPECT_EQ(errors.size(), 1u) << "reported once";
    }
}

TEST_F(VideoPlayerTest, StoppedOrDestroyedMidwayItReportsNothingAndPlaysAgainFromTheStart)
{
    player->SetUrl(Make({ .frames = 30, .fps = 10 }));
    player->Play();
    ASSERT_TRUE(backend.RunUntil([&] { return player->FramesShown() >= 5; }, 5, 0.001));
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
    // The whole video lasts 3 s, so if it were still playing it would reach its end within these 4
    // s and be counted.
    RunFor(4);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(errors.empty());

    // Drops the pictures of the first play, so that front() below is the first one of the second.
    shown.clear();
    player->Play();
    ASSERT_TRUE(backend.RunUntil([&] { return !shown.empty(); }, 5, 0.001));
    EXPECT_EQ(shown.front().index, 0);
    // The clock has gone back to zero as well, or it would carry on from the fifth picture at
    // about 0.4 s.
    EXPECT_LT(shown.front().clock, kFrameSeconds);

    // Going with its node stops the worker; nothing is called afterwards.
    Node::Destroy(player->GetNode());
    // The component goes with its node, so the pointer must not be used from here on. The recorded
    // members belong to the fixture and can still be checked.
    player = nullptr;
    RunFor(4);
    EXPECT_EQ(ended, 0);
}

TEST_F(VideoPlayerTest, PrepareReportsOnceThePicturesAreReadyAndWaitsForPlay)
{
    int prepared = 0;
    player->prepareCompleted = [&] { ++prepared; };
    player->SetUrl(Make({ .frames = 5, .fps = 10, .soundSeconds = 0.5 }));
    player->Prepare();
    ASSERT_TRUE(backend.RunUntil([&] { return player->IsPrepared(); }, 5, 0.001));
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(player->Width(), 64);
    EXPECT_EQ(player->Height(), 48);
    EXPECT_NEAR(player->Length(), 0.5, 0.05);
    // Four times the length of the video, so pictures shown without Play would be noticed.
    RunFor(2);
    EXPECT_TRUE(shown.empty()) << "nothing plays before Play";
    player->Play();
    ASSERT_TRUE(UntilFinished());
    EXPECT_EQ(shown.size(), 5u);
    // Play uses what Prepare has made ready and doesn't report it a second time.
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(ended, 1);
}

} // namespace
