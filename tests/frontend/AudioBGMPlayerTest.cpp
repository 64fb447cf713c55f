/*
 * Tests the looping music player: its volume at creation, its answers to play, pause, stop and
 * continue, and its handling of records it cannot use. Commands go over the bus through the
 * fixture's SendClip and SendVolumn. Results are read from the player's audio source and, with
 * LastLevel, from the captured mix. The volume tests create the effect and voice players beside
 * it, to show that the three volumes are kept apart.
 */
#include <gtest/gtest.h>

#include "frontend/AudioBGMPlayer.h"
#include "frontend/AudioEffectPlayer.h"
#include "frontend/AudioVoicePlayer.h"
#include "tests/frontend/AudioPlayerTestKit.h"

using audiotest::Constant;

namespace {

class AudioBGMPlayerTest : public audiotest::PlayerTest { };

} // namespace

TEST_F(AudioBGMPlayerTest, VolumesComeFromThePreferencesOnCreation)
{
    struct Case {
        const char* name;
        bool android;
        std::vector<std::pair<const char*, float>> stored;
        float music, sound, voice;
    };
    // With nothing stored, music starts at 0.5, or 0.3 on Android, and sound and voice at 1. In
    // the last case 3 is clamped to 1 and -1 to 0. NaN compares false with any bound, so it needs
    // its own handling, and the voice is expected to start at 1.
    for (auto& c : std::initializer_list<Case> {
             { "first start on the desktop", false, {}, 0.5f, 1.0f, 1.0f },
             { "first start on Android", true, {}, 0.3f, 1.0f, 1.0f },
             { "stored values", false, { { "sp_volumn_music", 0.2f }, { "sp_volumn_sound", 0.4f }, { "sp_volumn_voice", 0.6f } }, 0.2f, 0.4f, 0.6f },
             { "out-of-range values are clamped", true, { { "sp_volumn_music", 3.0f }, { "sp_volumn_sound", -1.0f }, { "sp_volumn_voice", NAN } }, 1.0f, 0.0f, 1.0f },
         }) {
        // Store and platform have to be set before the players are made, because they take their
        // volumes on creation.
        engine::Preferences::Instance().Close();
        AudioVolumePrefs::IsAndroid = c.android;
        for (auto& [key, value] : c.stored)
            engine::Preferences::Instance().SetFloat(key, value);
        auto* music = Make<AudioBGMPlayer>();
        auto* effects = Make<AudioEffectPlayer>();
        auto* voices = Make<AudioVoicePlayer>();
        EXPECT_FLOAT_EQ(music->mBGMPlayer->Volume(), c.music) << c.name;
        EXPECT_FLOAT_EQ(music->mCurrVolumn, c.music) << c.name;
        EXPECT_FLOAT_EQ(effects->mEffectPlayer->Volume(), c.sound) << c.name;
        EXPECT_FLOAT_EQ(voices->mPlayer->Volume(), c.voice) << c.name;
        // Removes this case's players, and the frame after it lets the destruction take effect
        // before the next case makes its own.
        for (auto* n : { music->GetNode(), effects->GetNode(), voices->GetNode() })
            engine::Node::Destroy(n);
        RunFrames(1);
    }
}

