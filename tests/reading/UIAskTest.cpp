// The questioning panel on a headless bus: questions arrive by message 22,
// the reader's picks are taps on the stones, verdicts come as message 24,
// and the commits and banners are caught as they leave the panel. The hint
// runs against a scripted server and a platform that records advertisements.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/media/BuiltinPictures.h"
#include "engine/media/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIPictures.h"
#include "net/payload/AesEncryptUtil.h"
#include "platform/Bridge.h"
#include "platform/BridgePC.h"
#include "reading/AskSelectPoint.h"
#include "reading/AskSliderHelper.h"
#include "reading/LogicAsk.h"
#include "reading/UIAsk.h"
#include "engine/platform/Preferences.h"
#include "startup/AppSettings.h"
#include "story/ReadingPrefs.h"
#include "story/StoryEnums.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

namespace {

using testkit::Catcher;
// Plays questioning scenes second by second and compares what the panel shows and sends with short
// expected strings and id lists. The fixture builds the panel, one catcher for commits, another
// for banners and toasts, and a server that answers from a script. Its helpers send a message or
// press a stone and run a frame, so a test reads as the course of a scene. Points() and Clock()
// turn the panel's state into text such as "+>-" or "49". Time matters throughout: stones open a
// second after a question appears, a scene's clock runs on across its questions, and a stop ends
// both scene and clock.
constexpr int kChapter = 40;

// Option ids are conid * 10 plus the option's number from 1, so question 501 with three options
// has 5011, 5012 and 5013. The stone at position p therefore commits conid * 10 + p + 1, which is
// how the tests tell which stone was taken. Past ten options the ids would run into those of the
// next conid: 501's eleventh would be 5021. The default askCount of 3 gives the three characters
// that Points() returns in most tests.
JConInfo Question(int conid, int options, int chapterid = kChapter, int askCount = 3)
{
    JConInfo con;
    con.conid = conid;
    con.chapterid = chapterid;
    con.branchid = 7;
    con.askCount = askCount;
    con.optype = static_cast<int>(eOptionType::OPT_TYPE_ASK);
    for (int i = 1; i <= options; ++i)
        con.optionlist.push_back({ conid * 10 + i, "答案" + std::to_string(i), 0 });
    return con;
}

// A desktop platform that records the advertisements it is asked to play.
class AdPlatform : public BridgePC {
public:
    std::vector<std::string> shown;
    void showAD(const std::string& sceneType) override { shown.push_back(sceneType); }
};

class UIAskTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // The clock's digits are told apart by their built-in pictures.
        engine::BuiltinPictures::SetAssetsFolder((std::filesystem::current_path() / "assets").string());
        // Clock() can read digits only from picture names, so a wrong working directory would
        // otherwise show up as "?" in the clock tests. A failed ASSERT in SetUp keeps the test
        // body from running. The digit 5 is checked as a sample of the set.
        ASSERT_TRUE(engine::BuiltinPictures::Exists(std::string(UIPictures::ASK_DIGIT_PREFIX) + "5"))
            << "no built-in pictures in " << engine::BuiltinPictures::AssetsFolder();
        UIAsk::RegisterDefaultPrefab();
        engine::Node* node = Prefabs::Instantiate(UIAsk::PREFAB, nullptr);
        ASSERT_NE(node, nullptr);
        panel = node->GetComponent<UIAsk>();
        ASSERT_TRUE(panel && panel->mLogic && panel->mSlideHelper);
        caught = engine::Node::Create("Caught")->AddComponent<Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::CommitOption });
        ui = engine::Node::Create("UI")->AddComponent<Catcher<UIShowBase>>(
            std::vector<uint16_t> { ChannelUI::UIShowAskTip, ChannelUI::UIShowToast });
        // Runs on a thread of the server, not on the test's, so the script is read and changed
        // under the mutex. A cmd without a script gets a plain success with empty data, which is
        // what the reward report 60111 receives.
        server.On([this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mMutex);
            std::string cmd = req.get_param_value("cmd");
            std::string body = R"({"code":1,"msg":"","data":{}})";
            if (auto it = mAnswers.find(cmd); it != mAnswers.end() && !it->second.empty()) {
                body = it->second.front();
                // Bodies are used up in order, but the last one stays and answers all later
                // requests. With two bodies the first request gets the first, the second and third
                // both get the second.
                if (it->second.size() > 1)
                    it->second.erase(it->second.begin());
            }
            res.set_content(body, "application/json");
        });
        StartComponents();
    }
    void TearDown() override
    {
        // The advertisement test puts its own platform into the Bridge. Resetting here covers a
        // test that ended early at an ASSERT as well.
        Bridge::ResetState();
        NetTest::TearDown();
    }

    // Shows a question; answers are those already given in the scene, as when a reader resumes it.
    // One frame is run, so the panel has the question on return, but its stones are not open to
    // taps yet.
    void Show(const JConInfo& con, std::vector<Serieslist> answers = {})
    {
        auto msg = std::make_shared<MsgUIOption>(ChannelUI::UIShowAsk);
        msg->Con = con;
        msg->answerList = std::move(answers);
        sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
        RunFrames(1);
    }
    void Verdict(int answerType)
    {
        sender->SendMsg(std::static_pointer_cast<MsgBase>(MsgData<int>::Create(ChannelUI::UIShowAskResult, answerType)));
        RunFrames(1);
    }
    void Stop()
    {
        sender->SendMsg(ChannelUI::UIStopAsk);
        RunFrames(1);
    }
    // A tap on a stone, as the event system delivers it.
    void Tap(int position)
    {
        panel->Stones()[position]->Press();
        RunFrames(1);
    }
    // Replaces the whole script of one cmd, including bodies not yet used.
    void Answer(const std::string& cmd, std::vector<std::string> bodies)
    {
        std::lock_guard lock(mMutex);
        mAnswers[cmd] = std::move(bodies);
    }
    // Gives the committed option ids in order and checks the form of each message on the way: type
    // 10 with exactly one id. A message without an id fails the check and adds a 0, so front() is
    // not called on an empty list. The list grows until a test clears caught->got.
    std::vector<int> Committed() const
    {
        std::vector<int> out;
        for (auto* m : caught->All<MsgData<std::vector<int>>>(ChannelLogic::CommitOption)) {
            EXPECT_EQ(m->Type, 10);
            EXPECT_EQ(m->data.size(), 1u);
            out.push_back(m->data.empty() ? 0 : m->data.front());
        }
        return out;
    }
    // Collects all banners since the test began, as ui is not cleared between scenes. A second
    // scene therefore adds its start banner to the first one's.
    std::vector<eAskTipType> Tips() const
    {
        std::vector<eAskTipType> out;
        for (auto* m : ui->All<MsgData<eAskTipType>>(ChannelUI::UIShowAskTip))
            out.push_back(m->data);
        return out;
    }
    std::vector<MsgUIToast*> Toasts() const { return ui->All<MsgUIToast>(ChannelUI::UIShowToast); }
    // Point states, "-" not reached, ">" asked now, "+" right, "x" wrong.
    std::string Points() const
    {
        std::string out;
        for (auto* p : panel->mSlideHelper->mCurrPoint) {
            switch (p->mType) {
            case AskSelectPoint::eType::HadNotSelect: out += '-'; break;
            case AskSelectPoint::eType::Selecting: out += '>'; break;
            case AskSelectPoint::eType::Selected:
                // An answered point must show one mark and not the other; both on or both off
                // fails here, whatever string the test expects.
                EXPECT_NE(p->mRight->ActiveSelf(), p->mWrong->ActiveSelf());
                out += p->mRight->ActiveSelf() ? '+' : 'x';
                break;
            }
        }
        return out;
    }
    // What the clock shows: its digit pictures, read back from their names.
    std::string Clock() const
    {
        auto digit = [](engine::Image* image) {
            auto& sprite = image->GetSprite();
            if (!sprite || !sprite->texture)
                return std::string("?");
            // Cutting the prefix off the picture's name leaves the digit itself.
            return sprite->texture->name.substr(std::string(UIPictures::ASK_DIGIT_PREFIX).size());
        };
        std::string out = digit(panel->mIVNumOne);
        // The second picture counts only while its node is active, so nine seconds read "9" and a
        // digit left over from 10 is not picked up.
        if (panel->mIVNumTwo->GetNode()->ActiveSelf())
            out += digit(panel->mIVNumTwo);
        return out;
    }
    // Compares red, green and blue within 0.02, about five steps of 255, and leaves alpha out.
    bool Near(engine::Color a, const char* hex) const
    {
        engine::Color b = DwpoColor::GetColor(hex);
        return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
    }
    // Shows a question and waits until its stones can be picked.
    void ShowAndWait(const JConInfo& con)
    {
        Show(con);
        // The extra 0.05 s makes sure the delay is over whatever the frame step. The clock has
        // then lost its first second too, so a scene opened at 50 reads 49 after this call.
        RunFor(UIAsk::OPEN_CLICK_DELAY + 0.05);
    }

    UIAsk* panel = nullptr;
    Catcher<LogicBase>* caught = nullptr;
    Catcher<UIShowBase>* ui = nullptr;

