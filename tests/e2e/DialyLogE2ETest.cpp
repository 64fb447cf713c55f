// The diary end to end: a small compiled story served by the real
// storyserver on loopback and read by the client's own components; the
// diary opens at the section's end with the server's summary, and the log
// rebuilt from the server's read data and the chapter files is what the
// reading screen showed.
#include <gtest/gtest.h>

#include <tuple>

#include "companions/dialy/ItemDialyHelper.h"
#include "companions/dialy/LogicDialy.h"
#include "companions/dialy/UIDialy.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "framework/LogicBaseThread.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/menu/LogicMainMenu.h"
#include "frontend/menu/UIMainPanel.h"
#include "net/HttpReq.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/commands/NetCommands.h"
#include "reading/LogicRead.h"
#include "reading/ToggleImageHelper.h"
#include "reading/TypewriterText.h"
#include "reading/UIReadTopMenu.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "story/JGameDataMaps.h"
#include "tests/e2e/E2EClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/startup/update/UpdateFixture.h"
#include "tools/storyc/PackageWriter.h"
#include "tools/storyc/ScriptParser.h"
#include "tools/storyc/StoryCompiler.h"

using engine::Node;
using testkit::Catcher;

namespace {

constexpr const char* kAccount = "reader";
constexpr const char* kPassword = "雾港secret";

class DialyLogE2ETest : public e2e::ClientTest {
protected:

    void Open()
    {
        const std::string assets = work.File("assets");
        const std::string story = work.File("story-server");
        ASSERT_NO_FATAL_FAILURE(e2e::CompileStory("diary.story", server.PayloadKey(), assets, story, compiled));
        ASSERT_TRUE(server.AddUser(kAccount, kPassword));
        ASSERT_TRUE(server.Start(story));

        ASSERT_NO_FATAL_FAILURE(e2e::SetUpClient(server, {}, work.File("data"), work.File("prefs.json"), assets, "e2e-diary"));
        e2e::PointAt(e2e::Url(server));
        ASSERT_NO_FATAL_FAILURE(e2e::LoadGameData(assets + "/CS/FilesCache/" + storyc::StoryCompiler::kGameDataFile));
        GlobalGameConfig::Instance().mConfigData.config.emplace();

        Node* root = centerNode;
        e2e::AddRequests(root);
        Node::Create("Loader", root)->AddComponent<ResLocalFilesHelperNew>();
        UIDialy::RegisterDefaultPrefab();
        menu = e2e::AddMainMenu(Root());
        std::tie(read, view) = e2e::AddReading(Root());
        option = e2e::AddOptions(Root());
        // Every node the reading screen was handed, once per node (pages of one node count once).
        shown = Node::Create("Shown")->AddComponent<e2e::ShownRecorder>();
        shown->oncePerNode = true;
        dialyLogic = Node::Create("LogicDialy")->AddComponent<LogicDialy>();
        dialy = Prefabs::Instantiate(UIDialy::PREFAB, Root())->GetComponent<UIDialy>();
        dialy->HideNow();
        dialy->mLogic = dialyLogic;
        dialyLogic->mUI = dialy;
        screens = Node::Create("Screens")->AddComponent<Catcher<UIBase>>(std::vector<uint16_t> { ChannelUI::UIShowMenuControl,
            ChannelUI::UIShowToast, ChannelUI::UIFinishState });
        RunFrames(2);
        NetCommands::AccountLogin(kAccount, kPassword).Send(menu);
        ASSERT_TRUE(Until([&] { return !screens->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl).empty(); }));
        NetCommands::StartRead(true).Send(menu);
        ASSERT_TRUE(Until([&] { return !shown->shown.empty(); }));
    }

