/*
 * Covers what follows a download: the digest check, unpacking, recording the new versions, and the
 * panel that shows the progress. The tests put archives straight into the cache folder and send
 * the done or failed message themselves, so nothing is transferred. LogicDownload, the panel and
 * the unpacking helper are the real ones, while catchers record the dialogs and the messages that
 * would start the next stage. Checking and unpacking may take several frames, so their results are
 * waited for.
 */
#include <gtest/gtest.h>

#include "net/payload/MD5Utils.h"
#include "startup/update/LogicDownload.h"
#include "startup/update/ResUnZipHelperNew.h"
#include "startup/update/UIDownload.h"
#include "tests/startup/update/UpdateFixture.h"

using engine::Node;
using testkit::Catcher;
namespace fs = std::filesystem;

namespace {

class LogicDownloadTest : public testkit::DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        logic = Node::Create("Logic")->AddComponent<LogicDownload>();
        ui = Node::Create("UIDownload")->AddComponent<UIDownload>();
        logic->mUI = ui;
        Node::Create("UnZip")->AddComponent<ResUnZipHelperNew>();
        // Unpacking progress is caught along with the dialogs, so a test can tell whether
        // unpacking has begun at all.
        dialogs = Node::Create("Dialog")->AddComponent<Catcher<UIBase>>(std::vector<uint16_t> { ChannelUI::UIShowDialogSure, ChannelUI::UIUnZipProgres });
        // A request for a new download is only recorded here and not carried out.
        res = Node::Create("Res")->AddComponent<Catcher<ResBase>>(std::vector<uint16_t> { ChannelRes::Download });
        after = Node::Create("After")->AddComponent<Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::CheckUpdate, ChannelLogic::MenuCreateShow });
        RunFrames(1);
    }
    // A package already downloaded into the cache folder.
    UpdateData Stored(const std::string& name, const std::string& bytes, int ptype, int version)
    {
        UpdateData p;
        p.resname = name;
        p.ptype = ptype;
        p.resversion = version;
        p.resShowName = ptype == 1 ? "资源包" : "数据包";
        p.savePath = GlobalPath::GetDataDirectoryFilesCachePath(false) + name;
        // The digest is taken from the bytes being stored, so the package passes the check unless
        // a test changes filehash afterwards.
        p.filehash = MD5Utils::Md5Encryp(bytes);
        testkit::WriteAll(p.savePath, bytes);
        return p;
    }
    void Done(std::vector<UpdateData> packages, std::vector<UpdateFile> files = {})
    {
        // Imitates the message that ends a successful mission. The logic reads each archive from
        // its savePath, so the files have to be stored before this is sent.
        auto done = MsgDownDone::Create(ChannelLogic::DownloadDone);
        done->DownData = std::move(packages);
        done->DatFiles = std::move(files);
        logic->SendMsg(std::static_pointer_cast<MsgBase>(done));
    }
    std::vector<MsgUIDialog*> Dialogs() { return dialogs->All<MsgUIDialog>(ChannelUI::UIShowDialogSure); }

    LogicDownload* logic = nullptr;
    UIDownload* ui = nullptr;
    Catcher<UIBase>* dialogs = nullptr;
    Catcher<ResBase>* res = nullptr;
    Catcher<LogicBase>* after = nullptr;
};

} // namespace

TEST_F(LogicDownloadTest, AWrongDigestDeletesTheMissionsFilesAndOffersToDownloadAgain)
{
    // This package matches its digest and is deleted all the same: one mismatch condemns the whole
    // mission, and both packages are asked for again.
    auto good = Stored("res_3.zip", testkit::MakeZip({ { "a.txt", "1" } }), 1, 3);
    auto bad = Stored("dat_3.zip", "not what the server announced", 2, 3);
    bad.filehash = std::string(32, '0');
    Done({ good, bad });
    ASSERT_TRUE(RunUntil([&] { return !Dialogs().empty(); }, 5));
    EXPECT_EQ(Dialogs()[0]->ShowText, "文件校验失败，是否重新下载？");
    EXPECT_FALSE(Dialogs()[0]->CanClickDismiss);
    EXPECT_FALSE(fs::exists(good.savePath));
    EXPECT_FALSE(fs::exists(bad.savePath));
    EXPECT_TRUE(log.Contains("md5校验失败："));
    Dialogs()[0]->FunSure();
    // The callback sends the request before it returns, so no frame is needed in between.
    ASSERT_EQ(res->All<MsgDownload>(ChannelRes::Download).size(), 1u);
    EXPECT_EQ(res->All<MsgDownload>(ChannelRes::Download)[0]->DownData.size(), 2u);
}

TEST_F(LogicDownloadTest, CheckedPackagesAreUnpackedAndTheirVersionsKept)
{
    // The versions differ on purpose: type 1 sets ResVersion and type 2 sets DatVersion, so 4 and
    // 5 would reveal a mix-up. They arrive as numbers and are kept as text.
    auto resPkg = Stored("res_4.zip", testkit::MakeZip({ { "pictures/bg.png", "png" } }), 1, 4);
    auto datPkg = Stored("dat_4.zip", testkit::MakeZip({ { "game.txt", "[]" } }), 2, 5);
    Done({ resPkg, datPkg }, { UpdateFile { 120, "game.txt" } });
    ASSERT_TRUE(RunUntil([&] { return !after->got.empty(); }, 10));
    // The cache path already ends in a separator, so file names are appended to it directly.
    std::string cache = GlobalPath::GetDataDirectoryFilesCachePath(false);
    EXPECT_EQ(testkit::ReadAll(cache + "pictures/bg.png"), "png");
    EXPECT_EQ(testkit::ReadAll(cache + "game.txt"), "[]");
    EXPECT_FALSE(fs::exists(resPkg.savePath)); // archives go once unpacked
    auto& local = GlobalGameConfig::Instance().mConfigData.LocalResInfo;
    EXPECT_EQ(local.ResVersion, "4");
    EXPECT_EQ(local.DatVersion, "5");
    // Success leads back to the version check, not straight to the menu.
    EXPECT_EQ(after->got[0]->MsgId, ChannelLogic::CheckUpdate);
    EXPECT_EQ(ui->ProgressText(), "资源更新完毕，正在进入...");
    EXPECT_TRUE(log.Contains("md5检查正常，开始解压更新的资源"));
    auto progress = dialogs->All<MsgLogicUnZip>(ChannelUI::UIUnZipProgres);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back()->Progress, 1.0f);
}