private:
    // Guards mAnswers, which the test writes and the server's thread uses up.
    std::mutex mMutex;
    std::map<std::string, std::vector<std::string>> mAnswers;
};

// Twice fifty would need three digits, so the longer clock starts at 99: 98 after one second and
// 39 after sixty. The other case keeps 50 and never runs out.
TEST_F(UIAskTest, TheClockGivesTheTimeTheReaderAsksFor)
{
    struct Case {
        ReadingPrefs::eChoiceTime time;
        const char* afterASecond; // the clock a second after the scene opened
        const char* afterAMinute;
        bool fails; // the scene is lost when its time runs out
    };
    for (auto c : std::initializer_list<Case> {
             // Twice the fifty seconds, as much as two digits show.
             { ReadingPrefs::eChoiceTime::MORE, "98", "39", true },
             { ReadingPrefs::eChoiceTime::NONE, "50", "50", false },
         }) {
        engine::Preferences::Instance().Close();
        ReadingPrefs::SetChoiceTime(c.time);
        ShowAndWait(Question(501, 3));
        EXPECT_EQ(Clock(), c.afterASecond);
        RunFor(59.0);
        EXPECT_EQ(Clock(), c.afterAMinute);
        EXPECT_FALSE(panel->TimeUp());
        // Brings the scene to about 105 s, past the 99 s to zero and the further second after
        // which the scene is lost.
        RunFor(45.0);
        EXPECT_EQ(panel->TimeUp(), c.fails);
        // Without the stop the next case would carry on the same chapter's scene and its clock
        // instead of opening one with the new setting.
        Stop();
        RunFor(1.0);
    }
    engine::Preferences::Instance().Close();
}

} // namespace

