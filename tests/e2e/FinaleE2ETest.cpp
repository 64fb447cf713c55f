// The last pages against the real storyserver: the side story opened by a
// share only once the reader confirms it, the settings from each of the three
// places, deleting the account (and a deletion the server refuses), and the
// credits of the sample story leading into the bonus chapter.
#include "tests/e2e/StoryE2EFixture.h"

#include "engine/media/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "frontend/menu/UIMainTopMenu.h"
#include "frontend/setting/UIMaker.h"
#include "frontend/setting/UISetting.h"
#include "frontend/setting/UISystemM.h"
#include "platform/BridgePC.h"
#include "platform/share/UIShare.h"
#include "reading/TypewriterText.h"
#include "reading/UIReadTopMenu.h"
#include "server/Database.h"

using namespace storye2e;

namespace {

// A null button counts as not shown, and so does one whose parent is hidden, because the whole
// hierarchy is asked.
bool Shown(engine::Button* b) { return b && b->GetNode()->ActiveInHierarchy(); }

// Adds the share, settings, system menu and credits screens to the story fixture, with helpers
// that look through the recorded messages and the server's database.
class FinaleE2ETest : public StoryE2ETest {
protected:
    void TearDown() override
    {
        // The search path is static and would otherwise carry over into the next test.
        BridgePC::ToolSearchPath.clear();
        StoryE2ETest::TearDown();
    }

    void OpenFinale()
    {
        // No helper program of this machine (clipboard, file manager) runs in a test.
        BridgePC::ToolSearchPath = work.File("no-tools");
        // The folder is created and left empty, so a search for a program in it finds none.
        std::filesystem::create_directories(BridgePC::ToolSearchPath);
        ASSERT_NO_FATAL_FAILURE(Open("finale.story"));
        // Comes after Open, since `config` is dereferenced here and must exist by then.
        GlobalGameConfig::Instance().mConfigData.config->dlcid = 2;
        // The share picture among the packaged files, and the sample story's credits.
        std::filesystem::create_directories(filesCache + "share");
        ASSERT_TRUE(engine::Texture::Create(64, 48, engine::Color { 0.3f, 0.5f, 0.7f, 1 })->SavePNG(filesCache + "share/side.png"));
        // Without overwrite_existing, copy_file would throw if a credits file were already there.
        std::filesystem::copy_file(std::string(SAMPLE_STORY) + "/../credits.txt", filesCache + "credits.txt",
            std::filesystem::copy_options::overwrite_existing);

        UIShare::RegisterDefaultPrefab();
        UISetting::RegisterDefaultPrefab();
        UISystemM::RegisterDefaultPrefab();
        UIMaker::RegisterDefaultPrefab();
        share = Prefabs::Instantiate(UIShare::PREFAB, Root())->GetComponent<UIShare>();
        setting = Prefabs::Instantiate(UISetting::PREFAB, Root())->GetComponent<UISetting>();
        system = Prefabs::Instantiate(UISystemM::PREFAB, Root())->GetComponent<UISystemM>();
        maker = Prefabs::Instantiate(UIMaker::PREFAB, Root())->GetComponent<UIMaker>();
        // Lets the new screens run for two frames before a test uses them.
        RunFrames(2);
    }

