/*
 * Tests the voice player, which plays one voice at a time and calls a finish callback when a wait
 * as long as the voice runs out. Sound and wait are separate: a pause or an absent voice silences
 * the source while the wait runs on, whereas a stop or a new voice cancels the wait. Callbacks
 * made by Finish write their name into mCalls, so the tests run time and compare that list to see
 * which ones came, and in what order.
 */
#include <gtest/gtest.h>

#include "frontend/AudioVoicePlayer.h"
#include "tests/frontend/AudioPlayerTestKit.h"

using audiotest::Constant;

namespace {

class AudioVoicePlayerTest : public audiotest::PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        mVoice = Make<AudioVoicePlayer>();
    }
    std::function<void()> Finish(const char* name)
    {
        // Keeps the pointer, not a copy of the text, so the name has to live until the callback
        // runs; the tests pass literals.
        return [this, name] { mCalls.push_back(name); };
    }
    void SendVoice(std::shared_ptr<engine::AudioClip> clip, ePlayType type, std::function<void()> func = {})
    {
        SendClip(ChannelAudio::EffectRole, std::move(clip), type, std::move(func));
    }

    AudioVoicePlayer* mVoice = nullptr;
    std::vector<std::string> mCalls;
};

} // namespace

TEST_F(AudioVoicePlayerTest, TheFinishCallbackComesAtTheVoicesEnd)
{
    SendVoice(Constant(0.5, 0.5f), ePlayType::TYPE_PLAY, Finish("a"));
    EXPECT_TRUE(mVoice->mPlayer->IsPlaying());
    EXPECT_FALSE(mVoice->mPlayer->Loop());
    // Ends one frame of 1/60 s before the voice does, so the single frame below has to bring the
    // callback.
    RunFor(0.5 - 1.0 / 60);
    EXPECT_TRUE(mCalls.empty());
    RunFrames(1);
    EXPECT_EQ(mCalls, (std::vector<std::string> { "a" }));
    EXPECT_FALSE(mVoice->mPlayer->IsPlaying()) << "the voice ended with its wait";
    RunFor(1);
    EXPECT_EQ(mCalls.size(), 1u);
}

TEST_F(AudioVoicePlayerTest, ANewVoiceCutsTheOldOneAndCancelsItsCallback)
{
    auto first = Constant(1.0, 0.5f, "first");
    auto second = Constant(0.5, 0.25f, "second");
    SendVoice(first, ePlayType::TYPE_PLAY, Finish("first"));
    RunFor(0.25);
    SendVoice(second, ePlayType::TYPE_PLAY, Finish("second"));
    EXPECT_EQ(mVoice->mPlayer->Clip(), second);
    EXPECT_EQ(mVoice->mPlayer->Time(), 0);
    RunFrames(1);
    EXPECT_FLOAT_EQ(LastLevel(), 0.25f) << "only the second voice sounds";
    // The first voice would have ended 0.75 s after the switch, so this run is long enough to
    // expose a wait that was not cancelled.
    RunFor(2);
    EXPECT_EQ(mCalls, (std::vector<std::string> { "second" }));
}