TEST_F(UIAskTest, AQuestionShowsOneStonePerOptionAndCommitsOnePick)
{
    Show(Question(501, 3));
    ASSERT_TRUE(panel->ISDisplay());
    EXPECT_EQ(Tips(), (std::vector<eAskTipType> { eAskTipType::ASK_TIP_TYPE_START })) << "a new scene starts with its banner";
    EXPECT_EQ(Points(), ">--");
    // Goes through all stones the panel has, not just the three in use, so spare ones must be both
    // hidden and still.
    for (int i = 0; i < UIAsk::STONE_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panel->Stones()[i]->GetNode()->ActiveSelf(), i < 3);
        EXPECT_EQ(panel->IsDrifting(i), i < 3);
    }
    EXPECT_EQ(panel->Stones()[1]->GetNode()->GetComponentInChildren<engine::Label>()->Text(), "答案2");

    // A tap in the first second is one meant for the text that just ended.
    RunFor(0.5);
    Tap(1);
    EXPECT_TRUE(Committed().empty());
    // Now 1.1 s after the question came, just past the delay. The tap at 0.5 s was dropped, not
    // kept for later.
    RunFor(0.6);
    Tap(1);
    // A different stone, tapped while the first pick still waits for its verdict, must not commit
    // 5011 as well.
    Tap(0);
    EXPECT_EQ(Committed(), (std::vector<int> { 5012 })) << "one pick, committed as a questioning answer";
    // No verdict arrives at all in this time; the pick must not be sent again on its own.
    RunFor(20);
    EXPECT_EQ(Committed().size(), 1u);
}

