/*
 * Drives BridgeDwpo from both sides: tests call it directly or feed it named native calls, then
 * check what reaches the platform and what the player is told. The fixture installs a recording
 * platform as Bridge::mBridge and a toast listener on the message bus. The bridge state and the
 * stored user are global, so both are reset before and after each test.
 */
#include <gtest/gtest.h>

#include "framework/UIBase.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "startup/GlobalGameConfig.h"
#include "tests/testkit/BusWatcher.h"

using engine::Node;

namespace {

class RecordingPlatform : public BridgePC {
public:
    std::vector<std::string> ext;
    int logouts = 0;
    std::string extMethod(int32_t type, const std::string& para) override
    {
        ext.push_back(std::to_string(type) + ":" + para);
        return {};
    }
    void logout() override { ++logouts; }
};

struct ToastCatcher : UIBase {
    std::vector<std::string> texts;
    void Start() override
    {
        MsgIds = { ChannelUI::UIShowToast };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override { texts.push_back(msg.As<MsgUIToast>().Text); }
};

class BridgeDwpoTest : public testkit::BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        Bridge::ResetState();
        GlobalGameConfig::Instance().Reset();
        auto p = std::make_unique<RecordingPlatform>();
        // The raw pointer has to be taken before the move empties p; Bridge::mBridge owns the
        // object from then on.
        platform = p.get();
        Bridge::mBridge = std::move(p);
        bridge = Node::Create("Bridge")->AddComponent<BridgeDwpo>();
        toasts = Node::Create("Toast")->AddComponent<ToastCatcher>();
        // Gives ToastCatcher::Start a frame to register, since a toast sent earlier would not be
        // recorded.
        RunFrames(1);
    }
    void TearDown() override
    {
        BusTest::TearDown();
        Bridge::ResetState();
        GlobalGameConfig::Instance().Reset();
    }
    void LogIn(int uid, const std::string& nickname)
    {
        JUserInfo user;
        user.uid = uid;
        user.nickname = nickname;
        user.token = "t";
        GlobalGameConfig::Instance().mConfigData.UserInfo = user;
    }
    RecordingPlatform* platform = nullptr;
    BridgeDwpo* bridge = nullptr;
    ToastCatcher* toasts = nullptr;
};

} // namespace

TEST_F(BridgeDwpoTest, RoleInfoCarriesTheStoredUser)
{
    BridgeDwpo::UploadRoleInfo();
    LogIn(42, "侦探");
    BridgeDwpo::UploadRoleInfo();
    ASSERT_EQ(platform->ext.size(), 2u);
    // The leading "1:" is the type passed to extMethod. Without a user, roleId is empty and
    // roleName is the bare prefix; uid 42 turns them into "42" and "qzn侦探".
    EXPECT_EQ(platform->ext[0], R"(1:{"serverId":"qzn","serverName":"qzn","roleId":"","roleName":"qzn","roleLevel":1,"balance":"1","type":0,"ext":""})");
    EXPECT_EQ(platform->ext[1], R"(1:{"serverId":"qzn","serverName":"qzn","roleId":"42","roleName":"qzn侦探","roleLevel":1,"balance":"1","type":0,"ext":""})");
}

TEST_F(BridgeDwpoTest, AccountDeletionLogsOutOrToastsTheReason)
{
    LogIn(7, "x");
    // A non-empty text is the reason for a refusal: it is shown to the player and the login stays.
    bridge->OnNativeCall("showDelAccount", "账号正在审核");
    EXPECT_EQ(toasts->texts, std::vector<std::string>({ "账号正在审核" }));
    EXPECT_TRUE(GlobalGameConfig::Instance().IsLogin());

    // An empty text means the deletion went through, so the user is cleared and the platform is
    // told to log out once.
    bridge->OnNativeCall("showDelAccount", "");
    EXPECT_FALSE(GlobalGameConfig::Instance().IsLogin());
    EXPECT_EQ(platform->logouts, 1);

    // The step before cleared the user, so a new login is needed for the next IsLogin check to
    // prove anything.
    LogIn(7, "x");
    testkit::BusWatcher watcher;
    bridge->OnNativeCall("deleteAccountSuc", "");
    EXPECT_FALSE(GlobalGameConfig::Instance().IsLogin());
    EXPECT_EQ(watcher.Count(ChannelLogic::MenuShow), 1);
}

TEST_F(BridgeDwpoTest, AFailedAdvertisementIsToasted)
{
    Bridge::ShowAD("p", eBridgeFlag::FLAG_AD_RELIVE);
    bridge->OnNativeCall("showADStatus", R"({"status":2,"code":-7})");
    // Status 4 adds no toast; the single one expected comes from status 2, with its code -7 placed
    // straight after the text.
    bridge->OnNativeCall("showADStatus", R"({"status":4})");
    EXPECT_EQ(toasts->texts, std::vector<std::string>({ "广告播放失败-7,请重试" }));
}
