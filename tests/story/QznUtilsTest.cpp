/*
 * Checks the text and time helpers around a story line: turning script markup into rich or plain
 * text, measuring it, putting in the reader's chosen names, and working out server and reading
 * times. Further tests cover the rig suffix, network logging and delayed calls. Much of this reads
 * shared state, such as preferences, StoryConfig sources and the network override, so the tests
 * put it back when done. For a node the order matters: names are replaced first, then the text to
 * show is prepared from the result.
 */
#include <gtest/gtest.h>

#include "engine/platform/Network.h"
#include "engine/platform/Preferences.h"
#include "story/Constant.h"
#include "story/GamePrefs.h"
#include "story/QznUtils.h"
#include "tests/testkit/TestApp.h"

TEST(QznUtilsTest, ConvertsMarkup)
{
    struct Case {
        const char* in;
        const char* rich;
        const char* normal;
    };
    // A tag is converted only with its closing partner after it on the same line, in either letter
    // case. A clue's number may be empty but not a letter, and tags may be nested. Whatever does
    // not fit, including {split}, stays in the text unchanged in both outputs.
    for (const auto& c : std::initializer_list<Case> {
             { "{big}a{/big} b {big}c{/big}", "<color=#FFD800><size=45>a</size></color> b <color=#FFD800><size=45>c</size></color>", "a b c" },
             { "{BIG}x{/BIG}", "<color=#FFD800><size=45>x</size></color>", "x" },
             { "{Big}x{/bIG}", "<color=#FFD800><size=45>x</size></color>", "x" },
             { "{big}a\nb{/big}", "{big}a\nb{/big}", "{big}a\nb{/big}" },
             { "{clue:12}刀{/clue}在此", "<color=#ff0000>刀</color>在此", "刀在此" },
             { "{CLUE:5}x{/CLUE}", "<color=#ff0000>x</color>", "x" },
             { "{clue:}x{/clue}", "<color=#ff0000>x</color>", "x" },
             { "{clue:1}a{/clue}{clue:2}b{/clue}", "<color=#ff0000>a</color><color=#ff0000>b</color>", "ab" },
             { "{big}{clue:3}钥匙{/clue}{/big}", "<color=#FFD800><size=45><color=#ff0000>钥匙</color></size></color>", "钥匙" },
             { "{big}unclosed", "{big}unclosed", "{big}unclosed" },
             { "{/big}x{big}", "{/big}x{big}", "{/big}x{big}" },
             { "{clue:x}a{/clue}", "{clue:x}a{/clue}", "{clue:x}a{/clue}" },
             { "a.b*c(d)[e]{2}", "a.b*c(d)[e]{2}", "a.b*c(d)[e]{2}" },
             { "第一页{split}第二页", "第一页{split}第二页", "第一页{split}第二页" },
             { "", "", "" },
         }) {
        EXPECT_EQ(QznUtils::ConverRichText(c.in), c.rich) << c.in;
        EXPECT_EQ(QznUtils::ConverNormalText(c.in), c.normal) << c.in;
    }
}

TEST(QznUtilsTest, PlainTextOfAShownLineHasNoMarkup)
{
    // What a transcript prints of a line, whether it starts from the
    // script's text or from the label's rich text made of it.
    struct Case {
        const char* in;
        const char* plain;
    };
    // Unlike the two converters, this drops rich-text tags even without a partner, as in the
    // unclosed size, and removes {split} as well. Only known tag names count, so "<colour>" and
    // loose angle brackets survive.
    for (auto [in, plain] : std::initializer_list<Case> {
             { "<color=#FFD800><size=45>钟声</size></color>响了", "钟声响了" },
             { "桌上有<color=#ff0000>一把钥匙</color>。", "桌上有一把钥匙。" },
             { "{big}{clue:3}钥匙{/clue}{/big}在此", "钥匙在此" },
             { "<COLOR=red><b>大</b></COLOR><i>小</i>", "大小" },
             { "第一页{split}第二页{SPLIT}", "第一页第二页" },
             { "1 < 2 > 0, <colour>", "1 < 2 > 0, <colour>" }, // not tags: kept
             { "<size=45>unclosed", "unclosed" },
             { "", "" },
         })
        EXPECT_EQ(QznUtils::PlainText(in), plain) << in;
    // The rich text the reading screen shows of a line comes out as its words.
    EXPECT_EQ(QznUtils::PlainText(QznUtils::ConverRichText("{big}雾{/big}港{clue:1}钟{/clue}")), "雾港钟");
}

