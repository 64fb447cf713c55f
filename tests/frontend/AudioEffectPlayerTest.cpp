/*
 * Tests the player of short effects, which takes either a clip or a sound type that picks one of
 * its stock clips. Both arrive over the bus, and the results are counted with PlayingOneShots and
 * measured with LastLevel. A clip that was sent starts a frame after its message, while a sound
 * type starts at once, so the two are counted at different moments.
 */
#include <gtest/gtest.h>

#include "frontend/AudioEffectPlayer.h"
#include "tests/frontend/AudioPlayerTestKit.h"

using audiotest::Constant;

namespace {

class AudioEffectPlayerTest : public audiotest::PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        mPlayer = Make<AudioEffectPlayer>();
    }
    // Takes an int so that values outside the enum, such as -1 or 1000, can be sent as well.
    void SendType(int type) { center->SendMsg(MsgData<eSoundType>::Create(ChannelAudio::EffectType, static_cast<eSoundType>(type))); }
    AudioEffectPlayer* mPlayer = nullptr;
};

} // namespace

TEST_F(AudioEffectPlayerTest, AnEffectPlaysOneFrameLaterAndEffectsOverlap)
{
    auto clip = Constant(0.5, 0.25f);
    SendClip(ChannelAudio::Effect, clip);
    EXPECT_EQ(mPlayer->mEffectPlayer->PlayingOneShots(), 0);
    RunFrames(1);
    EXPECT_EQ(mPlayer->mEffectPlayer->PlayingOneShots(), 1);
    SendClip(ChannelAudio::Effect, clip);
    // The first effect still has most of its 0.5 s to go, so the two add up in the mix: 0.25 +
    // 0.25 = 0.5.
    RunFrames(2);
    EXPECT_EQ(mPlayer->mEffectPlayer->PlayingOneShots(), 2);
    EXPECT_FLOAT_EQ(LastLevel(), 0.5f);
    RunFor(0.5);
    EXPECT_EQ(mPlayer->mEffectPlayer->PlayingOneShots(), 0) << "each plays once";
}

TEST_F(AudioEffectPlayerTest, AnAbsentEffectIsLoggedAndPlaysNothing)
{
    SendClip(ChannelAudio::Effect, nullptr);
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "音效为空"));
    RunFrames(2);
    EXPECT_EQ(mPlayer->mEffectPlayer->PlayingOneShots(), 0);
    EXPECT_EQ(LastLevel(), 0.0f);
}

TEST_F(AudioEffectPlayerTest, EachSoundTypePlaysItsStockClip)
{
    // The order matters: entry i has to be the clip that the player uses for sound type i.
    std::shared_ptr<engine::AudioClip>* fields[] = { &mPlayer->mClipClick, &mPlayer->mClipSuccess, &mPlayer->mClipDebrisShow,
        &mPlayer->mClipMultiOptionShow, &mPlayer->mClipStartClick, &mPlayer->mClipStartAny, &mPlayer->mClipDebrisClick,
        &mPlayer->mClipAside };
    // Levels from 0.01 for type 0 to 0.08 for type 7 tell the clips apart in the mix.
    for (int i = 0; i < 8; ++i)
        *fields[i] = Constant(0.05, 0.01f * (i + 1));
    for (int i = 0; i < 8; ++i) {
        SendType(i);
        EXPECT_EQ(mPlayer->mEffectPlayer->PlayingOneShots(), 1) << "at once, type " << i;
        RunFrames(1);
        EXPECT_FLOAT_EQ(LastLevel(), 0.01f * (i + 1)) << "type " << i;
        // Outlasts the 0.05 s clip, so the next type is counted from zero.
        RunFor(0.1);
    }
    for (int outside : { -1, 8, 1000 }) {
        SendType(outside);
        EXPECT_EQ(mPlayer->mEffectPlayer->PlayingOneShots(), 0) << outside;
    }
    // A type whose clip the scene left empty plays nothing either.
    mPlayer->mClipAside = nullptr;
    SendType(7);
    EXPECT_EQ(mPlayer->mEffectPlayer->PlayingOneShots(), 0);
}

TEST_F(AudioEffectPlayerTest, TheSoundVolumeAppliesToEveryEffect)
{
    mPlayer->mClipClick = Constant(1.0, 0.5f);
    SendVolumn(eAudioSetType::TYPE_SOUND, 0.5f);
    SendType(0);
    RunFrames(1);
    EXPECT_FLOAT_EQ(LastLevel(), 0.25f);
    // Sent while the 1 s click is still sounding, so the volume has to act on running effects too,
    // not just on new ones.
    SendVolumn(eAudioSetType::TYPE_SOUND, 0.0f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(LastLevel(), 0.0f);
}
