// Clues and reasoning end to end: the sample story's reasoning chapter, served
// by the real storyserver on loopback, read by the client's own reading
// controller and screen with the real clue panel and its logic.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>
#include <nlohmann/json.hpp>

#include "companions/debris/ItemClueHelper.h"
#include "companions/debris/LogicDebris.h"
#include "companions/debris/UIClueAnaCountDown.h"
#include "companions/debris/UIClueAnaResultHelper.h"
#include "companions/debris/UIDebris.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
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
#include "reading/AskTipHelper.h"
#include "reading/LogicRead.h"
#include "reading/UIRead.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "story/JGameDataMaps.h"
#include "story/StoryEnums.h"
#include "tests/e2e/E2EClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/startup/update/UpdateFixture.h"

using engine::Node;
using testkit::Catcher;

namespace {

class ReasoningE2ETest : public e2e::ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        const std::string build = DS_BUILD_DIR;
        rules = nlohmann::json::parse(std::ifstream(build + "/story-server/rules.json"), nullptr, false);
        ASSERT_TRUE(rules.is_object() && !rules["reasonings"].empty()) << "the sample story has no reasoning";
        std::string payloadKey;
        ASSERT_NO_FATAL_FAILURE(e2e::ServeBuiltStory(server, "reader", "雾港secret", payloadKey));

        AppSettings app;
        app.payloadKey = payloadKey;
        app.rigPackageExtension = "rig";
        ASSERT_NO_FATAL_FAILURE(
            e2e::SetUpClient(server, app, data.File("data"), data.File("prefs.json"), build + "/assets", "e2e-reasoner"));
        e2e::PointAt(e2e::Url(server));
        ASSERT_NO_FATAL_FAILURE(e2e::LoadGameData(build + "/assets/CS/FilesCache/gamedata.json"));
        GlobalGameConfig::Instance().mConfigData.config.emplace();

        Node* root = centerNode;
        e2e::AddRequests(root);
        Node::Create("Loader", root)->AddComponent<ResLocalFilesHelperNew>();
        UIDebris::RegisterDefaultPrefab();
        AskTipHelper::RegisterDefaultPrefab();
        menu = e2e::AddMainMenu(Root());
        std::tie(read, view) = e2e::AddReading(Root());
        debris = Node::Create("LogicDebris")->AddComponent<LogicDebris>();
        ui = Prefabs::Instantiate(UIDebris::PREFAB, Root())->GetComponent<UIDebris>();
        debris->mUI = ui;
        ui->mLogic = debris;
        Prefabs::Instantiate(AskTipHelper::PREFAB, Root());
        screens = Node::Create("Screens")->AddComponent<Catcher<UIBase>>(std::vector<uint16_t> {
            ChannelUI::UIShowMenuControl, ChannelUI::UIReadingContent, ChannelUI::UIShowToast, ChannelUI::UISetDebris });
        RunFrames(2);
        NetCommands::AccountLogin("reader", "雾港secret").Send(menu);
        ASSERT_TRUE(Until([&] { return !screens->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl).empty(); }));
    }
    // Waits a frame of real time per simulated frame, so the requests' time
    // limits never run out faster than a busy machine answers.
    template <class Pred>
    bool Until(Pred done, double seconds = 60) { return backend.RunUntil(done, seconds, 1.0 / 60); }

    // Collects a fragment in its own chapter, as the collect panel does.
    void Collect(int clueid)
    {
        int chapterid = 0;
        for (auto& clue : rules["clues"])
            if (clue["clueid"] == clueid)
                chapterid = clue["chapterid"];
        bool done = false;
        NetCommands::CollectDebris(chapterid, clueid, 0, 0)
            .OnSuccess([&](ResponseInfo<EmptyCls>&) { done = true; })
            .OnFail([&](const std::string& error) { ADD_FAILURE() << "collect " << clueid << ": " << error; done = true; })
            .Send(menu);
        ASSERT_TRUE(Until([&] { return done; }));
    }
    // Reads from the reasoning node of the story's reasoning chapter.
    void StartAtReasoning()
    {
        auto& reasoning = rules["reasonings"][0];
        auto& maps = GlobalGameConfig::Instance().mResData;
        const JChapterinfo* chapter = maps.GetChapterMapByID(reasoning["chapterid"]);
        ASSERT_NE(chapter, nullptr);
        JStartRead start;
        start.chapterinfo = *chapter;
        const JChapterinfo* rootChapter = maps.GetChapterMapByID(chapter->rootchapterid);
        start.rootchapterinfo = rootChapter ? *rootChapter : *chapter;
        start.showinfo.conid = reasoning["conid"];
        reasoningConid = start.showinfo.conid;
        menu->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, start));
    }
    std::vector<JConInfo> Shown()
    {
        std::vector<JConInfo> out;
        for (auto* m : screens->All<MsgUIOption>(ChannelUI::UIReadingContent))
            out.push_back(m->Con);
        return out;
    }
    void Tick(const std::vector<int>& ids)
    {
        for (auto* item : ui->Items())
            item->UnChoose();
        for (int id : ids)
            for (auto* item : ui->Items())
                if (item->mCurrInfo.clueid == id)
                    item->mTGBack->SetIsOn(true);
    }
    std::vector<int> DeductionClues() const { return rules["deductions"][0]["clueids"].get<std::vector<int>>(); }

    servertest::ServerProcess server;
    testkit::TempDir data;
    nlohmann::json rules;
    LogicMainMenu* menu = nullptr;
    LogicRead* read = nullptr;
    UIRead* view = nullptr;
    LogicDebris* debris = nullptr;
    UIDebris* ui = nullptr;
    Catcher<UIBase>* screens = nullptr;
    int reasoningConid = 0;
};

} // namespace

