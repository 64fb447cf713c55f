// The interface's stock content as the client gets it: the generated sounds
// and menu pictures, loaded through the real resource loader from the
// packaged files, played through the audio players into the null device and
// drawn by the software renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "engine/media/AudioClip.h"
#include "engine/media/AudioMixer.h"
#include "engine/media/NullAudioDevice.h"
#include "engine/media/Texture.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "framework/Prefabs.h"
#include "frontend/AudioBGMPlayer.h"
#include "frontend/AudioEffectPlayer.h"
#include "story/AudioVolumePrefs.h"
#include "frontend/menu/StockContentLoader.h"
#include "frontend/menu/UIMainPanel.h"
#include "reading/OptionCountDown.h"
#include "reading/UIOption.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "startup/GlobalPath.h"
#include "tests/framework/PanelTest.h"

namespace fs = std::filesystem;
using engine::Node;

namespace {

constexpr int kRate = 48000;

// The loudest sample of a clip.
float Peak(const engine::AudioClip& clip)
{
    // Samples() counts per channel, so the buffer needs that many floats times the channels: a
    // stereo clip of 48000 samples takes 96000.
    std::vector<float> samples(static_cast<size_t>(clip.Samples()) * clip.Channels());
    // An empty clip, or one whose data cannot be read, counts as silence, so the check for an
    // audible sound fails on it.
    if (samples.empty() || !clip.GetData(samples, 0))
        return 0;
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

// Sums the differences of red, green and blue and leaves alpha out. (10, 20, 30) against (14, 25,
// 33) gives 4 + 5 + 3 = 12, which Changed still takes as the same colour because it counts from 13
// up.
int Distance(engine::Color32 a, engine::Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Pixels of a screen rectangle that differ between two pictures of the menu.
int Changed(const engine::Texture& before, const engine::Texture& after, engine::Rect r)
{
    int n = 0;
    // The rectangle is cut to the picture, so one that hangs over the edge is counted only where
    // it overlaps. The limits come from the later picture alone, so the earlier one must be at
    // least as large.
    for (int y = std::max(0, int(r.y)); y < std::min(after.Height(), int(r.YMax())); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(after.Width(), int(r.XMax())); ++x)
            n += Distance(before.GetPixel(x, y), after.GetPixel(x, y)) > 12;
    return n;
}

// Gives each test a temporary data folder, a capturing null device and a menu on a 1280 by 720
// screen, but no stock content yet. A test loads that itself, so it can compare the state before
// and after.
class InterfaceContentTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The interface's own pictures are generated into the build folder, where tests run.
        engine::BuiltinPictures::SetAssetsFolder((fs::current_path() / "assets").string());
        cache = fs::path(DS_ASSETS_DIR) / "CS/FilesCache";
        // Skipping here ends SetUp, so the test body does not run and the component pointers stay
        // null; TearDown still runs.
        if (!fs::exists(cache / StockContentLoader::MENU_MUSIC))
            GTEST_SKIP() << "build the content target first";
        engine::Paths::SetStreamingAssetsPath(DS_ASSETS_DIR);
        engine::Paths::SetPersistentDataPath(data.Path());
        // Has to follow the change of the persistent path, which now leads to the temporary
        // folder.
        GlobalPath::InitPersistentDataPath();
        engine::Preferences::Instance().Close();
        AudioVolumePrefs::IsAndroid = false;
        auto device = std::make_unique<engine::NullAudioDevice>(kRate);
        // The raw pointer is taken before the move. The mixer owns the device from then on, so
        // mDevice is good only until TearDown closes it.
        mDevice = device.get();
        engine::AudioMixer::Instance().SetDevice(std::move(device));
        mDevice->SetCapture(true);

        Node::Create("Loader", centerNode)->AddComponent<ResLocalFilesHelperNew>();
        Node* audio = Node::Create("Audio", centerNode);
        music = audio->AddComponent<AudioBGMPlayer>();
        effects = audio->AddComponent<AudioEffectPlayer>();
        UIMainPanel::RegisterDefaultPrefab();
        menu = Prefabs::Instantiate("Prefabs/UIMainPanel", canvasNode)->GetComponent<UIMainPanel>();
        ui().SetScreenSize(1280, 720);
        RunFrames(1);
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        engine::AudioMixer::Instance().CloseDevice();
        engine::Preferences::Instance().Close();
        engine::Paths::Reset();
        // Run again after the reset, so that the global path does not go on pointing into this
        // test's temporary folder.
        GlobalPath::InitPersistentDataPath();
    }
    void Load()
    {
        loader = Node::Create("StockContentLoader", centerNode)->AddComponent<StockContentLoader>();
        // The targets are set before RunUntil drives the frames in which the loader does its work.
        loader->mEffects = effects;
        loader->mMenu = menu;
        // A failed ASSERT leaves only this function, not the test, so callers check
        // HasFatalFailure before they use the content.
        ASSERT_TRUE(RunUntil([&] { return loader->Done(); }, 60)) << "every load answers";
    }
    std::shared_ptr<engine::Texture> Shot()
    {
        engine::SoftwareRenderTarget target(engine::SoftwareRenderTarget::eAttach::OnDemand);
        // An EXPECT, because ASSERT can only be used in a function that returns void; callers
        // assert on the returned picture instead.
        EXPECT_TRUE(target.Ok());
        target.Render();
        return target.Capture();
    }
    engine::Rect ScreenRect(const Node* node) { return ui().ScreenRectOf(node); }

    fs::path cache;
    testkit::TempDir data;
    engine::NullAudioDevice* mDevice = nullptr;
    AudioBGMPlayer* music = nullptr;
    AudioEffectPlayer* effects = nullptr;
    UIMainPanel* menu = nullptr;
    StockContentLoader* loader = nullptr;
};

} // namespace