    // The last dialog whose text holds `text`, or none.
    MsgUIDialog* Dialog(const std::string& text) const
    {
        // The record also keeps dialogs that were already answered, so a match does not prove that
        // the dialog is still open. Searching from the back gives the latest one.
        auto dialogs = screens->All<MsgUIDialog>(ChannelUI::UIShowDialogSure);
        for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
            if ((*it)->Show && (*it)->ShowText.find(text) != std::string::npos)
                return *it;
        return nullptr;
    }
    // Counts every such dialog shown since recording began. Tests compare with 1 and then 2 to
    // tell a repeated question from the first.
    size_t Dialogs(const std::string& text) const
    {
        size_t n = 0;
        for (auto* d : screens->All<MsgUIDialog>(ChannelUI::UIShowDialogSure))
            n += d->Show && d->ShowText.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : screens->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    // Needs the whole text to be equal, unlike Dialog, which accepts a part of it.
    bool Toasted(const std::string& text) const
    {
        auto all = Toasts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Looks into the server's own database file, so a test sees what was really stored and not
    // what the client believes. Gives -1 if the file cannot be opened, which keeps that apart from
    // a true 0.
    int64_t Rows(const char* table, int uid) const
    {
        auto db = server::Database::Open(server.DatabasePath());
        if (!db)
            return -1;
        auto c = db.Value()->Connect();
        // A table name cannot be bound as a parameter, so it is joined into the text; the callers
        // pass literals. The uid is bound.
        auto q = c.Prepare(std::string("SELECT COUNT(*) FROM ") + table + " WHERE uid = ?");
        q.Bind(1, int64_t(uid));
        // COUNT(*) gives a row even when nothing matches, so an account without rows comes back as
        // 0.
        return q.Step() ? q.Int(0) : -1;
    }
    void OpenSettingsFromMenu()
    {
        menu->mUI->mBtnSetting->onClick.Invoke();
        RunFrames(1);
        ASSERT_TRUE(setting->ISDisplay());
        ASSERT_EQ(setting->mIntoType, UISetting::INTO_MENU);
    }
    // The two questions of the delete button, each answered yes.
    void ConfirmDeletionTwice()
    {
        // The second question is due 0.3 s after the first yes: it must be absent at 0.2 s and
        // present at 0.4 s. Dialog searches the whole record, so this works once per test.
        setting->mBtnDelete->onClick.Invoke();
        RunFrames(1);
        auto* first = Dialog("当前为第1次确认");
        ASSERT_NE(first, nullptr);
        first->FunSure();
        RunFor(0.2);
        ASSERT_EQ(Dialog("当前为第2次确认"), nullptr) << "the second question comes 0.3 s later";
        RunFor(0.2);
        auto* second = Dialog("当前为第2次确认");
        ASSERT_NE(second, nullptr);
        second->FunSure();
    }

    // These four are null until OpenFinale has run, which is why each test begins with it.
    UIShare* share = nullptr;
    UISetting* setting = nullptr;
    UISystemM* system = nullptr;
    UIMaker* maker = nullptr;
};

// Shares twice from the same panel. The first share is confirmed at once and must change nothing;
// the second is confirmed after 5 s, brings the success toast, and leads back to the side story's
// own question.
TEST_F(FinaleE2ETest, TheSideStoryOpensOnlyAfterTheReaderConfirmsTheShare)
{
    ASSERT_NO_FATAL_FAILURE(OpenFinale());
    auto* topMenu = menu->mUI->mTopMenu;
    ASSERT_NE(topMenu, nullptr);
    topMenu->OnDlcClick();
    RunFrames(1);
    ASSERT_NE(Dialog("番外剧情《守钟人的夜》"), nullptr);
    Dialog("番外剧情《守钟人的夜》")->FunSure();
    ASSERT_TRUE(Until([&] { return share->ISDisplay(); })) << "the locked side story asks for a share";
    EXPECT_EQ(share->mTVShowText->Text(), "番外剧情《守钟人的夜》\n首次阅读需要分享解锁噢~");
    EXPECT_EQ(ShownCount(), 0u);

    // A confirmation within 3 s of the share earns nothing.
    share->mBtnQQ->onClick.Invoke();
    // The question stays in the record after its answer, so the waits use its count: 1 for this
    // share, 2 for the next.
    ASSERT_TRUE(Until([&] { return Dialogs("分享完成后点击确定") == 1; }));
    Dialog("分享完成后点击确定")->FunSure();
    // Waits past the 3 s limit, so a success that merely came late would be caught as well.
    RunFor(4);
    EXPECT_FALSE(Toasted("分享成功"));
    EXPECT_TRUE(share->ISDisplay());
    EXPECT_EQ(ShownCount(), 0u);
    // Same relative name as the picture that OpenFinale saved among the packaged files.
    const auto picture = UIShare::PicturePath("share/side.png");
    EXPECT_TRUE(std::filesystem::is_regular_file(picture)) << "the packaged picture was written to the data files: " << picture;

    // Shared on another platform, confirmed once it is done.
    share->mBtnWechat->onClick.Invoke();
    ASSERT_TRUE(Until([&] { return Dialogs("分享完成后点击确定") == 2; }));
    // Five seconds is beyond the 3 s limit, so the confirmation that follows counts.
    RunFor(5);
    EXPECT_EQ(ShownCount(), 0u) << "nothing opens before the confirmation";
    EXPECT_FALSE(Toasted("分享成功"));
    Dialog("分享完成后点击确定")->FunSure();
    ASSERT_TRUE(Until([&] { return Toasted("分享成功"); })) << "the server took the share";
    RunFor(0.5);
    EXPECT_FALSE(share->ISDisplay());
    // The first showing was the question at the start of the test; the second comes without
    // another click by the test.
    ASSERT_TRUE(Until([&] { return Dialogs("番外剧情《守钟人的夜》") == 2; }, 10)) << "the side-story button is pressed again";
    Dialog("番外剧情《守钟人的夜》")->FunSure();
    ASSERT_TRUE(UntilShown(1)) << "the side story opened";
    EXPECT_EQ(Last().conid, Id("side"));
}

// Opens one and the same panel from all three places in turn, so buttons or a height left over
// from the previous place would show up here.
TEST_F(FinaleE2ETest, SettingsShowTheButtonsOfWhereTheyWereOpened)
{
    ASSERT_NO_FATAL_FAILURE(OpenFinale());
    // A function and not a stored value, because the frame's height changes with the place the
    // panel was opened from.
    auto height = [&] { return setting->mParent->Rect().sizeDelta.y; };

    // From the main menu: the account, no save, load or home.
    ASSERT_NO_FATAL_FAILURE(OpenSettingsFromMenu());
    EXPECT_TRUE(Shown(setting->mBtnLogout));
    EXPECT_TRUE(Shown(setting->mBtnDelete));
    EXPECT_FALSE(Shown(setting->mBtnSaveStore));
    EXPECT_FALSE(Shown(setting->mBtnReadStore));
    EXPECT_FALSE(Shown(setting->mBtnHome));
    EXPECT_EQ(height(), UISetting::HEIGHT_ALL);
    // Only the beginning is compared; whatever follows the last dash is left open.
    EXPECT_EQ(setting->mTVVersion->Text().rfind("V1.0.0-9-", 0), 0u) << setting->mTVVersion->Text();
    setting->mBtnClose->onClick.Invoke();
    RunFor(0.5);
    EXPECT_FALSE(setting->ISDisplay());

    // From reading: save, load and home, no account buttons; saving keeps the node read.
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    ASSERT_EQ(Last().conid, Id("start"));
    ASSERT_TRUE(Until([&] { return !view->ISRunningText(); }));
    view->mTopMenu->mBtnSystem->onClick.Invoke();
    RunFrames(1);
    ASSERT_TRUE(setting->ISDisplay());
    EXPECT_EQ(setting->mIntoType, UISetting::INTO_READ);
    EXPECT_TRUE(Shown(setting->mBtnSaveStore));
    EXPECT_TRUE(Shown(setting->mBtnReadStore));
    EXPECT_TRUE(Shown(setting->mBtnHome));
    EXPECT_FALSE(Shown(setting->mBtnLogout));
    EXPECT_FALSE(Shown(setting->mBtnDelete));
    EXPECT_EQ(height(), UISetting::HEIGHT_ALL);
    setting->mBtnSaveStore->onClick.Invoke();
    RunFrames(1);
    auto stores = screens->All<MsgUIStore>(ChannelUI::UIShowStore);
    // Exactly one message: a single press on save must not open the store screen twice.
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0]->Type, 0);
    EXPECT_EQ(stores[0]->Storeinfo.conid, Id("start"));
    EXPECT_EQ(stores[0]->Storeinfo.chapterid, compiled.chapterIds.at("c1"));
    // The panel hides itself only after this delay; the extra half second is margin.
    RunFor(UISetting::STORE_HIDE_DELAY + 0.5);
    EXPECT_FALSE(setting->ISDisplay());