TEST_F(ReasoningE2ETest, AWrongDeductionLeavesTheStoryAndARightOneLetsItGoOn)
{
    const std::vector<int> right = DeductionClues();
    ASSERT_GE(right.size(), 2u);
    for (int id : right)
        Collect(id);
    Collect(5);
    StartAtReasoning();
    // At the reasoning node the server has no deduction yet: the clue panel
    // opens for reasoning with every fragment of the story collected so far.
    ASSERT_TRUE(Until([&] { return ui->ISDisplay() && ui->Items().size() == right.size() + 1; }))
        << "shown " << ui->ISDisplay() << ", items " << ui->Items().size();
    EXPECT_TRUE(ui->mBtnStartAna->GetNode()->ActiveSelf());
    EXPECT_EQ(ui->mTVClueCount->Text(), "线索（" + std::to_string(right.size() + 1) + "条）");
    const size_t shownAtReasoning = Shown().size();
    ASSERT_GE(shownAtReasoning, 1u);
    EXPECT_EQ(Shown().back().conid, reasoningConid);

    // The right fragments in the wrong order: "再试一次" with the story's own
    // words, and the story stays where it was.
    std::vector<int> wrong = right;
    std::swap(wrong[0], wrong[1]);
    Tick(wrong);
    EXPECT_EQ(ui->mTVChooseCount->Text(), "已选（" + std::to_string(wrong.size()) + "条）");
    debris->StartAnalysis();
    EXPECT_TRUE(ui->mCountDownHelper->IsRunning());
    ASSERT_TRUE(Until([&] { return ui->mAnaResultHelper->IsShown(); }, 30));
    EXPECT_EQ(ui->mAnaResultHelper->mTVTopTitle->Text(), "再试一次");
    EXPECT_EQ(ui->mAnaResultHelper->mTVTitle->Text(), rules["reasonings"][0]["wrongtitle"].get<std::string>());
    ui->mAnaResultHelper->OnCloseClick();
    RunFor(1.0);
    EXPECT_TRUE(ui->ISDisplay());
    EXPECT_EQ(Shown().size(), shownAtReasoning);

    // The right order: the success banner, "推理成功", and closing it reads on.
    Tick(right);
    debris->StartAnalysis();
    ASSERT_TRUE(Until([&] { return ui->mAnaResultHelper->IsShown(); }, 30));
    EXPECT_EQ(ui->mAnaResultHelper->mTVTopTitle->Text(), "推理成功");
    EXPECT_EQ(ui->mAnaResultHelper->mTVTitle->Text(), rules["deductions"][0]["title"].get<std::string>());
    ui->mAnaResultHelper->OnCloseClick();
    ASSERT_TRUE(Until([&] { return Shown().size() > shownAtReasoning; }, 30));
    EXPECT_NE(Shown().back().conid, reasoningConid);
    RunFor(0.5);
    EXPECT_FALSE(ui->ISDisplay());
    auto counts = screens->All<MsgUISetDebris>(ChannelUI::UISetDebris);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back()->CurrNum, 0);

    // The server keeps the deduction: the checkpoint is passed from now on.
    int finish = -1;
    NetCommands::CheckReaone(rules["reasonings"][0]["chapterid"], reasoningConid)
        .OnSuccess([&](ResponseInfo<JAnyResult>& r) { finish = r.data ? r.data->finish : -2; })
        .Send(menu);
    ASSERT_TRUE(Until([&] { return finish != -1; }));
    EXPECT_EQ(finish, 1);
}

TEST_F(ReasoningE2ETest, AReadWithoutAReaderFindsTheDeductionByItself)
{
    for (int id : DeductionClues())
        Collect(id);
    Collect(4);
    debris->mAutoReason = true;
    StartAtReasoning();
    ASSERT_TRUE(Until([&] { return ui->ISDisplay(); }));
    const size_t shownAtReasoning = Shown().size();
    // The hint wants an advertisement that nobody watches here: after a wait
    // the panel tries the fragments' orders until the server says it is right.
    ASSERT_TRUE(Until([&] { return Shown().size() > shownAtReasoning; }, 100));
    EXPECT_NE(Shown().back().conid, reasoningConid);
    EXPECT_FALSE(log.Contains("自动推理没有找到正确的碎片组合"));
}