TEST(QznUtilsTest, LengthsAndFragmentIds)
{
    struct Case {
        const char* in;
        int length;
        int debris;
    };
    // Length is counted in UTF-16 units after paired tags are removed: "knife here" gives 10. What
    // the converters leave in place still counts, so "a{split}b" is 1 + 7 + 1 = 9, and the
    // unclosed clue is 8 for its tag plus 8 for the word, 16.
    for (const auto& c : std::initializer_list<Case> {
             { "{clue:12}knife{/clue} here", 10, 12 },
             { "{big}ab{/big}", 2, 0 },
             { "线索", 2, 0 },
             { "😀a", 3, 0 }, // outside the BMP: two code units
             { "a{split}b", 9, 0 },
             { "{clue:}x{/clue}", 1, 0 },
             { "{clue:7}a{/clue}{clue:9}b{/clue}", 2, 7 },
             { "{CLUE:5}x{/CLUE}", 1, 0 },
             { "{clue:99999999999999}x{/clue}", 1, 0 },
             { "{clue:8}unclosed", 16, 8 },
             { "", 0, 0 },
         }) {
        EXPECT_EQ(QznUtils::CaculateDilogLength(c.in), c.length) << c.in;
        // The fragment id comes from the first opening tag alone, so an unclosed clue still yields
        // 8. It must be lower-case, and an empty or overflowing number gives 0.
        EXPECT_EQ(QznUtils::HasDebris(c.in), c.debris) << c.in;
    }
    EXPECT_EQ(QznUtils::FormatTextColorSize("字", "#fff", 30), "<size=30><color=#fff>字</color></size>");
}

TEST(QznUtilsTest, NodePreparationAndNames)
{
    JConInfo con;
    con.cont = "{big}林{/big}说：林来了";
    con.roledata.say.roleid = 7;
    con.roledata.say.name = "???";
    JRoleName lead { 7, "林" };

    // Only entries with the lead's id 7 matter, and the first of them wins, so 小明 is used and 第二
    // is not. Every occurrence of the old name is replaced, inside tags and out.
    QznUtils::ReplaceLeadName(con, lead, { { 3, "别人" }, { 7, "小明" }, { 7, "第二" } });
    EXPECT_EQ(con.cont, "{big}小明{/big}说：小明来了");
    // Must follow the replacement, as it works from cont. The length is that of 小明说：小明来了 without
    // its tags, 2 + 1 + 1 + 2 + 2 = 8.
    QznUtils::PrepareShowText(con);
    EXPECT_EQ(con.TextLength, 8);
    EXPECT_EQ(con.ShowText, "<color=#FFD800><size=45>小明</size></color>说：小明来了");

    JConInfo without;
    without.cont = "无名之人";
    QznUtils::ReplaceLeadName(without, lead, { { 7, "小明" } });
    EXPECT_EQ(without.cont, "无名之人");
    JConInfo noChoice;
    noChoice.cont = "林";
    // With no choice made, or one for another role only, the text keeps the original name.
    QznUtils::ReplaceLeadName(noChoice, lead, {});
    QznUtils::ReplaceLeadName(noChoice, lead, { { 8, "x" } });
    EXPECT_EQ(noChoice.cont, "林");

    // Matched by the speaker's role id, 7, wherever it stands in the list.
    QznUtils::ApplyRevealedName(con, { { 8, "乙" }, { 7, "真名" } });
    EXPECT_EQ(con.roledata.say.name, "真名");
    JConInfo aside;
    aside.roledata.say.name = "keep";
    // Role id 0 means no speaker, so even an entry with id 0 must not rename it.
    QznUtils::ApplyRevealedName(aside, { { 0, "x" } });
    EXPECT_EQ(aside.roledata.say.name, "keep");
}

// Closes the shared preferences around each test, so no stored gap or start time carries over.
// Values set with no file open can still be read back, which the tests rely on.
class QznTimeTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Preferences::Instance().Close(); }
    void TearDown() override
    {
        engine::Preferences::Instance().Close();
        StoryConfig::SetCurrentUserIdSource(nullptr);
        StoryConfig::SetElapsedFormatter(nullptr);
    }
};

TEST_F(QznTimeTest, RequestTimeUsesTheServerGap)
{
    int64_t before = QznUtils::GetCurrTimeLong();
    int64_t req = std::stoll(QznUtils::GetReqTime());
    // With no gap stored the request time is simply the current time, so it must lie between two
    // readings of the clock.
    EXPECT_GE(req, before);
    EXPECT_LE(req, QznUtils::GetCurrTimeLong());

    // Empty or non-numeric server times are ignored, leaving the stored gap at its default.
    QznUtils::SetServiceGapTime("");
    EXPECT_EQ(GamePrefs::GetConfigTime(), "0");
    QznUtils::SetServiceGapTime("not a number");
    EXPECT_EQ(GamePrefs::GetConfigTime(), "0");
    QznUtils::SetServiceGapTime(std::to_string(QznUtils::GetCurrTimeLong() - 3600000)); // server an hour behind
    int64_t gap = std::stoll(GamePrefs::GetConfigTime());
    // The gap is local time minus server time, in milliseconds. The clock is read again inside the
    // call, so it can only be an hour or slightly more; the minute allows for a slow run.
    // GetReqTime then subtracts it from the current time.
    EXPECT_GE(gap, 3600000);
    EXPECT_LT(gap, 3600000 + 60000);
    int64_t server = std::stoll(QznUtils::GetReqTime());
    EXPECT_LE(std::llabs(QznUtils::GetCurrTimeLong() - 3600000 - server), 60000);
}