TEST_F(AudioBGMPlayerTest, PlayLoopsAndTheSameClipRestartsFromTheBeginning)
{
    auto* music = Make<AudioBGMPlayer>();
    auto clip = Constant(1.0, 0.5f);
    SendClip(ChannelAudio::BGM, clip);
    EXPECT_TRUE(music->mBGMPlayer->IsPlaying());
    EXPECT_TRUE(music->mBGMPlayer->Loop());
    // 1.5 s into a clip of 1 s is 0.5 s into its second round.
    RunFor(1.5);
    EXPECT_TRUE(music->mBGMPlayer->IsPlaying()) << "loops forever";
    EXPECT_NEAR(music->mBGMPlayer->Time(), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(LastLevel(), 0.25f) << "at the music volume of 0.5";
    // Sending the clip that is already playing must start it over, not let it carry on from 0.5.
    SendClip(ChannelAudio::BGM, clip);
    EXPECT_EQ(music->mBGMPlayer->Time(), 0);
    RunFor(0.25);
    EXPECT_NEAR(music->mBGMPlayer->Time(), 0.25, 1e-6);
    // Another clip replaces the first at once.
    auto other = Constant(2.0, 0.2f);
    SendClip(ChannelAudio::BGM, other);
    EXPECT_EQ(music->mBGMPlayer->Clip(), other);
    EXPECT_EQ(music->mBGMPlayer->Time(), 0);
}

TEST_F(AudioBGMPlayerTest, AnAbsentClipStopsTheMusic)
{
    auto* music = Make<AudioBGMPlayer>();
    SendClip(ChannelAudio::BGM, Constant(1.0, 0.5f));
    RunFrames(2);
    // The type defaults to TYPE_PLAY, so this is a request to play nothing, which has to silence
    // the running music.
    SendClip(ChannelAudio::BGM, nullptr);
    EXPECT_FALSE(music->mBGMPlayer->IsPlaying());
    // Drops the frames captured while the music was sounding, so the level read below comes from
    // after the stop.
    mDevice->TakeCaptured();
    RunFrames(1);
    EXPECT_EQ(LastLevel(), 0.0f);
}

TEST_F(AudioBGMPlayerTest, PauseStopAndContinue)
{
    auto* music = Make<AudioBGMPlayer>();
    auto* src = music->mBGMPlayer;
    SendClip(ChannelAudio::BGM, Constant(2.0, 0.5f));
    RunFor(0.5);
    SendClip(ChannelAudio::BGM, nullptr, ePlayType::TYPE_PAUSE);
    EXPECT_FALSE(src->IsPlaying());
    // Time passes while the source is paused, and its position must still be 0.5 afterwards.
    RunFor(0.5);
    SendClip(ChannelAudio::BGM, nullptr, ePlayType::TYPE_CONTINUE);
    EXPECT_TRUE(src->IsPlaying());
    EXPECT_NEAR(src->Time(), 0.5, 1e-6) << "a paused clip resumes";
    SendClip(ChannelAudio::BGM, nullptr, ePlayType::TYPE_STOP);
    EXPECT_FALSE(src->IsPlaying());
    RunFor(0.5);
    SendClip(ChannelAudio::BGM, nullptr, ePlayType::TYPE_CONTINUE);
    EXPECT_TRUE(src->IsPlaying());
    EXPECT_EQ(src->Time(), 0) << "a stopped clip restarts";
    // Continue with nothing ever played does nothing.
    auto* fresh = Make<AudioBGMPlayer>();
    SendClip(ChannelAudio::BGM, nullptr, ePlayType::TYPE_STOP);
    SendClip(ChannelAudio::BGM, nullptr, ePlayType::TYPE_CONTINUE);
    EXPECT_FALSE(fresh->mBGMPlayer->IsPlaying());
}

TEST_F(AudioBGMPlayerTest, EachPlayerFollowsOnlyItsOwnVolumeType)
{
    auto* music = Make<AudioBGMPlayer>();
    auto* effects = Make<AudioEffectPlayer>();
    auto* voices = Make<AudioVoicePlayer>();
    struct Case {
        eAudioSetType type;
        float value;
        float music, sound, voice;
    };
    // The volumes carry over from row to row, so each row lists all three: sound stays at 0.2
    // after the first row. Type 9 is no known type and changes nothing. Unlike at creation, NaN
    // keeps the volume already set, here 0.7, while 1.5 is still clamped to 1.
    for (auto c : std::initializer_list<Case> {
             { eAudioSetType::TYPE_SOUND, 0.2f, 0.5f, 0.2f, 1.0f },
             { eAudioSetType::TYPE_MUSIC, 0.7f, 0.7f, 0.2f, 1.0f },
             { eAudioSetType::TYPE_VOICE, 0.1f, 0.7f, 0.2f, 0.1f },
             { static_cast<eAudioSetType>(9), 0.9f, 0.7f, 0.2f, 0.1f },
             { eAudioSetType::TYPE_MUSIC, NAN, 0.7f, 0.2f, 0.1f },
             { eAudioSetType::TYPE_MUSIC, 1.5f, 1.0f, 0.2f, 0.1f },
         }) {
        SendVolumn(c.type, c.value);
        EXPECT_FLOAT_EQ(music->mBGMPlayer->Volume(), c.music) << static_cast<int>(c.type) << " " << c.value;
        EXPECT_FLOAT_EQ(music->mCurrVolumn, c.music);
        EXPECT_FLOAT_EQ(effects->mEffectPlayer->Volume(), c.sound);
        EXPECT_FLOAT_EQ(voices->mPlayer->Volume(), c.voice);
    }
}

TEST_F(AudioBGMPlayerTest, AWrongRecordIsLoggedAndIgnored)
{
    auto* music = Make<AudioBGMPlayer>();
    // Both messages have an id the player listens to but the wrong payload: an int in place of a
    // clip record, and a bare message in place of a volume. Each is logged once, which makes 2.
    center->SendMsg(MsgData<int>::Create(ChannelAudio::BGM, 5));
    center->SendMsg(MsgBase::CreateMsg(ChannelAudio::ChangeVolumn));
    EXPECT_EQ(log.Count("AudioBGMPlayer wrong record for msg.MsgId="), 2);
    // The record and its clip are valid here and only the play type is unknown, so the clip must
    // not start.
    SendClip(ChannelAudio::BGM, Constant(1.0, 0.5f), static_cast<ePlayType>(42));
    EXPECT_FALSE(music->mBGMPlayer->IsPlaying());
    EXPECT_TRUE(log.Contains("AudioBGMPlayer unknown play type 42"));
}