// Every message replaces the callback before it acts; the table gives what a
// running wait calls when it ends.
TEST_F(AudioVoicePlayerTest, EveryMessageReplacesTheCallback)
{
    struct Case {
        const char* name;
        ePlayType second;
        bool secondHasFunc;
        std::vector<std::string> calls;
        bool playingAfter;
    };
    for (auto& c : std::initializer_list<Case> {
             { "pause without a callback: the wait ends silently", ePlayType::TYPE_PAUSE, false, {}, false },
             { "pause with a callback: the wait calls it", ePlayType::TYPE_PAUSE, true, { "later" }, false },
             { "stop cancels the wait", ePlayType::TYPE_STOP, true, {}, false },
             { "continue is ignored but still replaces", ePlayType::TYPE_CONTINUE, true, { "later" }, true },
             { "continue without a callback clears it", ePlayType::TYPE_CONTINUE, false, {}, true },
             { "an absent voice stops the sound, the wait runs on", ePlayType::TYPE_PLAY, true, { "later" }, false },
         }) {
        mCalls.clear();
        SendVoice(Constant(0.5, 0.5f), ePlayType::TYPE_PLAY, Finish("first"));
        // Leaves 0.4 s of the wait. Whether the source plays is checked right after the second
        // message, the calls only after the wait would have ended.
        RunFor(0.1);
        // The clip is null in all rows, which is what makes the TYPE_PLAY row an absent voice. An
        // empty function stands for no callback.
        SendVoice(nullptr, c.second, c.secondHasFunc ? Finish("later") : std::function<void()> {});
        EXPECT_EQ(mVoice->mPlayer->IsPlaying(), c.playingAfter) << c.name;
        RunFor(1);
        EXPECT_EQ(mCalls, c.calls) << c.name;
        EXPECT_FALSE(mVoice->HasPendingFinish()) << c.name;
        SendVoice(nullptr, ePlayType::TYPE_STOP);
    }
}

TEST_F(AudioVoicePlayerTest, APausedVoicesWaitNeverCallsTheNextVoicesCallback)
{
    SendVoice(Constant(0.5, 0.5f), ePlayType::TYPE_PLAY, Finish("first"));
    RunFor(0.1);
    // The callback is given again because the pause message replaces it; without one the old wait
    // would have nothing to call and would end silently.
    SendVoice(nullptr, ePlayType::TYPE_PAUSE, Finish("first"));
    RunFor(0.1);
    // This starts at 0.2 s and ends at 1.2 s. The first wait was due at 0.5 s, within the next
    // run, and if still alive it would call "second" far too early.
    SendVoice(Constant(1.0, 0.5f), ePlayType::TYPE_PLAY, Finish("second"));
    RunFor(0.5); // the first voice's wait would have ended here
    EXPECT_TRUE(mCalls.empty());
    RunFor(0.5);
    EXPECT_EQ(mCalls, (std::vector<std::string> { "second" }));
}

TEST_F(AudioVoicePlayerTest, TheCallbackMayStartTheNextVoice)
{
    auto next = Constant(0.25, 0.5f);
    // Runs while the player is finishing the first voice, so the voice, wait and callback set up
    // here must survive the rest of that handling. Both voices together take 0.5 s, well within
    // the 1 s run below.
    SendVoice(Constant(0.25, 0.5f), ePlayType::TYPE_PLAY, [&] {
        mCalls.push_back("first");
        SendVoice(next, ePlayType::TYPE_PLAY, Finish("next"));
    });
    RunFor(1);
    EXPECT_EQ(mCalls, (std::vector<std::string> { "first", "next" }));
}

TEST_F(AudioVoicePlayerTest, TheWaitRunsOnGameTime)
{
    // At half speed, 0.5 s of running is 0.25 s of game time, so the wait of 0.5 s takes 1 s.
    engine::Time::timeScale = 0.5f;
    SendVoice(Constant(0.5, 0.5f), ePlayType::TYPE_PLAY, Finish("a"));
    RunFor(0.5);
    EXPECT_TRUE(mCalls.empty());
    RunFor(0.5);
    EXPECT_EQ(mCalls, (std::vector<std::string> { "a" }));
}

TEST_F(AudioVoicePlayerTest, OnlyTheVoiceVolumeChangesVoices)
{
    auto clip = Constant(2.0, 0.5f);
    SendVoice(clip, ePlayType::TYPE_PLAY);
    // The voice volume starts at 1, so the clip's level of 0.5 must come through unchanged by the
    // other two types. Halving the voice volume then gives 0.25 while the same clip is still
    // playing.
    SendVolumn(eAudioSetType::TYPE_MUSIC, 0.1f);
    SendVolumn(eAudioSetType::TYPE_SOUND, 0.1f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(LastLevel(), 0.5f);
    SendVolumn(eAudioSetType::TYPE_VOICE, 0.5f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(LastLevel(), 0.25f);
}