TEST_F(QznTimeTest, ReadingTimeOfTheCurrentUser)
{
    StoryConfig::SetCurrentUserIdSource([] { return std::string("42"); });
    StoryConfig::SetElapsedFormatter([](long long ms) { return "elapsed:" + std::to_string(ms / 1000); });
    EXPECT_EQ(QznUtils::GetStartReadTime("42"), 0);
    // Without a start time the elapsed time is 0, not the whole time since the epoch.
    EXPECT_EQ(QznUtils::GetCurrReadTimeLong(), 0);
    // A plain "0" that bypasses the formatter, which would have given "elapsed:0".
    EXPECT_EQ(QznUtils::GetCurrReadTime(), "0");
    GamePrefs::SetStartTime("42", std::to_string(QznUtils::GetCurrTimeLong() - 5000));
    EXPECT_GE(QznUtils::GetCurrReadTimeLong(), 5000);
    // Just over 5000 ms divided by 1000 gives 5; the prefix check holds as long as the run takes
    // less than a second.
    EXPECT_TRUE(QznUtils::GetCurrReadTime().starts_with("elapsed:5")) << QznUtils::GetCurrReadTime();
    GamePrefs::SetStartTime("42", "garbage");
    EXPECT_EQ(QznUtils::GetCurrReadTime(), "0");
}

TEST(QznPlatformTest, SpineSuffixAndNetwork)
{
    StoryConfig::SetRigPackageExtension("rig");
    // The suffix is the configured extension plus "i"; the argument only decides whether a dot
    // goes in front.
    EXPECT_EQ(QznUtils::getSpineSuffix(true), ".rigi");
    EXPECT_EQ(QznUtils::getSpineSuffix(false), "rigi");
    StoryConfig::SetRigPackageExtension("");

    // Created before the first query so that its messages are captured.
    testkit::LogCapture log;
    using engine::eNetworkReachability;
    engine::Network::SetReachabilityOverride(eNetworkReachability::NotReachable);
    EXPECT_FALSE(QznUtils::HasNetwork());
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "当前没有联网"));
    engine::Network::SetReachabilityOverride(eNetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(QznUtils::HasNetwork());
    EXPECT_TRUE(log.Contains("当前使用的是移动网络"));
    engine::Network::SetReachabilityOverride(eNetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(QznUtils::HasNetwork());
    EXPECT_TRUE(log.Contains("当前使用的是：WiFi"));
    // Asked again on the same network: nothing new to log.
    EXPECT_TRUE(QznUtils::HasNetwork());
    EXPECT_TRUE(QznUtils::HasNetwork());
    // Three queries on WiFi leave one message: it is logged when the kind of network changes, not
    // on each call.
    EXPECT_EQ(log.Count("当前使用的是：WiFi"), 1);
    engine::Network::SetReachabilityOverride(std::nullopt);
}

namespace {
// An empty component that serves only as the owner of the delayed calls.
struct Holder : engine::Component { };
}

class DelayToDoTest : public testkit::EngineTest { };

TEST_F(DelayToDoTest, RunsOnceAfterTheDelayAndDiesWithTheSteps)
{
    auto* holder = Root()->AddComponent<Holder>();
    int scaled = 0, real = 0, cancelled = 0;
    QznUtils::DelayToDo(holder, 1.0, [&] { ++scaled; });
    // The last argument makes the delay run on real time, ignoring timeScale.
    QznUtils::DelayToDo(holder, 1.0, [&] { ++real; }, true);
    engine::Time::timeScale = 0.5f;
    RunFor(1.2);
    EXPECT_EQ(scaled, 0); // only 0.6 s of game time
    EXPECT_EQ(real, 1);
    RunFor(1.0);
    // By now 2.2 s have passed at half speed, which is 1.1 s of game time and just over the delay.
    EXPECT_EQ(scaled, 1);
    RunFor(3.0);
    EXPECT_EQ(scaled, 1);
    EXPECT_EQ(real, 1);

    QznUtils::DelayToDo(holder, 0.5, [&] { ++cancelled; });
    // The delay is a coroutine of its owner, so stopping the owner's coroutines drops the pending
    // call.
    holder->StopAllCoroutines();
    RunFor(1.0);
    EXPECT_EQ(cancelled, 0);
    // Without an owner nothing is started, and 0 is returned in place of a coroutine id.
    EXPECT_EQ(QznUtils::DelayToDo(nullptr, 0.1, [] { }), 0u);
}
