// The reader's reading settings as the reading screen, the choice panel and
// the questioning clock take them from the preferences: text speed, instant
// text, the automatic-reading delay and the time of timed choices; and the
// values a broken preferences file may hold.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "framework/MsgIds.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "reading/OptionCountDown.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "story/ReadingPrefs.h"
#include "tests/net/NetFixture.h"
#include "tests/reading/ReadViewNodes.h"
#include "tests/startup/update/UpdateFixture.h"

namespace {

using testkit::Catcher;
using readview::Line;

// Runs the reading screen and the choice panel on the message bus, with a catcher in the
// controller's place. A test stores a preference, sends a node with Show or a choice message, lets
// time run and checks how long the line typed or how many NextContent and CommitOption messages
// came back.
class ReadingSettingsTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // Preferences is a process-wide instance. After Close the getters give their defaults
        // again, so a value stored by another test can't reach this one.
        engine::Preferences::Instance().Close();
        UIRead::mReadState = eReadingState::Normal;
        UIRead::RegisterDefaultPrefab();
        UIOption::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate(UIRead::PREFAB, nullptr)->GetComponent<UIRead>();
        option = Prefabs::Instantiate(UIOption::PREFAB, nullptr)->GetComponent<UIOption>();
        logic = engine::Node::Create("Logic")->AddComponent<Catcher<LogicBase>>(
            std::vector<uint16_t> { ChannelLogic::NextContent, ChannelLogic::GetBGTexture, ChannelLogic::CommitOption });
        // Components on this bus register their channels in Start, as PictureLoader does, so Start
        // has to run before the first message is sent.
        StartComponents();
        sender->SendMsg(MsgBaseUI(ChannelUI::UIShowRead));
        RunFrames(1);
    }
    void TearDown() override
    {
        // The read state is static and outlives the panel; left at Auto, it would carry over into
        // the next test.
        UIRead::mReadState = eReadingState::Normal;
        engine::Preferences::Instance().Close();
        NetTest::TearDown();
    }
    void Show(const JConInfo& con)
    {
        readview::SendNode(*sender, con, nullptr);
        RunFrames(1);
    }
    // How long the screen types a line of `length` characters, to a tenth of a second.
    double TypingTime(int length)
    {
        // The raised conid makes each line a new node for the screen, even when its text is the
        // same as before.
        Show(Line(++conid, length));
        double waited = 0;
        // Polls in steps of 0.05 s, so the result can be about one step off. The 30 s cap turns a
        // line that never ends into a failed check, not a hang. With instant text the loop is
        // expected not to run at all, which gives 0.
        while (panel->ISRunningText() && waited < 30) {
            RunFor(0.05);
            waited += 0.05;
        }
        return waited;
    }
    // Counts since the last logic->got.clear(), not since the start of the test.
    int Nexts() const { return static_cast<int>(logic->All<MsgBase>(ChannelLogic::NextContent).size()); }

    UIRead* panel = nullptr;
    UIOption* option = nullptr;
    Catcher<LogicBase>* logic = nullptr;
    int conid = 0;
};

// The expected time is (20 + 3) characters times the time of one: 23 × 0.05 = 1.15 s by default,
// 2.3 s at 10 a second and 0.23 s at 100. The tolerance of 0.11 s covers two polling steps and
// still tells 0.23 s from instant text.
TEST_F(ReadingSettingsTest, TextSpeedAndInstantTextSetHowLongALineTypes)
{
    struct Case {
        const char* name;
        int speed; // 0: left at the default
        bool instant;
        double seconds; // for twenty characters and the reveal's soft edge of three
    };
    for (auto c : std::initializer_list<Case> {
             { "default, 50 ms a character", 0, false, 23 * 0.05 },
             { "10 a second", 10, false, 23 * 0.1 },
             { "100 a second", 100, false, 23 * 0.01 },
             { "instant", 0, true, 0 },
             { "instant wins over the speed", 10, true, 0 },
         }) {
        // Drops the previous case's speed, so a case with speed 0 really runs at the default.
        engine::Preferences::Instance().Close();
        if (c.speed > 0)
            ReadingPrefs::SetTextSpeed(c.speed);
        ReadingPrefs::SetInstantText(c.instant);
        EXPECT_NEAR(TypingTime(20), c.seconds, 0.11) << c.name;
    }
}

TEST_F(ReadingSettingsTest, AutomaticReadingWaitsTheReadersDelay)
{
    for (float delay : { ReadingPrefs::DEFAULT_AUTO_DELAY, 1.5f, ReadingPrefs::MIN_AUTO_DELAY }) {
        ReadingPrefs::SetAutoDelay(delay);
        // Without typing time, the wait measured below is the automatic delay alone.
        ReadingPrefs::SetInstantText(true);
        panel->ChangeReadState(eReadingState::Auto);
        // Cleared after the switch to Auto, so only what follows the new line is counted.
        logic->got.clear();
        Show(Line(++conid, 15)); // two started tens of characters
        // The delay counts once for every started ten characters: 15 characters make two, so a
        // delay of 1.5 s waits 3 s. The checks then expect no request at 2.9 s and exactly one at
        // 3.1 s.
        const double wait = 2 * delay;
        RunFor(wait - 0.1);
        EXPECT_EQ(Nexts(), 0) << delay;
        RunFor(0.2);
        EXPECT_EQ(Nexts(), 1) << delay;
        // Leaves Auto so that the next round enters it afresh with its own delay.
        panel->ChangeReadState(eReadingState::Normal);
    }
}