// A verdict of 1, 0 or 2 settles the question: the point is marked, the next one is asked and the
// stones stay shut until the panel hides. A verdict of -1 settles nothing, so the point stays open
// and the same question takes another pick.
TEST_F(UIAskTest, TheVerdictMarksThePointOrLetsTheReaderPickAgain)
{
    struct Case {
        int answerType;
        const char* points;
        bool hidesAfterTwoSeconds;
        // Includes the first tap's 5011; 5012 joins it only where the stones reopened.
        std::vector<int> commitsAfterASecondTap;
    };
    for (const Case& c : std::initializer_list<Case> {
             { 1, "+>-", true, { 5011 } },
             { 0, "x>-", true, { 5011 } },
             { 2, "x>-", true, { 5011 } }, // anything but 1 is wrong
             { -1, ">--", false, { 5011, 5012 } }, // the commit failed: pick again
         }) {
        SCOPED_TRACE(c.answerType);
        // The previous case leaves its scene open or its points marked; stopping gives the next
        // one ">--" to begin with.
        Stop();
        caught->got.clear();
        ShowAndWait(Question(501, 3));
        Tap(0);
        Verdict(c.answerType);
        EXPECT_EQ(Points(), c.points);
        Tap(1);
        EXPECT_EQ(Committed(), c.commitsAfterASecondTap);
        // The hide is expected between 1.9 s and 2.4 s after the verdict, which leaves room for
        // the frames run in between.
        RunFor(1.9);
        EXPECT_TRUE(panel->ISDisplay()) << "the verdict stays a moment";
        RunFor(0.5);
        EXPECT_EQ(panel->ISDisplay(), !c.hidesAfterTwoSeconds);
    }
}

TEST_F(UIAskTest, ResumingAScenePutsTheAnswersAlreadyGivenOnThePoints)
{
    // The third of four questions, with two answers behind it: the first comes out right and the
    // second wrong, the third point is being asked and the fourth is not reached.
    Show(Question(503, 3, kChapter, 4), { { 5011, 0, 1 }, { 5021, 1, 0 } });
    EXPECT_EQ(Points(), "+x>-");
    // Four points have three gaps between them, so the bar is three times PerWidth long.
    EXPECT_EQ(panel->mSlideHelper->GetNode()->Rect().sizeDelta.x, 4 * AskSliderHelper::PerWidth - AskSliderHelper::PerWidth);
}

// The waits add up so that each reading falls shortly after a full second: about 15 s in the clock
// reads 35, at 20 s it reads 30, at 35 s 15, at 40 s 10 and at 50 s 0. Changing one wait shifts
// all the readings after it.
TEST_F(UIAskTest, TheClockRunsFiftySecondsChangesColourAndFailsTheSceneAtTheEnd)
{
    ShowAndWait(Question(501, 3));
    // Shown a second ago at 50.
    EXPECT_EQ(Clock(), "49");
    EXPECT_TRUE(Near(panel->mIVNumBack->GetColor(), UIAsk::COLOR_TIME_START));
    RunFor(14.0); // 35
    EXPECT_EQ(Clock(), "35");
    RunFor(5.05);
    EXPECT_TRUE(Near(panel->mIVNumBack->GetColor(), UIAsk::COLOR_TIME_HALF)) << "orange five seconds after 35";
    RunFor(15.0); // 15
    EXPECT_EQ(Clock(), "15");
    RunFor(5.05);
    EXPECT_TRUE(Near(panel->mIVNumBack->GetColor(), UIAsk::COLOR_TIME_END)) << "red five seconds after 15";
    EXPECT_EQ(Clock(), "10");
    RunFor(1.0);
    EXPECT_EQ(Clock(), "9") << "single digits from nine";
    RunFor(9.0);
    EXPECT_EQ(Clock(), "0");
    EXPECT_EQ(Tips().size(), 1u) << "only the start banner so far";
    // Reaching 0 does not lose the scene yet; the failure comes with the next second, about 51 s
    // after the start.
    RunFor(1.0);
    EXPECT_EQ(Tips(), (std::vector<eAskTipType> { eAskTipType::ASK_TIP_TYPE_START, eAskTipType::ASK_TIP_TYPE_FAIL }));
    EXPECT_TRUE(panel->TimeUp());
    EXPECT_FALSE(panel->CountDownRunning());

    // Lost is lost: no answer counts, not even on a question shown afterwards.
    Tap(0);
    // Same chapter, so this belongs to the lost scene and does not start a new one.
    Show(Question(502, 3));
    RunFor(2.0);
    Tap(0);
    EXPECT_TRUE(Committed().empty());
    // Longer than a whole clock, so a second failure banner would have had time to come.
    RunFor(60);
    EXPECT_EQ(Tips().size(), 2u);
}

