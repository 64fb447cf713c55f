// The share panel and the desktop's share, on a headless bus.
#include "platform/share/UIShare.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/media/Texture.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "framework/LogicBridgeBase.h"
#include "framework/Prefabs.h"
#include "framework/ResMsgRecords.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "startup/GlobalPath.h"
#include "tests/startup/update/UpdateFixture.h"

namespace fs = std::filesystem;

namespace {

class RecordingPlatform : public BridgePC {
public:
    std::vector<std::string> shares;
    void share(const std::string& json) override { shares.push_back(json); }
};

// Answers picture loads with a small texture, or with nothing.
class Loader : public ResBase {
public:
    bool answer = true;
    int loads = 0;
    void Start() override
    {
        MsgIds = { ChannelRes::GetSingleFiles };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        auto& load = msg.As<MsgResSingleFileInfo>();
        ++loads;
        if (!answer) {
            load.SingleResCallBack({});
            return;
        }
        auto texture = engine::Texture::Create(8, 8);
        load.SingleResCallBack({ load.ReqInfo.first, ResObject(texture) });
    }
};

struct ShareListener : LogicBridgeBase {
    int shares = 0;
    void ShareSuc(const PShareInfo& info) override { shares += info.flag == eBridgeFlag::FLAG_SHARE_DLC_UNLOCK; }
};

class UIShareTest : public testkit::DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        Bridge::ResetState();
        UIShare::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate(UIShare::PREFAB, nullptr)->GetComponent<UIShare>();
        loader = engine::Node::Create("Loader")->AddComponent<Loader>();
        toasts = engine::Node::Create("Toasts")->AddComponent<testkit::Catcher<UIBase>>(
            std::vector<uint16_t> { ChannelUI::UIShowToast, ChannelUI::UIShowDialogSure });
    }
    void Platform()
    {
        auto p = std::make_unique<RecordingPlatform>();
        platform = p.get();
        Bridge::mBridge = std::move(p);
        engine::Node::Create("Bridge")->AddComponent<BridgeDwpo>();
        RunFrames(2);
    }
    void TearDown() override
    {
        Bridge::ResetState();
        DataFolderTest::TearDown();
    }
    void Open(const std::string& img, int type = 1)
    {
        MsgShare msg;
        msg.ShowText = "分享解锁";
        msg.ShareInfo.type = type;
        msg.ShareInfo.title = "雾港钟声 · 番外";
        msg.ShareInfo.intro = "守钟人的那一夜";
        msg.ShareInfo.img = img;
        msg.ShareInfo.url = "https://example.invalid/fog";
        loader->SendMsg(msg);
        RunFrames(1);
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : toasts->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    UIShare* panel = nullptr;
    Loader* loader = nullptr;
    RecordingPlatform* platform = nullptr;
    testkit::Catcher<UIBase>* toasts = nullptr;
};

TEST_F(UIShareTest, PicturesStayInTheDataFilesCache)
{
    const std::string root = GlobalPath::GetDataDirectoryFilesCachePath(false);
    EXPECT_EQ(UIShare::PicturePath("share/side.png"), (fs::path(root) / "share/side.png").lexically_normal().string());
    for (const char* bad : { "../side.png", "share/../../side.png", "/etc/passwd", "share\\\\side.png", "" })
        EXPECT_EQ(UIShare::PicturePath(bad), "") << bad;
}

TEST_F(UIShareTest, APackagedPictureIsWrittenOnceThenSharedFromTheDataFolder)
{
    Platform();
    Open("share/side.png");
    panel->StartShare(eSharePlat::QQ);
    RunFrames(1);
    ASSERT_EQ(platform->shares.size(), 1u);
    auto shared = engine::json::Parse<ShareInfoQzn>(platform->shares[0]);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->plat, 1);
    EXPECT_EQ(shared->type, 1);
    EXPECT_EQ(shared->title, "雾港钟声 · 番外");
    EXPECT_EQ(shared->desc, "守钟人的那一夜");
    EXPECT_EQ(shared->url, UIShare::PicturePath("share/side.png"));
    EXPECT_TRUE(fs::is_regular_file(shared->url));
    EXPECT_FALSE(fs::exists(shared->url + ".part")) << "written beside and renamed";
    EXPECT_EQ(Bridge::Flag, eBridgeFlag::FLAG_SHARE_DLC_UNLOCK);

    panel->StartShare(eSharePlat::Weibo);
    RunFrames(1);
    EXPECT_EQ(loader->loads, 1) << "the second share takes the written file";
    EXPECT_EQ(platform->shares.size(), 2u);
}

TEST_F(UIShareTest, WebPicturesAndMissingPicturesAreRefused)
{
    Platform();
    Open("https://example.invalid/side.png");
    panel->StartShare(eSharePlat::QQ);
    Open("share/none.png");
    loader->answer = false;
    panel->StartShare(eSharePlat::QQ);
    Open("../outside.png");
    panel->StartShare(eSharePlat::QQ);
    RunFrames(1);
    EXPECT_EQ(Toasts(), (std::vector<std::string> { "暂不支持网络图片", "获取分享图片失败", "获取分享图片失败" }));
    EXPECT_TRUE(platform->shares.empty());
    EXPECT_EQ(loader->loads, 1) << "a path leaving the folder is never loaded";
}

TEST_F(UIShareTest, EachButtonHasItsOwnTwoSecondGuard)
{
    Platform();
    Open("share/side.png");
    panel->mBtnQQ->onClick.Invoke();
    panel->mBtnQQ->onClick.Invoke();
    panel->mBtnWechat->onClick.Invoke();
    RunFrames(1);
    EXPECT_EQ(platform->shares.size(), 2u);
}

TEST_F(UIShareTest, TheDesktopReportsAShareOnlyAfterTheReaderConfirms)
{
    Bridge::mBridge = std::make_unique<BridgePC>();
    engine::Node::Create("Bridge")->AddComponent<BridgeDwpo>();
    auto* listener = engine::Node::Create("Listener")->AddComponent<ShareListener>();
    RunFrames(2);
    Open("share/side.png");
    panel->StartShare(eSharePlat::Wechat);
    RunFrames(1);
    auto clip = engine::EventSystem::Instance().TextInputHost().GetClipboardText();
    EXPECT_NE(clip.find("雾港钟声 · 番外"), std::string::npos);
    EXPECT_NE(clip.find(UIShare::PicturePath("share/side.png")), std::string::npos);
    auto dialogs = toasts->All<MsgUIDialog>(ChannelUI::UIShowDialogSure);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0]->ShowText.find("分享完成后点击确定"), std::string::npos);
    RunFor(5);
    EXPECT_EQ(listener->shares, 0) << "nothing is reported before the confirmation";
    dialogs[0]->FunSure();
    RunFrames(1);
    EXPECT_EQ(listener->shares, 1);
}

} // namespace