// The clock starts counting after START_DELAY. For the story's 4 s, nothing may be committed at
// START_DELAY + 3.7 s, and exactly one choice must be at START_DELAY + 4.3 s.
TEST_F(ReadingSettingsTest, TimedChoicesGiveTheTimeTheReaderAsksFor)
{
    struct Case {
        ReadingPrefs::eChoiceTime time;
        double seconds; // 0: no clock, the choice waits for the reader
    };
    for (auto [time, seconds] : std::initializer_list<Case> {
             { ReadingPrefs::eChoiceTime::STORY, 4 },
             { ReadingPrefs::eChoiceTime::MORE, 4 * ReadingPrefs::MORE_TIME_FACTOR },
             { ReadingPrefs::eChoiceTime::NONE, 0 },
         }) {
        ReadingPrefs::SetChoiceTime(time);
        // Drops the commit of the round before, which would otherwise be counted again.
        logic->got.clear();
        JConInfo con = Line(++conid, 4);
        con.optype = static_cast<int>(eOptionType::OPT_TYPE_SINGLE);
        con.optime = 4;
        for (int i = 0; i < 2; ++i)
            con.optionlist.push_back({ 100 + i, "选" + std::to_string(i), 0 });
        auto msg = std::make_shared<MsgUIOption>(ChannelUI::UIShowOption);
        msg->Con = con;
        sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
        RunFrames(2);
        const auto committed = [&] { return logic->All<MsgBase>(ChannelLogic::CommitOption).size(); };
        if (seconds == 0) {
            EXPECT_FALSE(option->mPanelCountDown->ActiveSelf());
            // A full minute past the start delay, far beyond the story's own 4 s.
            RunFor(OptionCountDown::START_DELAY + 60);
            EXPECT_EQ(committed(), 0u) << "a choice without a clock picks nothing by itself";
        } else {
            EXPECT_TRUE(option->mPanelCountDown->ActiveSelf());
            RunFor(OptionCountDown::START_DELAY + seconds - 0.3);
            EXPECT_EQ(committed(), 0u) << seconds;
            RunFor(0.6);
            EXPECT_EQ(committed(), 1u) << seconds;
        }
        // Closes this choice and gives the panel a second before the next round opens its own.
        sender->SendMsg(MsgBaseUI(ChannelUI::UIEndOptionSelect));
        RunFor(1.0);
    }
}

TEST(ReadingPrefsTest, StoredValuesOutsideTheirRangeOrBrokenGiveSafeOnes)
{
    auto& prefs = engine::Preferences::Instance();
    prefs.Close();
    EXPECT_EQ(ReadingPrefs::TextSpeed(), ReadingPrefs::DEFAULT_TEXT_SPEED);
    EXPECT_FLOAT_EQ(ReadingPrefs::SecondsPerChar(), 0.05f) << "the default is 50 ms a character";
    EXPECT_FLOAT_EQ(ReadingPrefs::AutoDelay(), ReadingPrefs::DEFAULT_AUTO_DELAY);
    EXPECT_FLOAT_EQ(ReadingPrefs::MasterVolume(), 1.0f);
    EXPECT_EQ(ReadingPrefs::ChoiceTime(), ReadingPrefs::eChoiceTime::STORY);
    EXPECT_FALSE(ReadingPrefs::SkipUnread());
    EXPECT_FALSE(ReadingPrefs::InstantText());

    // `store` writes the raw value under its key, past the setters of ReadingPrefs, as a damaged
    // file would hold it; `safe` reads it back through the getter.
    struct Case {
        const char* what;
        std::function<void()> store;
        std::function<bool()> safe;
    };
    // NaN compares false with everything, so a plain range clamp can let it through. It has no
    // nearest limit either: the delay must fall back to the default, while -3 goes to the minimum.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cases share one store without a Close between them. That works because each writes the
    // key it reads, and the NaN delay overwrites the -3 before it.
    for (const auto& c : std::vector<Case> {
             { "no speed", [&] { prefs.SetInt(ReadingPrefs::SP_TEXT_SPEED, 0); }, [] { return ReadingPrefs::TextSpeed() == ReadingPrefs::MIN_TEXT_SPEED; } },
             { "a huge speed", [&] { prefs.SetInt(ReadingPrefs::SP_TEXT_SPEED, 100000); }, [] { return ReadingPrefs::TextSpeed() == ReadingPrefs::MAX_TEXT_SPEED; } },
             { "a negative delay", [&] { prefs.SetFloat(ReadingPrefs::SP_AUTO_DELAY, -3); }, [] { return ReadingPrefs::AutoDelay() == ReadingPrefs::MIN_AUTO_DELAY; } },
             { "a delay that is no number", [&] { prefs.SetFloat(ReadingPrefs::SP_AUTO_DELAY, nan); }, [] { return ReadingPrefs::AutoDelay() == ReadingPrefs::DEFAULT_AUTO_DELAY; } },
             { "a loud master", [&] { prefs.SetFloat(ReadingPrefs::SP_VOLUMN_MASTER, 7); }, [] { return ReadingPrefs::MasterVolume() == 1.0f; } },
             { "an unknown choice time", [&] { prefs.SetInt(ReadingPrefs::SP_CHOICE_TIME, 9); }, [] { return ReadingPrefs::ChoiceTime() == ReadingPrefs::eChoiceTime::STORY; } },
             { "a switch that is neither", [&] { prefs.SetInt(ReadingPrefs::SP_SKIP_UNREAD, 5); }, [] { return !ReadingPrefs::SkipUnread(); } },
         }) {
        c.store();
        EXPECT_TRUE(c.safe()) << c.what;
    }
    prefs.Close();
}

} // namespace