    // Home from reading: the reading screen goes, the menu comes.
    view->mTopMenu->mBtnSystem->onClick.Invoke();
    RunFrames(1);
    setting->mBtnHome->onClick.Invoke();
    RunFrames(1);
    ASSERT_NE(Dialog("是否确定回到主界面？"), nullptr);
    // The menu may have been announced before, so only the increase by one is checked.
    const size_t menus = logic->All<MsgBase>(ChannelLogic::MenuShow).size();
    Dialog("是否确定回到主界面？")->FunSure();
    RunFor(1);
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::MenuShow).size(), menus + 1);
    EXPECT_FALSE(view->ISDisplay());
    EXPECT_FALSE(setting->ISDisplay());
    // Other events are recorded along the way, so this looks for the name and does not compare the
    // whole list.
    bool home = false;
    for (auto& e : analytics->events)
        home = home || e.name == "#goback_home";
    EXPECT_TRUE(home);

    // From the system menu's volume button: volumes only, the short frame.
    system->AnalysisMsg(*std::make_shared<MsgSystemM>());
    RunFrames(1);
    ASSERT_TRUE(system->ISDisplay());
    system->mBtnVolumn->onClick.Invoke();
    RunFrames(1);
    ASSERT_TRUE(setting->ISDisplay());
    EXPECT_EQ(setting->mIntoType, UISetting::INTO_VOLUME);
    // The whole group is switched off here, not just the buttons in it.
    EXPECT_FALSE(setting->mStoreGroup->ActiveSelf());
    EXPECT_FALSE(Shown(setting->mBtnLogout));
    EXPECT_FALSE(Shown(setting->mBtnDelete));
    // The two earlier places gave HEIGHT_ALL, so this also proves that the panel is resized on a
    // later opening.
    EXPECT_EQ(height(), UISetting::HEIGHT_HIDE_BTN);
}

