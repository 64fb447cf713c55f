/*
 * Tests the loader that decodes MP3 bytes on worker threads and hands the clips back on the main
 * thread, at most one per frame. The fixture encodes a mono and a stereo sample once for the
 * suite, and the tests are skipped if that yields nothing. Callbacks from Record store what
 * arrived, when and on which thread. Waiting on FinishedJobs runs no frames, which keeps decoding
 * apart from answering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "engine/core/Time.h"
#include "resources/ResThreadAudioClipLoader.h"
#include "tests/testkit/AudioFixtures.h"

using engine::AudioClip;
using engine::Node;

namespace {

// Linux lists one entry per thread under /proc/self/task, so the count covers the whole process,
// the main thread included.
int ThreadCount()
{
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// A joined thread can still be listed for a moment after the join returned
// (the system clears its id before it takes the thread off the list): waits
// in real time, up to a generous cap, for the count to come down to `count`.
int ThreadCountSettledAt(int count, double seconds = 20)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int n = ThreadCount();
    while (n != count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        n = ThreadCount();
    }
    // The last count is returned even after a timeout, so the caller's comparison prints the
    // number of threads left.
    return n;
}

// Waits in real time (no frames run) until the workers have finished `count` jobs.
bool WaitFinished(ResThreadAudioClipLoader* loader, size_t count, double seconds = 20)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (loader->FinishedJobs() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Frame and thread are taken inside the callback, since afterwards neither could be told from the
// clip.
struct Answer {
    std::string key;
    std::shared_ptr<AudioClip> clip;
    uint64_t frame;
    std::thread::id thread;
};

class ResThreadAudioClipLoaderTest : public testkit::EngineTest {
protected:
    static void SetUpTestSuite()
    {
        if (!testkit::HaveLame())
            return;
        // The mono sample lasts 22050 / 22050 = 1 second, the stereo one 66150 / 44100 = 1.5
        // seconds with a tone on the left and silence on the right. A failed encoding leaves the
        // vector empty, which SetUp turns into a skip.
        sMono = testkit::EncodeMp3(testkit::SineTones(22050, 22050, { 440 }), 1, 22050, "-b 64").value_or(std::vector<uint8_t> {});
        sStereo = testkit::EncodeMp3(testkit::SineTones(66150, 44100, { 440, 0 }), 2, 44100, "-m s -b 192").value_or(std::vector<uint8_t> {});
    }
    void SetUp() override
    {
        EngineTest::SetUp();
        if (sMono.empty() || sStereo.empty())
            GTEST_SKIP() << "lame is not installed";
        mLoader = ResThreadAudioClipLoader::GetOrCreate();
        ASSERT_NE(mLoader, nullptr);
    }
    AudioLoaderValues::CallBack Record()
    {
        return [this](std::pair<std::string, std::shared_ptr<AudioClip>> kv) {
            mAnswers.push_back({ kv.first, kv.second, engine::Time::frameCount, std::this_thread::get_id() });
        };
    }

    static inline std::vector<uint8_t> sMono, sStereo;
    ResThreadAudioClipLoader* mLoader = nullptr;
    std::vector<Answer> mAnswers;
};

} // namespace

TEST_F(ResThreadAudioClipLoaderTest, AnswersOneJobPerFrameOnTheMainThread)
{
    mLoader->LoadAudioClipAsync(sMono, "voice_a", Record());
    mLoader->LoadAudioClipAsync(sMono, "voice_b", Record());
    mLoader->LoadAudioClipAsync(sStereo, "voice_c", Record());
    // All three jobs are finished before the first frame, so the spacing of the answers comes from
    // the loader and not from decoding speed.
    ASSERT_TRUE(WaitFinished(mLoader, 3));
    EXPECT_TRUE(mAnswers.empty()) << "nothing is answered outside a frame";
    RunFrames(1);
    ASSERT_EQ(mAnswers.size(), 1u);
    RunFrames(1);
    ASSERT_EQ(mAnswers.size(), 2u);
    RunFrames(5);
    ASSERT_EQ(mAnswers.size(), 3u);
    // Workers may finish in any order, so the keys are counted and not compared by position.
    std::map<std::string, int> keys;
    for (size_t i = 0; i < mAnswers.size(); ++i) {
        keys[mAnswers[i].key]++;
        EXPECT_EQ(mAnswers[i].thread, std::this_thread::get_id());
        if (i > 0) {
            EXPECT_EQ(mAnswers[i].frame, mAnswers[i - 1].frame + 1);
        }
    }
    EXPECT_EQ(keys, (std::map<std::string, int> { { "voice_a", 1 }, { "voice_b", 1 }, { "voice_c", 1 } }));
}

TEST_F(ResThreadAudioClipLoaderTest, AStereoMp3BecomesAMonoClipOfTheLeftChannel)
{
    mLoader->LoadAudioClipAsync(sStereo, "bgm", Record());
    ASSERT_TRUE(RunUntil([&] { return !mAnswers.empty(); }, 30));
    auto& clip = mAnswers[0].clip;
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(mAnswers[0].key, "bgm");
    EXPECT_EQ(clip->Name(), "tmpSound");
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 44100);
    EXPECT_EQ(clip->Samples(), 66150);
    EXPECT_DOUBLE_EQ(clip->Length(), 1.5);
    std::vector<float> samples(static_cast<size_t>(clip->Samples()));
    clip->GetData(samples, 0);
    double sum = 0;
    for (float v : samples)
        sum += double(v) * v;
    // A sine of amplitude 0.5 has an RMS of about 0.354. Mixing it with the silent right channel
    // would halve that to about 0.177, far outside the tolerance of 0.02.
    EXPECT_NEAR(std::sqrt(sum / samples.size()), 0.5 / std::sqrt(2.0), 0.02) << "the left channel, not a mix-down";
}

TEST_F(ResThreadAudioClipLoaderTest, ABadStreamIsLoggedAndNeverAnswered)
{
    std::mt19937 rng(99);
    std::vector<uint8_t> noise(4096);
    for (auto& b : noise)
        b = static_cast<uint8_t>(rng());
    // The fixed seed gives the same noise on every run, and a zero first byte keeps it from
    // starting with an MP3 frame header.
    noise[0] = 0;
    struct Case {
        const char* key;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        { "random", noise },
        { "truncated", std::vector<uint8_t>(sStereo.begin(), sStereo.begin() + static_cast<long>(sStereo.size() / 3)) },
        { "empty", {} },
        { "wav", testkit::MakeWav16({ 1, 2, 3, 4 }, 1, 8000) },
    };
    for (auto& c : cases)
        mLoader->LoadAudioClipAsync(c.bytes, c.key, Record());
    mLoader->LoadAudioClipAsync(sMono, "good", Record());
    ASSERT_TRUE(RunUntil([&] { return !mAnswers.empty(); }, 30));
    // The bad streams fail on their own workers, maybe after the good one was answered.
    auto logged = [&](const Case& c) { return log.Contains(engine::eLogLevel::Error, std::string("MP3解码失败:") + c.key + ","); };
    // The result is not checked here: on a timeout the loop at the end names the keys whose error
    // line is absent.
    backend.RunUntil([&] { return std::all_of(cases.begin(), cases.end(), logged); }, 60, 0.005);
    RunFrames(10);
    ASSERT_EQ(mAnswers.size(), 1u);
    EXPECT_EQ(mAnswers[0].key, "good");
    for (auto& c : cases)
        EXPECT_TRUE(logged(c)) << c.key;
}

TEST_F(ResThreadAudioClipLoaderTest, UsesAtMostThreeWorkers)
{
    for (int i = 0; i < 9; ++i)
        mLoader->LoadAudioClipAsync(sMono, "clip" + std::to_string(i), [](auto) { });
    EXPECT_LE(mLoader->StartedWorkers(), 3);
    // A limit above three is cut back to three, not rejected.
    mLoader->SetWorkerLimit(10);
    EXPECT_EQ(mLoader->WorkerLimit(), 3);
    int answered = 0;
    for (int i = 0; i < 4; ++i)
        mLoader->LoadAudioClipAsync(sMono, "more", [&](auto) { ++answered; });
    ASSERT_TRUE(RunUntil([&] { return answered == 4; }, 60));
    EXPECT_EQ(mLoader->StartedWorkers(), 3);
}

TEST_F(ResThreadAudioClipLoaderTest, DestroyingTheLoaderJoinsItsWorkers)
{
    const int before = ThreadCount();
    bool called = false;
    for (int i = 0; i < 6; ++i)
        mLoader->LoadAudioClipAsync(sStereo, "late", [&](auto) { called = true; });
    // Checked right after queueing, with no wait: at least one worker has to be started by the
    // call itself. Otherwise the later return to `before` would prove nothing.
    EXPECT_GT(ThreadCount(), before);
    Node::Destroy(mLoader->GetNode());
    RunFrames(1);
    EXPECT_EQ(ResThreadAudioClipLoader::Instance, nullptr);
    EXPECT_EQ(ThreadCountSettledAt(before), before);
    // Jobs still queued or already decoded when the loader goes away must not be answered in later
    // frames, when their receivers may be gone too.
    RunFrames(3);
    EXPECT_FALSE(called);
}