TEST_F(UIAskTest, StoppingWhileTheClockRunsEndsTheSceneAndTheNextQuestionStartsAnew)
{
    ShowAndWait(Question(501, 3));
    Tap(0);
    Verdict(1);
    RunFor(10);
    ASSERT_EQ(Points(), "+>-");
    Stop();
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_FALSE(panel->CountDownRunning());
    // With no chapter current, the next question counts as a new scene even though it is from the
    // same chapter.
    EXPECT_EQ(panel->mCurrAskChapterID, -1);
    // About 39 s were left, so a clock still running unseen would have failed the scene by now.
    RunFor(60);
    EXPECT_EQ(Tips(), (std::vector<eAskTipType> { eAskTipType::ASK_TIP_TYPE_START })) << "a stopped clock fails nothing";

    // Asked again (a retry reads the chapter from its start): a new scene.
    Show(Question(501, 3));
    EXPECT_EQ(Tips(), (std::vector<eAskTipType> { eAskTipType::ASK_TIP_TYPE_START, eAskTipType::ASK_TIP_TYPE_START }));
    EXPECT_EQ(Points(), ">--");
    EXPECT_EQ(panel->CountDownTime(), 50);
    EXPECT_EQ(Clock(), "50");
    EXPECT_TRUE(panel->CountDownRunning());
}

// The verdict's hide is due two seconds after it, which is about 1.5 s after the second question
// appears, so the RunFor(3.0) below passes that moment. The delay for taps, however, counts from
// the second question, so the tap half a second after it is dropped.
TEST_F(UIAskTest, TheNextQuestionShownDuringTheLastVerdictStaysUp)
{
    ShowAndWait(Question(501, 3));
    Tap(2);
    Verdict(0);
    RunFor(0.5);
    // The reader read past the answer quickly: the next question comes
    // while the last verdict's hide is still pending.
    Show(Question(502, 2));
    EXPECT_EQ(Tips().size(), 1u) << "same scene, no new banner";
    EXPECT_EQ(Points(), "x>-");
    EXPECT_LT(panel->CountDownTime(), 50) << "the scene's clock runs on";
    RunFor(0.5);
    Tap(0);
    EXPECT_EQ(Committed(), (std::vector<int> { 5013 })) << "the new stones open a full second after they came";
    RunFor(3.0);
    EXPECT_TRUE(panel->ISDisplay()) << "the old verdict's hide must not take the new question away";
    // Question 502 has two options; the third stone was in use for 501 and must be put away.
    EXPECT_FALSE(panel->Stones()[2]->GetNode()->ActiveSelf());
    Tap(1);
    EXPECT_EQ(Committed(), (std::vector<int> { 5013, 5022 }));
    // The map from option id to stone position holds the new question's ids alone, none of 501's.
    EXPECT_EQ(panel->mListIDIndex, (std::map<int, int> { { 5021, 0 }, { 5022, 1 } }));
}