TEST_F(InterfaceContentTest, EachSoundTypePlaysItsOwnGeneratedClip)
{
    Load();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(log.Contains(engine::eLogLevel::Warning, "界面音效加载失败"));
    // Clips are told apart by address, so one clip object handed to two types fails at the second
    // insert.
    std::set<const engine::AudioClip*> seen;
    for (const auto& sound : StockContentLoader::SOUNDS) {
        SCOPED_TRACE(sound.file);
        auto clip = effects->ClipOf(sound.type);
        ASSERT_TRUE(clip) << "the clip of the type is set";
        EXPECT_TRUE(seen.insert(clip.get()).second) << "no two types share a clip";
        EXPECT_GT(clip->Length(), 0.02);
        EXPECT_LT(clip->Length(), 2.0) << "a stock sound is short";
        EXPECT_GT(Peak(*clip), 0.05f) << "and audible";

        // Throws away what was captured so far, so that the peak measured below belongs to this
        // sound.
        mDevice->TakeCaptured();
        center->SendMsg(MsgData<eSoundType>::Create(ChannelAudio::EffectType, sound.type));
        EXPECT_EQ(effects->mEffectPlayer->PlayingOneShots(), 1);
        // Two seconds outlast a clip that met the length limit above, so a one-shot still playing
        // afterwards would mean that it repeats.
        RunFor(2.0);
        EXPECT_EQ(effects->mEffectPlayer->PlayingOneShots(), 0) << "played once";
        float loudest = 0;
        for (float s : mDevice->TakeCaptured())
            loudest = std::max(loudest, std::fabs(s));
        // The loudest mixed sample has to match the clip's own peak: a clip peaking at 0.5 but
        // played at half volume would give 0.25 and fail.
        EXPECT_NEAR(loudest, Peak(*clip), 0.02f) << "the mix carries it at full volume";
    }
}

TEST_F(InterfaceContentTest, TheMenuPlaysItsMusicWhetherItLoadsBeforeOrAfterTheMenuOpens)
{
    for (bool openFirst : { false, true }) {
        SCOPED_TRACE(openFirst ? "opened, then loaded" : "loaded, then opened");
        // Both passes start with the music stopped, the menu closed and no clip set. A clip left
        // over from the first pass would satisfy the checks of the second without any loading.
        music->mBGMPlayer->Stop();
        menu->OnModelEffectStop();
        menu->mClicpMenuBGM.reset();
        if (openFirst)
            menu->OnModelEffectPlay();
        Load();
        if (HasFatalFailure())
            return;
        // In this order the clip is already there when the menu opens; in the other the menu
        // opened without one, and the music has to start once the clip arrives.
        if (!openFirst)
            menu->OnModelEffectPlay();
        RunFrames(2);
        ASSERT_TRUE(menu->mClicpMenuBGM);
        EXPECT_EQ(music->mBGMPlayer->Clip(), menu->mClicpMenuBGM);
        EXPECT_TRUE(music->mBGMPlayer->IsPlaying());
        EXPECT_TRUE(music->mBGMPlayer->Loop());
        EXPECT_GT(menu->mClicpMenuBGM->Length(), 8.0) << "long enough to loop without nagging";
        // The next pass makes its own loader, so this one is removed first and a frame is run
        // after it. The pointer is not used again until Load replaces it.
        loader->GetNode()->Destroy(loader->GetNode());
        RunFrames(1);
    }
    menu->OnModelEffectStop();
    RunFrames(1);
    EXPECT_FALSE(music->mBGMPlayer->IsPlaying()) << "leaving the menu stops it";
}