// Reads a node first so that reader_state has rows; without them the final count of 0 would prove
// nothing.
TEST_F(FinaleE2ETest, TheAccountIsDeletedOnlyAfterTheSecondConfirmation)
{
    ASSERT_NO_FATAL_FAILURE(OpenFinale());
    StartReading();
    ASSERT_TRUE(UntilShown(1)) << "the reader has something stored on the server";
    // Copied now, because the user info may no longer be there once the account is gone.
    const int uid = GlobalGameConfig::Instance().mConfigData.UserInfo->uid;
    ASSERT_EQ(Rows("accounts", uid), 1);
    ASSERT_GT(Rows("reader_state", uid), 0);

    ASSERT_NO_FATAL_FAILURE(OpenSettingsFromMenu());
    setting->mBtnDelete->onClick.Invoke();
    RunFrames(1);
    ASSERT_NE(Dialog("当前为第1次确认"), nullptr);
    Dialog("当前为第1次确认")->FunSure();
    // Two seconds cover both the 0.3 s until the second question and a request sent too early,
    // which the row count would then reveal.
    RunFor(2);
    EXPECT_EQ(Rows("accounts", uid), 1) << "one confirmation deletes nothing";
    EXPECT_TRUE(GlobalGameConfig::Instance().IsLogin());
    ASSERT_NE(Dialog("当前为第2次确认"), nullptr);
    Dialog("当前为第2次确认")->FunSure();
    // The database is read only after the client has logged out, which marks the server's answer
    // as handled.
    ASSERT_TRUE(Until([&] { return !GlobalGameConfig::Instance().IsLogin(); })) << "the device lets the account go";
    EXPECT_EQ(Rows("accounts", uid), 0);
    EXPECT_EQ(Rows("reader_state", uid), 0);
    RunFor(0.5);
    EXPECT_FALSE(setting->ISDisplay());
}

