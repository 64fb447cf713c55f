/*
 * Checks the shared Bridge layer: native calls come in by name with a text argument, are parsed
 * and passed to the registered listeners, while static operations go out to the platform behind
 * Bridge::mBridge. The main fixture puts a counting desktop platform there and a Recorder on the
 * listening side, so both directions can be compared with plain strings and counters. ShowAD and
 * Share leave state behind that later result calls depend on, so they must come first. The iOS and
 * Android tests at the end need no fixture.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/platform/Shell.h"
#include "framework/LogicBridgeBase.h"
#include "platform/Bridge.h"
#include "platform/BridgeAndroid.h"
#include "platform/BridgeIOS.h"
#include "platform/BridgePC.h"
#include "tests/testkit/BusWatcher.h"

using engine::eLogLevel;
using engine::Node;

namespace {

class TestBridge : public Bridge {
public:
    // Gives the login results a type of their own, which the first test finds in the recorded text
    // as 104.
    int GetLoginType() override { return static_cast<int>(eLoginType::TYPE_HOBEV); }
};

// A platform that counts what it was asked.
class FakePlatform : public BridgePC {
public:
    // The counters tell a cached answer from a fresh one, which the returned value alone can't
    // show.
    int notchAsks = 0, channelAsks = 0;
    bool notch = true;
    std::string channel;
    bool hasNotch() override
    {
        ++notchAsks;
        return notch;
    }
    std::string getSubChannel() override
    {
        ++channelAsks;
        return channel;
    }
};

// Flattens each callback into one short string, so that order, content and number of notifications
// are compared in one go.
struct Recorder : LogicBridgeBase {
    std::vector<std::string> heard;
    void LoginSuc(const PUserInfo& info) override { heard.push_back("login:" + info.uid + ":" + std::to_string(info.type)); }
    void ShareSuc(const PShareInfo& info) override { heard.push_back("share:" + std::to_string(info.flag)); }
    void ShowADStatus(const PADInfo& info) override
    {
        heard.push_back("ad:" + std::to_string(info.status) + ":" + info.sceneType + ":" + std::to_string(info.flag));
    }
};

class BridgeTest : public testkit::BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        Bridge::ResetState();
        auto platform = std::make_unique<FakePlatform>();
        fake = platform.get();
        Bridge::mBridge = std::move(platform);
        bridge = Node::Create("Bridge")->AddComponent<TestBridge>();
        // Adding the component is enough to be heard: the tests register nothing by hand, except
        // the one that wants a second registration.
        recorder = Node::Create("Listener")->AddComponent<Recorder>();
        RunFrames(1);
    }
    void TearDown() override
    {
        BusTest::TearDown();
        Bridge::ResetState();
    }
    FakePlatform* fake = nullptr;
    TestBridge* bridge = nullptr;
    Recorder* recorder = nullptr;
};

} // namespace

TEST_F(BridgeTest, LoginResultNeedsAUidAndCarriesTheLoginType)
{
    // An empty uid and text that isn't JSON are both dropped before any listener is told.
    bridge->OnNativeCall("loginSuc", R"({"uid":"","token":"t"})");
    bridge->OnNativeCall("loginSuc", "not json");
    EXPECT_TRUE(recorder->heard.empty());
    // The type 1 in the JSON does not get through; listeners see 104, from
    // TestBridge::GetLoginType.
    bridge->OnNativeCall("loginSuc", R"({"uid":"42","token":"secret-token","type":1})");
    EXPECT_EQ(recorder->heard, std::vector<std::string>({ "login:42:104" }));
    EXPECT_TRUE(log.Contains(eLogLevel::Info, "回调的登录成功了"));
    // The success is logged, but the token must stay out of the log at every level.
    EXPECT_FALSE(log.Contains("secret-token"));
}

TEST_F(BridgeTest, AShareEarnsOnlyAfterThreeSeconds)
{
    struct Case {
        double after;
        bool earns;
    };
    // The limit is exclusive: exactly 3.0 seconds earns nothing, 3.1 does.
    for (auto c : std::initializer_list<Case> { { 3.0, false }, { 3.1, true } }) {
        recorder->heard.clear();
        Bridge::Share("{}", eBridgeFlag::FLAG_SHARE_RELIVE);
        // Moves the clock by hand between Share, which starts the measured time, and the result,
        // so no real waiting is needed.
        engine::Time::realtimeSinceStartup += c.after;
        bridge->OnNativeCall("shareSuc", "{}");
        EXPECT_EQ(recorder->heard.size(), c.earns ? 1u : 0u) << c.after;
    }
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "分享成功了，但是算失败，时间不够"));
}

TEST_F(BridgeTest, AdvertisementStatusTakesTheStartedFlagAndPlacement)
{
    bridge->OnNativeCall("showADStatus", R"({"status":4})"); // nothing started yet
    EXPECT_TRUE(recorder->heard.empty());
    Bridge::ShowAD("placement-7", eBridgeFlag::FLAG_AD_RELIVE);
    // The sceneType and flag sent by the native side are overridden by those given to ShowAD,
    // hence "ad:4:placement-7:1" and not "other" or 9.
    bridge->OnNativeCall("showADStatus", R"({"status":4,"sceneType":"other","flag":9})");
    EXPECT_EQ(recorder->heard, std::vector<std::string>({ "ad:4:placement-7:1" }));
    // Broken JSON is logged as an error and goes no further, so the count of notifications stays
    // at 1.
    bridge->OnNativeCall("showADStatus", "{broken");
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "广告状态解析失败："));
    EXPECT_EQ(recorder->heard.size(), 1u);

    // The same status through the resource message 9012.
    PADInfo info;
    // Only the status is set; flag and placement are filled in from the started advertisement here
    // as well.
    info.status = 3;
    bridge->SendMsg(std::static_pointer_cast<MsgBase>(MsgData<PADInfo>::Create(ChannelRes::ShowAdStatus, info)));
    EXPECT_EQ(recorder->heard.back(), "ad:3:placement-7:1");
}

TEST_F(BridgeTest, NotchAndSubChannelAreCachedOnceKnown)
{
    EXPECT_TRUE(Bridge::HasNotch());
    // The platform now answers differently, yet the first answer stands and the platform has been
    // asked only once.
    fake->notch = false;
    EXPECT_TRUE(Bridge::HasNotch());
    EXPECT_EQ(fake->notchAsks, 1);

    Bridge::GetSubChannel();
    Bridge::GetSubChannel();
    EXPECT_EQ(fake->channelAsks, 2); // asks again while the answer is empty
    // The third question gets a non-empty answer, which is kept, so the fourth call doesn't reach
    // the platform and the count stops at 3.
    fake->channel = "steam";
    Bridge::GetSubChannel();
    Bridge::GetSubChannel();
    EXPECT_EQ(fake->channelAsks, 3);

    // A native report replaces the cached value, whatever its letter case. Text that is neither
    // true nor false leaves the value as it was and logs an error.
    bridge->OnNativeCall("hasNotch", "FALSE");
    EXPECT_FALSE(Bridge::HasNotch());
    bridge->OnNativeCall("hasNotch", "maybe");
    EXPECT_FALSE(Bridge::HasNotch());
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "hasNotch"));
}

TEST_F(BridgeTest, ListenersRegisteredTwiceHearTwiceAndDestroyedOnesNoMore)
{
    // The recorder is already listening since SetUp, so this is its second registration, and one
    // login is then heard twice.
    bridge->SendMsg(std::static_pointer_cast<MsgBase>(MsgData<IBridgeListener*>::Create(ChannelRes::AddBridgeListener, recorder)));
    bridge->OnNativeCall("loginSuc", R"({"uid":"1"})");
    EXPECT_EQ(recorder->heard.size(), 2u);
    // Destroying the node must remove both registrations, or the next native call would go through
    // a dangling pointer. The frame lets the destruction take effect.
    Node::Destroy(recorder->GetNode());
    RunFrames(1);
    EXPECT_TRUE(bridge->mBridgeListener.empty());
    bridge->OnNativeCall("loginSuc", R"({"uid":"1"})"); // must not reach the freed listener
}

TEST_F(BridgeTest, DesktopLoginOpensTheAccountPanelOrAsksForSteam)
{
    testkit::BusWatcher watcher;
    BridgePC pc;
    // The channel picks the way to log in: "local" opens the account panel, "steam" shows a
    // confirmation dialog instead.
    BridgePC::Channel = "local";
    pc.login();
    EXPECT_EQ(watcher.Count(ChannelUI::UIShowLogin), 1);
    BridgePC::Channel = "steam";
    pc.login();
    EXPECT_EQ(watcher.Count(ChannelUI::UIShowDialogSure), 1);
    // Channel is static and would otherwise carry over into later tests.
    BridgePC::Channel.clear();
    EXPECT_EQ(pc.getFreeSpace(), -1);
    EXPECT_EQ(pc.getVersionCode(), "9");
}

TEST_F(BridgeTest, OnTheDesktopAQQButtonShowsOnlyWithItsPage)
{
    struct Case {
        std::string group, chat;
        bool canGroup, canChat;
    };
    // One page is set at a time, to prove that neither button depends on the other's page.
    for (const auto& c : std::vector<Case> {
             { "", "", false, false },
             { "https://qq.example/wpa/qunwpa", "", true, false },
             { "", "https://qq.example/msgrd", false, true },
         }) {
        BridgePC::QQGroupPage = c.group;
        BridgePC::QQChatPage = c.chat;
        EXPECT_EQ(Bridge::CanOpenQQGroup(), c.canGroup) << c.group;
        EXPECT_EQ(Bridge::CanOpenQQ(), c.canChat) << c.chat;
    }
    BridgePC::QQGroupPage.clear();
    BridgePC::QQChatPage.clear();
}

TEST_F(BridgeTest, QQPagesOpenInTheBrowserWithEscapedValues)
{
    std::vector<std::string> opened;
    // Stands in for the browser. It captures a local by reference, so it has to be removed before
    // the test returns.
    engine::Shell::UrlOpener = [&](const std::string& url) { opened.push_back(url); };
    BridgePC::QQGroupPage = "https://qq.example/wpa/qunwpa";
    BridgePC::QQChatPage = "https://qq.example/msgrd";
    // The space and the ampersand must arrive as %20 and %26; a raw ampersand would end idkey and
    // begin another parameter.
    std::string key = "a b&c";
    EXPECT_TRUE(Bridge::OpenQQGroup(&key, nullptr));
    Bridge::OpenQQ("123");
    EXPECT_EQ(opened, std::vector<std::string>({ "https://qq.example/wpa/qunwpa?idkey=a%20b%26c",
                          "https://qq.example/msgrd?v=3&site=qq&menu=yes&uin=123" }));
    EXPECT_TRUE(log.Contains(eLogLevel::Info, "打开OpenQQGroup：a b&c "));
    // OpenURL refuses a file address and reports that with false.
    EXPECT_FALSE(engine::Shell::OpenURL("file:///etc/passwd"));
    engine::Shell::UrlOpener = nullptr;
    BridgePC::QQGroupPage.clear();
    BridgePC::QQChatPage.clear();
}

TEST(BridgeIOSTest, NotchByModel)
{
    struct Case {
        const char* model;
        bool notch;
    };
    // The first number alone doesn't decide: iPhone10,3 and iPhone10,6 have a notch but iPhone10,4
    // has none. A model without the comma part, an iPad and an empty string all give false.
    for (auto c : std::initializer_list<Case> { { "iPhone10,3", true }, { "iPhone10,4", false }, { "iPhone12,8", false },
             { "iPhone11,2", true }, { "iPhone10,6", true }, { "iPhoneX", false }, { "iPad8,1", false }, { "", false } })
        EXPECT_EQ(BridgeIOS::ModelHasNotch(c.model), c.notch) << c.model;
}

TEST(BridgeAndroidTest, OperationsCallTheNativeMethodsByName)
{
    // Records each call as name/argument count and answers with a type that fits the method,
    // because the caller expects a number, a flag or text.
    struct Native : AndroidNativeObject {
        std::vector<std::string> calls;
        NativeValue Call(const std::string& method, const std::vector<NativeValue>& args) override
        {
            calls.push_back(method + "/" + std::to_string(args.size()));
            if (method == "a_getVersionCode")
                return int32_t { 17 };
            if (method == "a_getFreeSpace")
                return int64_t { 1 } << 40;
            // The answer above, 1 shifted left by 40, doesn't fit in 32 bits, so a narrowing on
            // the way to getFreeSpace would show up.
            if (method == "a_hasNotch")
                return true;
            return std::string("x");
        }
    };
    auto native = std::make_shared<Native>();
    std::string asked;
    // Must be set before BridgeAndroid is constructed: the class name is checked right after
    // construction, before any operation is called.
    BridgeAndroid::FindNative = [&](const std::string& cls) {
        asked = cls;
        return native;
    };
    BridgeAndroid android;
    EXPECT_EQ(asked, "com.tesra9.dravlink.AndroidBridge");
    EXPECT_EQ(android.getVersionCode(), "17");
    EXPECT_EQ(android.getFreeSpace(), int64_t { 1 } << 40);
    EXPECT_TRUE(android.hasNotch());
    android.joinQQGroup("k", "u");
    android.exit(true);
    android.setSqliteMode(3); // no native call
    EXPECT_EQ(android.extMethod(1, "{}"), "x");
    EXPECT_EQ(native->calls, std::vector<std::string>({ "a_getVersionCode/0", "a_getFreeSpace/0", "a_hasNotch/0",
                                 "a_joinQQGroup/2", "a_exit/1", "a_extMethod/2" }));
    // The lambda refers to locals of this test, so it may not outlive it.
    BridgeAndroid::FindNative = nullptr;
}