TEST_F(InterfaceContentTest, TheMenuShowsItsCharacterAndFogAcrossTheWholeWidth)
{
    menu->Display();
    RunFor(1.0);
    // Taken before anything is loaded, this is the picture that the later ones are measured
    // against.
    auto bare = Shot();
    ASSERT_TRUE(bare);
    EXPECT_FALSE(menu->mIVRole->GetNode()->ActiveSelf()) << "no empty picture before its file arrives";

    Load();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(log.Contains(engine::eLogLevel::Warning, "界面图片加载失败"));
    ASSERT_TRUE(menu->mIVRole->GetNode()->ActiveInHierarchy());
    ASSERT_TRUE(menu->mIVRole->GetSprite() && menu->mIVRole->GetSprite()->texture);
    ASSERT_TRUE(menu->mIVFog->GetTexture());
    RunFrames(1);
    auto dressed = Shot();
    ASSERT_TRUE(dressed);
    (void)dressed->SavePNG(Artifact("menu_with_character_and_fog.png"));

    engine::Rect role = ScreenRect(menu->mIVRole->GetNode());
    // An eighth of the rectangle is enough, since a figure need not fill its frame: 400 by 600
    // would ask for more than 30000 changed pixels.
    EXPECT_GT(Changed(*bare, *dressed, role), int(role.width * role.height / 8)) << "the character is drawn";
    // The fog lies over the lower half; scrolled by half its width it still
    // covers the right edge, so it repeats instead of ending.
    engine::Rect screen { 0, 0, 1280, 720 };
    // Two squares of 200 by 200 at the lower left and right edges. More than a tenth of their
    // 40000 pixels, 4000, has to differ from the bare menu for the fog to count as drawn.
    engine::Rect lowLeft { 0, 500, 200, 200 }, lowRight { 1080, 500, 200, 200 };
    EXPECT_GT(Changed(*bare, *dressed, lowLeft), 200 * 200 / 10) << "the fog is drawn";
    // This is a copy, so the shifted rectangle has to be set on the image again before the next
    // frame is drawn.
    engine::Rect uv = menu->mIVFog->UvRect();
    uv.x = -0.5f;
    menu->mIVFog->SetUvRect(uv);
    RunFrames(1);
    auto scrolled = Shot();
    ASSERT_TRUE(scrolled);
    EXPECT_GT(Changed(*bare, *scrolled, lowRight), 200 * 200 / 10) << "scrolled fog still reaches the right edge";
    EXPECT_GT(Changed(*dressed, *scrolled, screen), 1000) << "and it moved";
}

TEST_F(InterfaceContentTest, TheTimedChoiceTicksWhileItsClockRunsAtTheEffectsVolume)
{
    UIOption::RegisterDefaultPrefab();
    // The scene finds the clock as it is built, before the panel starts.
    OptionCountDown* clock = Prefabs::Instantiate(UIOption::PREFAB, canvasNode)->GetComponentInChildren<OptionCountDown>();
    ASSERT_TRUE(clock && clock->mASCountDown);
    // Set before the countdown starts. 0.4 is neither silence nor full volume, so the match
    // further down shows that the preference reached the source.
    engine::Preferences::Instance().SetFloat(AudioVolumePrefs::KEY_SOUND, 0.4f);

    // Load is not used here because it ties the loader to the effects player and the menu, while
    // this test hands it only the clock.
    loader = Node::Create("StockContentLoader", centerNode)->AddComponent<StockContentLoader>();
    loader->mCountDown = clock;
    ASSERT_TRUE(RunUntil([&] { return loader->Done(); }, 60)) << "every load answers";
    EXPECT_FALSE(log.Contains(engine::eLogLevel::Warning, "界面音效加载失败"));
    const auto& tick = clock->mASCountDown->Clip();
    ASSERT_TRUE(tick) << "the tick is set on the clock's own source";
    EXPECT_NEAR(tick->Length(), 1.0, 0.1) << "one tick a second when looped";
    EXPECT_GT(Peak(*tick), 0.05f);

    bool timedOut = false;
    clock->GetNode()->SetActive(true); // as a timed choice shows its clock
    clock->StartCountDown(3, [&] { timedOut = true; });
    RunFor(OptionCountDown::START_DELAY / 2);
    EXPECT_FALSE(clock->mASCountDown->IsPlaying()) << "silent while the reader reads the options";
    // Together with the half before, this puts the check at one and a half delays, when the
    // ticking must have begun.
    RunFor(OptionCountDown::START_DELAY);
    EXPECT_TRUE(clock->mASCountDown->IsPlaying());
    EXPECT_TRUE(clock->mASCountDown->Loop());
    EXPECT_FLOAT_EQ(clock->mASCountDown->Volume(), 0.4f);
    clock->StopCountDown();
    EXPECT_FALSE(clock->mASCountDown->IsPlaying()) << "a choice made stops the ticking";

    clock->StartCountDown(1, [&] { timedOut = true; });
    // The callback writes to a local of this test, so the test waits for it here; the limit of 30
    // leaves room for the start delay as well as the count of one.
    ASSERT_TRUE(RunUntil([&] { return timedOut; }, 30));
    EXPECT_FALSE(clock->mASCountDown->IsPlaying()) << "the time running out stops it too";
}
