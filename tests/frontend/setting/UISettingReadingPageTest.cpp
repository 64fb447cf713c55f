// The settings' reading page: its rows write the reader's preferences (and
// the master volume reaches the mixer at once), it shows the reader's keys,
// and one press of Esc closes the page before the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Node.h"
#include "engine/media/AudioMixer.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/platform/Preferences.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UISystem.h"
#include "framework/PanelStack.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/setting/UISetting.h"
#include "startup/GlobalGameConfig.h"
#include "story/ReadingPrefs.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

namespace {

// Gives the tests a component on the bus whose SendMsg they can call from outside.
class Sender : public LogicBase { };

class ReadingPageTest : public testkit::NetTest {
protected:
    // The order counts: preferences are open and the config is reset before the panel is created,
    // the prefab is registered before it is instantiated, and the components are started before
    // the opening message is sent, so that the panel is there to hear it.
    void SetUp() override
    {
        NetTest::SetUp();
        engine::UISystem::Instance().Install();
        engine::UISystem::Instance().SetScreenSize(1920, 1080);
        auto* canvas = engine::Node::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::Tweens::Setup({});
        // Pictures are looked up under the working directory, so the tests have to run from the
        // folder that holds assets.
        engine::BuiltinPictures::SetAssetsFolder((std::filesystem::current_path() / "assets").string());
        ASSERT_TRUE(engine::Preferences::Instance().Open(prefsDir.File("prefs.json")).Ok());
        GlobalGameConfig::Instance().Reset();
        UISetting::RegisterDefaultPrefab();
        setting = Prefabs::Instantiate(UISetting::PREFAB, canvas)->GetComponent<UISetting>();
        source = engine::Node::Create("Source")->AddComponent<Sender>();
        StartComponents();
        MsgSetting msg;
        msg.IntoType = UISetting::INTO_READ;
        source->SendMsg(msg);
        RunFor(0.5);
        ASSERT_TRUE(setting->ISDisplay());
    }
    // These singletons outlive the test. The master volume goes back to 1 because a test here
    // leaves it at 0.25, and the preferences are closed while prefsDir still exists, since members
    // are destroyed after TearDown.
    void TearDown() override
    {
        engine::AudioMixer::Instance().SetMasterVolume(1);
        GlobalGameConfig::Instance().Reset();
        engine::Preferences::Instance().Close();
        NetTest::TearDown();
    }
    // Asks for the whole chain of parents, so a page left active inside hidden settings does not
    // count as shown.
    bool PageShown() const { return setting->mPanelReading->ActiveInHierarchy(); }