TEST_F(LogicDownloadTest, ADownloadFailureAsksToRetryAndAnUnpackFailureToQuit)
{
    auto fail = MsgDownDone::Create(ChannelLogic::DownloadFail);
    fail->ErrorMsg = "连接超时";
    logic->SendMsg(std::static_pointer_cast<MsgBase>(fail));
    // The failure is handled inside the send, so the dialog is there without running a frame.
    ASSERT_EQ(Dialogs().size(), 1u);
    EXPECT_EQ(Dialogs()[0]->ShowText, "下载发生错误，错误信息：连接超时。是否重试？");

    // An archive that would write outside its folder is refused.
    auto evil = Stored("res_5.zip", testkit::MakeZip({ { "../../evil.txt", "x" } }), 1, 5);
    // The digest of this archive is correct, so it gets through the check and the refusal has to
    // come from the unpacking.
    Done({ evil });
    // The first dialog is still on record, so the unpack failure is the second one.
    ASSERT_TRUE(RunUntil([&] { return Dialogs().size() == 2; }, 10));
    EXPECT_NE(Dialogs()[1]->ShowText.find("解压资源包失败，错误信息："), std::string::npos);
    EXPECT_FALSE(Dialogs()[1]->ShowFalse);
    EXPECT_FALSE(fs::exists(fs::path(data.Path()).parent_path() / "evil.txt"));
}

TEST_F(LogicDownloadTest, TheDownloadPanelShowsProgressAndOpensTheMenuWhenClosed)
{
    struct Case {
        uint16_t id;
        float progress;
        const char* showName;
        const char* text;
    };
    // The percentage is the progress times 100 with two decimals: 0.456 becomes 45.60%. The last
    // two rows send the same kind of message and differ only in progress, which shows that the
    // sentence changes somewhere between 0.25 and 0.75.
    for (auto c : std::initializer_list<Case> {
             { ChannelUI::UIDownloadProgress, 0.456f, "资源包", "正在加载资源包...45.60%" },
             { ChannelUI::UIUnZipProgres, 0.25f, "资源", "正在初始化资源25.00%" },
             { ChannelUI::UIUnZipProgres, 0.75f, "资源", "完本之后有彩蛋等待发掘噢~75.00%" },
         }) {
        std::shared_ptr<MsgBase> msg;
        if (c.id == ChannelUI::UIDownloadProgress) {
            auto p = MsgDownProgress::Create(c.id);
            p->Progress = c.progress;
            p->DownData.resShowName = c.showName;
            msg = p;
        } else {
            auto p = MsgLogicUnZip::Create(c.id);
            p->Progress = c.progress;
            p->ShowName = c.showName;
            msg = p;
        }
        // Called directly instead of through the bus, so the text can be read as soon as it
        // returns.
        ui->AnalysisMsg(*msg);
        EXPECT_EQ(ui->ProgressText(), c.text);
        EXPECT_FLOAT_EQ(ui->ProgressValue(), c.progress);
    }
    ui->SendMsg(static_cast<uint16_t>(ChannelUI::UIStartFirstResUnZip));
    EXPECT_TRUE(ui->IsShown());
    EXPECT_EQ(ui->ProgressText(), "正在准备初始化资源...");
    EXPECT_EQ(ui->TipText(), "资源文件初始化中，请保持游戏处于打开状态，该过程不消耗流量");

    // The false argument closes the panel. The menu message goes out during the send, while the
    // panel's node is only looked for after another frame.
    ui->SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<MsgBaseUI>(ChannelUI::UIShowDownload, false)));
    ASSERT_EQ(after->got.size(), 1u);
    EXPECT_EQ(after->got[0]->MsgId, ChannelLogic::MenuCreateShow);
    RunFrames(1);
    EXPECT_EQ(Root()->Find("UIDownload"), nullptr);
}

TEST_F(LogicDownloadTest, AMissingFileWithAnEmptyDigestFailsTheCheck)
{
    // Nothing is written at savePath, so there are no bytes to take a digest from. The check has
    // to fail because the file is missing, not rely on comparing two digests.
    UpdateData missing;
    missing.resname = "dat_9.zip";
    missing.ptype = 2;
    missing.savePath = GlobalPath::GetDataDirectoryFilesCachePath(false) + "dat_9.zip";
    missing.filehash = "";
    Done({ missing });
    ASSERT_TRUE(RunUntil([&] { return !Dialogs().empty(); }, 5));
    EXPECT_EQ(Dialogs()[0]->ShowText, "文件校验失败，是否重新下载？");
    EXPECT_TRUE(dialogs->All<MsgLogicUnZip>(ChannelUI::UIUnZipProgres).empty()) << "nothing is unpacked";
}