    template <class Pred>
    bool Until(Pred done, double seconds = 30) { return backend.RunUntil(done, seconds, 0.0005); }
    const JConInfo& Last() const { return shown->shown.back(); }
    void Tap()
    {
        Until([&] { return !view->ISRunningText(); }, 10);
        RunFor(UIRead::CLICK_GUARD_SECONDS + 0.05);
        view->OnNextClick();
    }
    void Choose(size_t index)
    {
        ASSERT_TRUE(Until([&] { return option->ISDisplay() && option->Options().size() > index
                                    && option->Options()[index]->mToggle->IsInteractable(); }, 10));
        const size_t before = shown->shown.size();
        option->Options()[index]->mToggle->OnSubmit();
        ASSERT_TRUE(Until([&] { return shown->shown.size() > before; }, 10));
    }
    bool ReadUntil(const std::string& text, int maxTaps = 20)
    {
        for (int i = 0; i < maxTaps && Last().Cont() != text; ++i) {
            const size_t before = shown->shown.size();
            Tap();
            if (!Until([&] { return shown->shown.size() > before; }, 10))
                return false;
        }
        return Last().Cont() == text;
    }
    // Opens the diary from the top menu and waits for the rebuilt log.
    std::vector<int> OpenLog()
    {
        // A click while a line is typed only completes it.
        Until([&] { return !view->ISRunningText(); }, 10);
        view->mTopMenu->OnMenuClick(eReadTopMenuType::TYPE_DIALY);
        EXPECT_TRUE(Until([&] { return dialyLogic->GetLogCount() > 0 && !dialyLogic->IsLogBusy(); }))
            << (dialyLogic->mMsg ? dialyLogic->mMsg->CurrChapterInfo.chapterid : -1) << " busy " << dialyLogic->IsLogBusy()
            << " read data " << dialyLogic->mReadData.has_value() << " opening " << dialyLogic->Opening();
        return LogIds();
    }
    std::vector<int> LogIds() const
    {
        std::vector<int> out;
        for (int i = 0; i < dialyLogic->GetLogCount(); ++i)
            out.push_back(dialyLogic->GetLogInfo(i)->conid);
        return out;
    }
    std::vector<int> ShownIds(size_t from = 0) const
    {
        std::vector<int> out;
        for (size_t i = from; i < shown->shown.size(); ++i)
            out.push_back(shown->shown[i].conid);
        return out;
    }
    void CloseDialy()
    {
        dialy->Hide();
        RunFor(1);
    }

    servertest::ServerProcess server;
    testkit::TempDir work;
    storyc::CompiledStory compiled;
    LogicMainMenu* menu = nullptr;
    LogicRead* read = nullptr;
    UIRead* view = nullptr;
    UIOption* option = nullptr;
    e2e::ShownRecorder* shown = nullptr;
    LogicDialy* dialyLogic = nullptr;
    UIDialy* dialy = nullptr;
    Catcher<UIBase>* screens = nullptr;
};

} // namespace

TEST_F(DialyLogE2ETest, TheLogRebuiltAfterChoicesAndABranchIsWhatWasRead)
{
    Open();
    ASSERT_TRUE(ReadUntil("我父亲死了。"));
    Choose(0);
    EXPECT_EQ(Last().Cont(), "我去看看。");
    ASSERT_TRUE(ReadUntil("谢谢你。"));

    // In the middle of the choice's replies: the chapter up to the choice, then the replies so far.
    EXPECT_EQ(OpenLog(), ShownIds());
    CloseDialy();

    // The section's end: the server's summary is written out, and the way on reads on.
    Tap();
    ASSERT_TRUE(Until([&] { return dialy->ISDisplay(); }));
    ASSERT_TRUE(Until([&] { return dialy->IsContinueShown(); }, 30));
    ASSERT_FALSE(dialyLogic->mDialyList->empty());
    auto* summary = dialy->mContentDialy->Child(0)->GetComponent<ItemDialyHelper>();
    EXPECT_EQ(summary->mTVDesc->Text(), "沈青禾冒雨来到侦探社，说她的父亲死在了从里面闩上的钟室里。");
    EXPECT_TRUE(dialy->mTVDialyChapter->Text().rfind("章节 1/", 0) == 0) << dialy->mTVDialyChapter->Text();
    const size_t beforeC2 = shown->shown.size();
    RunFor(1.1);
    dialy->OnContinueClick();
    ASSERT_TRUE(Until([&] { return shown->shown.size() > beforeC2; }));
    EXPECT_EQ(Last().Cont(), "钟楼很高。");

    // Through the branch point into the branch, its choice, and its second chapter.
    ASSERT_TRUE(ReadUntil("小路上开满了花。"));
    Choose(0);
    EXPECT_EQ(Last().Cont(), "很香。");
    ASSERT_TRUE(ReadUntil("花园里没有人。"));
    EXPECT_EQ(read->CurrChapterInfo().chapterid, compiled.chapterIds.at("side2"));
    EXPECT_EQ(OpenLog(), ShownIds(beforeC2)) << "the main chapter to the branch point, then both branch chapters";

    // A drag to the top puts the section before in front: the whole reading.
    dialy->mScrollView->SetVerticalNormalizedPosition(1);
    const int before = dialyLogic->GetLogCount();
    dialy->OnLogDragEndAtTop();
    ASSERT_TRUE(Until([&] { return dialyLogic->GetLogCount() > before && !dialyLogic->IsLogBusy(); }));
    EXPECT_EQ(LogIds(), ShownIds());
    CloseDialy();

    // Back on the main line after the branch.
    ASSERT_TRUE(ReadUntil("门是锁着的。"));
    EXPECT_EQ(OpenLog(), ShownIds(beforeC2));
    EXPECT_EQ(dialyLogic->GetLogInfo(dialyLogic->GetLogCount() - 1)->Cont(), "门是锁着的。");
}