    testkit::TempDir prefsDir;
    UISetting* setting = nullptr;
    Sender* source = nullptr;
};

TEST_F(ReadingPageTest, EachRowWritesItsSetting)
{
    EXPECT_FALSE(PageShown());
    setting->mBtnReading->Press();
    RunFrames(1);
    ASSERT_TRUE(PageShown());
    // The rows start at the defaults.
    EXPECT_FLOAT_EQ(setting->mSLTextSpeed->Value(), ReadingPrefs::DEFAULT_TEXT_SPEED);
    EXPECT_FLOAT_EQ(setting->mSLAutoDelay->Value(), ReadingPrefs::DEFAULT_AUTO_DELAY);
    EXPECT_FLOAT_EQ(setting->mSLMaster->Value(), 1.0f);
    EXPECT_EQ(setting->mTVTextSpeed->Text(), "20 字/秒");

    setting->mSLTextSpeed->SetValue(40);
    EXPECT_EQ(ReadingPrefs::TextSpeed(), 40);
    EXPECT_EQ(setting->mTVTextSpeed->Text(), "40 字/秒");
    // The delay is kept to one decimal: 1.26 becomes 1.3 both in the stored value and in the
    // label.
    setting->mSLAutoDelay->SetValue(1.26f);
    EXPECT_FLOAT_EQ(ReadingPrefs::AutoDelay(), 1.3f);
    EXPECT_EQ(setting->mTVAutoDelay->Text(), "1.3 秒/十字");
    setting->mSLMaster->SetValue(0.25f);
    EXPECT_FLOAT_EQ(ReadingPrefs::MasterVolume(), 0.25f);
    EXPECT_FLOAT_EQ(engine::AudioMixer::Instance().MasterVolume(), 0.25f) << "the master volume changes at once";
    setting->mTGSkipUnread->SetIsOn(true);
    EXPECT_TRUE(ReadingPrefs::SkipUnread());
    setting->mTGInstantText->SetIsOn(true);
    EXPECT_TRUE(ReadingPrefs::InstantText());
    // Switched back off as well, so a row that could only ever write true would fail.
    setting->mTGInstantText->SetIsOn(false);
    EXPECT_FALSE(ReadingPrefs::InstantText());

    // The timed-choice button goes round its three settings.
    struct Step {
        ReadingPrefs::eChoiceTime time;
        const char* text;
    };
    // Three presses cover the whole round and leave the preference at STORY.
    for (auto [time, text] : { Step { ReadingPrefs::eChoiceTime::MORE, "限时选项：延长时间" },
             Step { ReadingPrefs::eChoiceTime::NONE, "限时选项：不限时" }, Step { ReadingPrefs::eChoiceTime::STORY, "限时选项：剧情时间" } }) {
        setting->mBtnChoiceTime->Press();
        EXPECT_EQ(ReadingPrefs::ChoiceTime(), time) << text;
        EXPECT_EQ(setting->mTVChoiceTime->Text(), text);
    }
    // The keys are listed on the page.
    for (const char* key : { "空格", "Ctrl", "Tab", "Esc", "右键", "Page Up", "滚轮", "H", "F11", "Alt+回车" })
        EXPECT_NE(setting->mTVKeys->Text().find(key), std::string::npos) << key;

    // The settings are stored: a new page shows them.
    setting->mBtnReadingClose->Press();
    setting->mBtnReading->Press();
    EXPECT_FLOAT_EQ(setting->mSLTextSpeed->Value(), 40);
    EXPECT_TRUE(setting->mTGSkipUnread->IsOn());
}

TEST_F(ReadingPageTest, OneCloseShutsThePageThenTheSettings)
{
    setting->mBtnReading->Press();
    RunFrames(1);
    ASSERT_TRUE(PageShown());
    // Both calls pass the settings panel, never the page: the panel itself decides that an open
    // reading page goes first.
    EXPECT_TRUE(PanelStack::Close(setting));
    RunFor(0.5);
    EXPECT_FALSE(PageShown());
    EXPECT_TRUE(setting->ISDisplay()) << "the first press closes only the page";
    EXPECT_TRUE(PanelStack::Close(setting));
    RunFor(0.5);
    EXPECT_FALSE(setting->ISDisplay());

    // A new opening starts on the settings' own page.
    setting->mBtnReading->Press();
    MsgSetting msg;
    msg.IntoType = UISetting::INTO_MENU;
    source->SendMsg(msg);
    RunFor(0.5);
    EXPECT_TRUE(setting->ISDisplay());
    EXPECT_FALSE(PageShown());
}

TEST_F(ReadingPageTest, ScreenshotOfTheReadingPage)
{
    // Without the assets a picture could still be saved, but it would lack its frames, so the test
    // stops here instead.
    ASSERT_TRUE(engine::BuiltinPictures::Exists("Common/panel_frame"));
    engine::UISystem::Instance().SetScreenSize(1280, 720);
    setting->mBtnReading->Press();
    // The screen size was changed first, so these frames also lay the page out at 1280 x 720
    // before it is drawn.
    RunFor(0.5);
    std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "frontend";
    std::filesystem::create_directories(dir);
    engine::SoftwareRenderTarget target(engine::SoftwareRenderTarget::eAttach::OnDemand);
    ASSERT_TRUE(target.Ok());
    target.Render();
    auto shot = target.Capture();
    ASSERT_TRUE(shot);
    // No picture is compared. The test asks only that drawing, capturing and saving work; the file
    // is there to be looked at.
    EXPECT_TRUE(shot->SavePNG((dir / "setting_reading_page.png").string()).Ok());
}

} // namespace