TEST_F(FinaleE2ETest, ADeletionTheServerRefusesDeletesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenFinale());
    // A full copy, since the token in the live user info is overwritten next and put back from
    // here at the end.
    const JUserInfo before = *GlobalGameConfig::Instance().mConfigData.UserInfo;
    const int uid = before.uid;
    // A request the server cannot take as this reader's.
    GlobalGameConfig::Instance().mConfigData.UserInfo->token = "not-this-readers-token";
    ASSERT_NO_FATAL_FAILURE(OpenSettingsFromMenu());
    ASSERT_NO_FATAL_FAILURE(ConfirmDeletionTwice());
    // Counted after the second yes, so only a toast that follows the request ends the wait. The
    // wording of the refusal is not fixed.
    const size_t toasts = Toasts().size();
    ASSERT_TRUE(Until([&] { return Toasts().size() > toasts; })) << "the refusal is shown";
    // Gives a logout that might follow the toast time to happen before the login is checked.
    RunFor(1);
    EXPECT_TRUE(GlobalGameConfig::Instance().IsLogin());
    EXPECT_EQ(GlobalGameConfig::Instance().mConfigData.UserInfo->uid, uid);
    GlobalGameConfig::Instance().mConfigData.UserInfo->token = before.token;
    EXPECT_EQ(Rows("accounts", uid), 1) << "the server kept the account";
}

// Goes from the final ending through the credits, one press per line, to the bonus chapter.
TEST_F(FinaleE2ETest, TheCreditsLeadIntoTheBonusChapter)
{
    ASSERT_NO_FATAL_FAILURE(OpenFinale());
    StartReading();
    ASSERT_TRUE(ReadOnUntil([&] { return finish->ISDisplay() && finish->mMsg && finish->mMsg->FinishType == 3; }));
    ASSERT_GT(finish->mMsg->eggchapterinfo.chapterid, 0);
    const size_t before = ShownCount();
    finish->OnMakerClick();
    RunFrames(1);
    ASSERT_TRUE(maker->ISDisplay());
    std::ifstream file(std::string(SAMPLE_STORY) + "/../credits.txt");
    const std::string credits((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Splits the source file with the screen's own function, so the expected lines follow the same
    // rules as the displayed ones.
    const auto lines = UIMaker::SplitLines(credits);
    ASSERT_FALSE(lines.empty());
    // The screen loads its file over some frames, so pressing must wait until all lines are there.
    ASSERT_TRUE(Until([&] { return maker->mLines.size() == lines.size(); }, 10)) << "the credits file was read";

    // Each press types out one line and must not open anything. With 3 lines, presses 1 to 3 show
    // them and the fourth opens the chapter.
    for (const auto& line : lines) {
        maker->mBtnHand->onClick.Invoke();
        // The text is compared only when typing has stopped; until then it may be incomplete.
        ASSERT_TRUE(Until([&] { return !maker->mTVHand->IsPlaying(); }, 30));
        EXPECT_EQ(maker->mTVHand->Text(), line);
        EXPECT_EQ(ShownCount(), before);
    }
    // This is the one press beyond the last line. The loop kept the count at `before`, so the next
    // node shown belongs to the bonus chapter.
    maker->mBtnHand->onClick.Invoke();
    ASSERT_TRUE(UntilShown(before + 1)) << "the bonus chapter opened after the last line";
    EXPECT_EQ(Last().conid, Id("letter"));
    // One request only: the presses on the credits must not ask for the chapter more than once.
    EXPECT_EQ(logic->All<MsgData<JChapterinfo>>(ChannelLogic::ShowReadWithEgg).size(), 1u);
    RunFor(1);
    EXPECT_FALSE(maker->ISDisplay());
    EXPECT_FALSE(finish->ISDisplay());
}

} // namespace