TEST_F(UIAskTest, AVerdictAfterTheSceneStoppedChangesNothing)
{
    for (int answerType : { 1, 0, -1 }) {
        SCOPED_TRACE(answerType);
        caught->got.clear();
        ShowAndWait(Question(501, 3));
        Tap(0);
        Stop();
        Verdict(answerType);
        EXPECT_EQ(Points(), ">--") << "no point of the stopped scene is marked";
        EXPECT_FALSE(panel->ISDisplay());
        // Matters most for -1, which reopens the stones in a running scene and must not do so in a
        // stopped one.
        EXPECT_FALSE(panel->mCanClick);
        Tap(1);
        EXPECT_EQ(Committed(), (std::vector<int> { 5011 }));
        // Nor does a second verdict for one pick.
        Show(Question(501, 3));
        RunFor(1.1);
        Tap(0);
        Verdict(1);
        // Were the repeated verdict counted, the next point would be marked too and the string
        // would begin with "++".
        Verdict(1);
        EXPECT_EQ(Points(), "+>-");
        Stop();
    }
}

// Of the two ids the server names, 5012 is the stone at position 1 and 999 belongs to no stone, so
// it must be passed over. The single request also proves that the second press was dropped.
TEST_F(UIAskTest, AHintTakesTheStonesTheServerNames)
{
    Answer("60121", { R"({"code":1,"msg":"已为你排除部分错误答案","data":{"ids":[5012,999],"payinfo":{"showshare":0,"showad":0,"isbuy":1}}})" });
    ShowAndWait(Question(501, 3));
    panel->mBtnTip->Press();
    panel->mBtnTip->Press(); // a second tap within a second asks nothing
    // The reply comes over HTTP from another thread, so the test waits for the toast instead of a
    // fixed time.
    ASSERT_TRUE(RunUntilDone([&] { return !Toasts().empty(); }));
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Param("chapterid"), std::to_string(kChapter));
    EXPECT_EQ(seen[0].Param("conid"), "501");
    EXPECT_EQ(seen[0].Param("branchid"), "7");
    EXPECT_EQ(seen[0].Param("actype"), "1");
    EXPECT_TRUE(panel->Stones()[0]->IsInteractable());
    EXPECT_FALSE(panel->Stones()[1]->IsInteractable());
    EXPECT_TRUE(panel->Stones()[2]->IsInteractable());
    EXPECT_EQ(Toasts().back()->Text, "已为你排除部分错误答案");
    EXPECT_EQ(Toasts().back()->IconType, static_cast<int>(eToastIconType::TYPE_RIGHT));
    EXPECT_EQ(Toasts().back()->ShowTime, 3);
    Tap(1);
    EXPECT_TRUE(Committed().empty()) << "a taken stone cannot be picked";
    // The tap on the taken stone did not use up the question's one pick.
    Tap(2);
    EXPECT_EQ(Committed(), (std::vector<int> { 5013 }));
}

// The first hint reply asks for an advertisement and names no ids. Only after the reward is it
// reported with 60111 and the hint asked once more; that second reply takes away 5011. In between,
// the clock must stop when the advertisement plays and go on after it, with a reward or without.
TEST_F(UIAskTest, AHintBehindAnAdvertisementHoldsTheClockAndAsksAgainAfterTheReward)
{
    auto platform = std::make_unique<AdPlatform>();
    AdPlatform* ads = platform.get();
    // The Bridge owns the platform from here on; ads only looks into it to read what was shown.
    Bridge::mBridge = std::move(platform);
    const AppSettings before = AppSettings::Current();
    AppSettings settings = before;
    settings.ads.ask = "100000002";
    settings.appKey = kAppKey;
    settings.payloadKey = kPayloadKey;
    settings.Apply();
    Answer("60121", { R"({"code":1,"msg":"观看视频后获得提示","data":{"ids":[],"payinfo":{"showshare":0,"showad":1,"isbuy":0}}})",
                        R"({"code":1,"msg":"已为你排除部分错误答案","data":{"ids":[5011],"payinfo":{"showshare":0,"showad":0,"isbuy":1}}})" });
    ShowAndWait(Question(501, 3));
    panel->mBtnTip->Press();
    ASSERT_TRUE(RunUntilDone([&] { return !ads->shown.empty(); }));
    EXPECT_EQ(ads->shown, (std::vector<std::string> { "100000002" }));
    // The flag marks the advertisement as this panel's. Statuses below with flag 2 are meant for
    // it, the one with flag 3 is not.
    EXPECT_EQ(Bridge::Flag, 2);
    EXPECT_TRUE(panel->Stones()[0]->IsInteractable()) << "nothing is taken before the reward";

    // Hands the panel's logic a status directly, as no real advertisement plays to report one.
    auto status = [&](int flag, eADStatus s) {
        PADInfo info;
        info.flag = flag;
        info.status = static_cast<int>(s);
        panel->mLogic->ShowADStatus(info);
    };
    status(2, eADStatus::STATUS_PLAY_START);
    const int held = panel->CountDownTime();
    RunFor(10);
    EXPECT_EQ(panel->CountDownTime(), held) << "the clock waits while the advertisement plays";
    // A close that belongs to someone else must not set this clock going again.
    status(3, eADStatus::STATUS_CLOSE); // another panel's advertisement
    RunFor(3);
    EXPECT_EQ(panel->CountDownTime(), held);
    status(2, eADStatus::STATUS_CLOSE);
    RunFor(0.1);
    EXPECT_EQ(panel->CountDownTime(), held - 1) << "closed without reward, it goes on with the second it waited";
    RunFor(2.0);
    EXPECT_EQ(panel->CountDownTime(), held - 3);

    status(2, eADStatus::STATUS_PLAY_START);
    status(2, eADStatus::STATUS_WARD);
    ASSERT_TRUE(RunUntilDone([&] { return !panel->Stones()[0]->IsInteractable(); }));
    EXPECT_LT(panel->CountDownTime(), held - 2) << "rewarded, it runs on";
    std::vector<std::string> cmds;
    std::string reward;
    for (auto& s : server.Requests()) {
        cmds.push_back(s.Param("cmd"));
        // The reward's data is encrypted; it is decrypted so that its fields can be searched one
        // by one, whatever their order.
        if (s.Param("cmd") == "60111")
            reward = AesEncryptUtil::Decrypt(s.Param("data")).Value();
    }
    EXPECT_EQ(cmds, (std::vector<std::string> { "60121", "60111", "60121" }));
    EXPECT_NE(reward.find("\"type\":4"), std::string::npos) << reward;
    EXPECT_NE(reward.find("\"actype\":1"), std::string::npos) << reward;
    EXPECT_NE(reward.find("\"chapterid\":40"), std::string::npos) << reward;
    EXPECT_NE(reward.find("\"branchid\":7"), std::string::npos) << reward;
    EXPECT_NE(reward.find("\"conid\":501"), std::string::npos) << reward;
    before.Apply();
    // Set after Apply, so that the tests that follow find the fixture's payload key in place.
    AesEncryptUtil::SetPayloadKey(kPayloadKey);
}

// The picks show what is remembered across the stop. 501 was wrong with 5011, so it moves on to
// 5012; the refused commit tells nothing about the answer, so 5012 is sent again. 502 was right
// with 5021 and keeps it.
TEST_F(UIAskTest, AnAutomaticReaderTriesTheNextStoneAfterAWrongAnswer)
{
    panel->mAutoAnswer = true;
    ShowAndWait(Question(501, 2));
    Verdict(0);
    ShowAndWait(Question(502, 2));
    Verdict(1);
    // The scene failed and is asked again from its start.
    Stop();
    ShowAndWait(Question(501, 2));
    Verdict(-1); // a refused commit is tried again
    RunFor(1.1);
    Verdict(1);
    ShowAndWait(Question(502, 2));
    EXPECT_EQ(Committed(), (std::vector<int> { 5011, 5021, 5012, 5012, 5021 }));
}
