// Keeping the reader's place end to end: the client's reading components,
// the progress synchroniser and the save slots against the real storyserver
// on loopback, with a small compiled story. Quitting is the engine's own
// quit; starting again builds the client afresh on the same server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "companions/name/UIInputName.h"
#include "companions/store/AsyncProgressHelper.h"
#include "companions/store/LogicStoreNew.h"
#include "companions/store/UIStoreNew.h"
#include "engine/ui/InputField.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgePC.h"
#include "platform/GroMoreAdUtils.h"
#include "engine/core/Engine.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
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

constexpr const char* kPassword = "雾港secret";

// Plays every video to its reward, as a viewer who watches it through.
class RewardingAd : public RewardVideoAd {
public:
    RewardAdPlayListener play;
    void SetRewardAdInteractionListener(RewardAdPlayListener listener) override { play = std::move(listener); }
    void ShowRewardAd() override
    {
        play.onAdShow();
        RewardArrived reward;
        reward.valid = true;
        play.onRewardArrived(reward);
        play.onAdClose();
    }
};
class RewardingSdk : public RewardVideoSdk {
public:
    int loads = 0;
    void LoadRewardVideoAd(const RewardAdSlot&, RewardAdLoadListener listener) override
    {
        ++loads;
        auto ad = std::make_shared<RewardingAd>();
        listener.onRewardVideoAdLoad(ad);
        listener.onRewardVideoCached(ad);
    }
};

class StoreE2ETest : public e2e::ClientTest {
protected:
    void TearDown() override
    {
        ClientTest::TearDown();
        GroMoreAdUtils::Sdk.reset();
        Bridge::ResetState();
    }

    // Compiles the story and starts the server on it with these accounts.
    void Serve(const std::string& storyFile, std::vector<std::string> accounts)
    {
        assets = work.File("assets");
        const std::string story = work.File("story-server");
        ASSERT_NO_FATAL_FAILURE(e2e::CompileStory(storyFile, server.PayloadKey(), assets, story, compiled));
        filesCache = assets + "/CS/FilesCache/";
        e2e::WriteSilence(filesCache + "bgm/rain.wav", 1.0);
        for (auto& account : accounts)
            ASSERT_TRUE(server.AddUser(account, kPassword));
        ASSERT_TRUE(server.Start(story));
    }

    // Starts the client: its components on a fresh bus, logged in as
    // `account` and on the main menu.
    void Launch(const std::string& account)
    {
        AppSettings app;
        app.ads.store = "100000004";
        ASSERT_NO_FATAL_FAILURE(
            e2e::SetUpClient(server, app, work.File("data-" + account), work.File("prefs-" + account + ".json"), assets, "e2e-" + account));
        e2e::PointAt(e2e::Url(server));
        ASSERT_NO_FATAL_FAILURE(e2e::LoadGameData(filesCache + storyc::StoryCompiler::kGameDataFile));
        GlobalGameConfig::Instance().mConfigData.config.emplace();

        Node* root = centerNode;
        httpReq = e2e::AddRequests(root);
        Node::Create("Loader", root)->AddComponent<ResLocalFilesHelperNew>();
        menu = e2e::AddMainMenu(Root());
        std::tie(read, view) = e2e::AddReading(Root());
        sync = read->GetNode()->AddComponent<AsyncProgressHelper>();
        read->SetProgressSync(sync, sync->AliveToken());
        recorder = Node::Create("Shown")->AddComponent<e2e::ShownRecorder>();
        screens = Node::Create("Screens")->AddComponent<Catcher<UIBase>>(std::vector<uint16_t> { ChannelUI::UIShowDialogSure,
            ChannelUI::UIShowMenuControl, ChannelUI::UIShowToast, ChannelUI::UIShowInputName });
        audio = Node::Create("Audio")->AddComponent<Catcher<AudioBase>>(std::vector<uint16_t> { ChannelAudio::BGM });
        // The save slots and the naming panel, with the platform's rewarded videos.
        Bridge::ResetState();
        Bridge::mBridge = std::make_unique<BridgePC>();
        Node::Create("Bridge", root)->AddComponent<BridgeDwpo>();
        Node::Create("GroMoreAdUtils", root)->AddComponent<GroMoreAdUtils>();
        GroMoreAdUtils::Sdk = ads;
        UIStoreNew::RegisterDefaultPrefab();
        UIInputName::RegisterDefaultPrefab();
        store = Prefabs::Instantiate(UIStoreNew::PREFAB, Root())->GetComponent<UIStoreNew>();
        slots = Node::Create("LogicStoreNew")->AddComponent<LogicStoreNew>();
        slots->mUI = store;
        store->mLogic = slots;
        naming = Prefabs::Instantiate(UIInputName::PREFAB, Root())->GetComponent<UIInputName>();
        menus = Node::Create("Menus")->AddComponent<Catcher<UIBase>>(std::vector<uint16_t> { ChannelUI::UISettingState });
        RunFrames(2);
        NetCommands::AccountLogin(account, kPassword).Send(menu);
        ASSERT_TRUE(Until([&] { return !screens->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl).empty(); }));
    }

    // The reader closes the client: the engine quits (every component hears
    // it), the requests sent meanwhile finish as the program lets them, and
    // the whole scene goes. The bus comes back empty for the next Launch.
    void Quit()
    {
        engine::Engine::Instance().Quit();
        RunFrames(1);
        ASSERT_TRUE(Until([&] { return engine::HttpClient::Instance().InFlight() == 0 && httpReq->Running() == 0; }));
        engine::Engine::Instance().Reset();
        engine::Engine::Instance().SetBackend(&backend);
        centerNode = Node::Create("MsgCenter");
        center = centerNode->AddComponent<MsgCenter>();
        recorder = nullptr;
    }

    // Continues reading as the menu's button does (or starts afresh).
    void StartReading(bool replay) { NetCommands::StartRead(replay).Send(menu); }

    // The cap is simulated time; each frame also pauses 5 ms of real time, so
    // the server (and its password hashing on a busy machine) has at least
    // 9 s of real time within the default cap.
    template <class Pred>
    bool Until(Pred done, double seconds = 30) { return backend.RunUntil(done, seconds, 0.005); }
    size_t ShownCount() const { return recorder->shown.size(); }
    const JConInfo& Last() const { return recorder->shown.back(); }
    bool UntilShown(size_t n, double seconds = 30) { return Until([&] { return ShownCount() >= n; }, seconds); }
    int Id(const std::string& label) const { return compiled.nodeIds.at(label); }
    void Tap()
    {
        Until([&] { return !view->ISRunningText(); }, 10);
        RunFor(UIRead::CLICK_GUARD_SECONDS + 0.05);
        view->OnNextClick();
    }
    bool ReadUntil(const std::string& label, int maxTaps = 20)
    {
        for (int i = 0; i < maxTaps; ++i) {
            if (!recorder->shown.empty() && Last().conid == Id(label))
                return true;
            size_t before = ShownCount();
            Tap();
            if (!UntilShown(before + 1, 10))
                return false;
        }
        return false;
    }
    // Waits until the server has every request answered.
    bool Settled() { return Until([&] { return httpReq->Running() == 0; }); }

    servertest::ServerProcess server;
    testkit::TempDir work;
    storyc::CompiledStory compiled;
    std::string assets, filesCache;
    HttpReq* httpReq = nullptr;
    LogicMainMenu* menu = nullptr;
    LogicRead* read = nullptr;
    AsyncProgressHelper* sync = nullptr;
    UIRead* view = nullptr;
    e2e::ShownRecorder* recorder = nullptr;
    Catcher<UIBase>* screens = nullptr;
    Catcher<AudioBase>* audio = nullptr;
    Catcher<UIBase>* menus = nullptr;
    UIStoreNew* store = nullptr;
    LogicStoreNew* slots = nullptr;
    UIInputName* naming = nullptr;
    std::shared_ptr<RewardingSdk> ads = std::make_shared<RewardingSdk>();

    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : screens->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    std::string LastToast() const { return Toasts().empty() ? std::string() : Toasts().back(); }
    MsgUIDialog* LastDialog() const
    {
        auto all = screens->All<MsgUIDialog>(ChannelUI::UIShowDialogSure);
        return all.empty() ? nullptr : all.back();
    }
    // Opens the slots as the menus do: saving the place the system menu was
    // handed, or loading.
    void OpenSlots(eStoreType type)
    {
        auto msg = std::make_shared<MsgUIStore>();
        msg->Type = static_cast<int>(type);
        if (type == eStoreType::TYPE_SAVE_STORE) {
            // A tap on the menu while a line types only completes the line.
            ASSERT_TRUE(Until([&] { return !view->ISRunningText(); }, 10));
            read->SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, eReadTopMenuType::TYPE_SYSTEM));
            RunFrames(1);
            auto settings = menus->All<MsgSetting>(ChannelUI::UISettingState);
            ASSERT_FALSE(settings.empty());
            msg->Storeinfo = settings.back()->StoreInfo;
            msg->ConInfo = settings.back()->ConInfo;
        }
        read->SendMsg(msg);
        ASSERT_TRUE(Until([&] { return slots->GetLogCount() > 0; }));
    }
    // Saves into list position `position` under `name`, through the naming panel.
    void SaveInto(int position, const std::string& name)
    {
        ASSERT_NE(slots->GetStoreInfo(position), nullptr);
        const JStoreinfo slot = *slots->GetStoreInfo(position);
        store->OnSaveStore(position, slot, slot.isNotEmpty());
        if (slot.isNotEmpty()) {
            ASSERT_NE(LastDialog(), nullptr);
            LastDialog()->FunSure();
        }
        RunFrames(1);
        ASSERT_TRUE(naming->ISDisplay());
        naming->mIFInput->SetText(name);
        RunFor(1.1);
        naming->OnSureClick();
        ASSERT_TRUE(Until([&] { return !slots->Saving(); }));
        ASSERT_TRUE(Settled());
    }
    // Loads the slot at `position` as the reader does: tap, then confirm.
    void LoadFrom(int position)
    {
        ASSERT_NE(slots->GetStoreInfo(position), nullptr);
        store->OnReadStore(*slots->GetStoreInfo(position));
        ASSERT_NE(LastDialog(), nullptr);
        LastDialog()->FunSure();
        ASSERT_TRUE(Until([&] { return !slots->Reading(); }));
    }
};

} // namespace

TEST_F(StoreE2ETest, QuittingKeepsThePlaceAndTheNextStartResumesThereWithItsScene)
{
    Serve("store.story", { "reader" });
    Launch("reader");
    StartReading(true);
    ASSERT_TRUE(UntilShown(1));
    ASSERT_TRUE(ReadUntil("four"));
    ASSERT_TRUE(Settled());
    Quit();

    Launch("reader");
    StartReading(false);
    ASSERT_TRUE(UntilShown(1));
    const JConInfo& resumed = Last();
    EXPECT_EQ(resumed.conid, Id("four"));
    EXPECT_EQ(resumed.bginfo.BgFile(), "black") << "the background set two nodes before";
    EXPECT_EQ(resumed.bgmfile, "bgm/rain.wav");
    EXPECT_EQ(resumed.skyinfo.skyid, 4) << "rain";
    ASSERT_TRUE(Until([&] { return view->mPreBGPath == "black"; }, 10));
    ASSERT_TRUE(Until([&] { return !audio->All<MsgData<std::shared_ptr<engine::AudioClip>>>(ChannelAudio::BGM).empty(); }, 120));
    auto* bgm = audio->All<MsgData<std::shared_ptr<engine::AudioClip>>>(ChannelAudio::BGM).back();
    ASSERT_NE(bgm->data, nullptr);
    EXPECT_NE(bgm->data->Name().find("rain"), std::string::npos);
}

TEST_F(StoreE2ETest, ASaveReadOnAndLoadedBringsTheReaderBack)
{
    Serve("store.story", { "reader" });
    Launch("reader");
    StartReading(true);
    ASSERT_TRUE(UntilShown(1));
    ASSERT_TRUE(ReadUntil("two"));
    ASSERT_NO_FATAL_FAILURE(OpenSlots(eStoreType::TYPE_SAVE_STORE));
    ASSERT_EQ(slots->GetLogCount(), 4) << "three free slots and the add entry";
    EXPECT_EQ(naming->Msg(), nullptr);
    ASSERT_NO_FATAL_FAILURE(SaveInto(0, "雨夜第二句"));
    EXPECT_EQ(LastToast(), "存档成功");
    const JStoreinfo saved = *slots->GetStoreInfo(0);
    EXPECT_GT(saved.storeid, 0);
    EXPECT_EQ(saved.title, "雨夜第二句");
    EXPECT_EQ(saved.conid, Id("two"));
    EXPECT_EQ(saved.coninfo.bginfo.BgFile(), "black") << "the preview's background";
    EXPECT_EQ(naming->Msg()->Text, "第二句。") << "the proposal was the line";
    store->Hide();

    ASSERT_TRUE(ReadUntil("six"));
    ASSERT_TRUE(Settled());
    ASSERT_NO_FATAL_FAILURE(OpenSlots(eStoreType::TYPE_READ_STORE));
    ASSERT_EQ(slots->GetLogCount(), 3);
    EXPECT_EQ(slots->GetStoreInfo(0)->storeid, saved.storeid);
    const size_t before = ShownCount();
    ASSERT_NO_FATAL_FAILURE(LoadFrom(0));
    ASSERT_TRUE(UntilShown(before + 1));
    EXPECT_EQ(Last().conid, Id("two"));
    EXPECT_EQ(Last().bginfo.BgFile(), "black");
    EXPECT_EQ(Last().skyinfo.skyid, 4);
    ASSERT_TRUE(Until([&] { return !store->ISDisplay(); }, 5));

    // The load is the reader's place now: quitting and starting again comes back here.
    ASSERT_TRUE(Settled());
    Quit();
    Launch("reader");
    StartReading(false);
    ASSERT_TRUE(UntilShown(1));
    EXPECT_EQ(Last().conid, Id("two"));
}

TEST_F(StoreE2ETest, ASecondReaderCannotLoadTheFirstReadersSlot)
{
    Serve("store.story", { "reader", "other" });
    Launch("reader");
    StartReading(true);
    ASSERT_TRUE(UntilShown(1));
    ASSERT_TRUE(ReadUntil("three"));
    ASSERT_NO_FATAL_FAILURE(OpenSlots(eStoreType::TYPE_SAVE_STORE));
    ASSERT_NO_FATAL_FAILURE(SaveInto(1, "别人的存档"));
    const JStoreinfo mine = *slots->GetStoreInfo(1);
    ASSERT_GT(mine.storeid, 0);
    ASSERT_TRUE(Settled());
    Quit();

    Launch("other");
    ASSERT_NO_FATAL_FAILURE(OpenSlots(eStoreType::TYPE_READ_STORE));
    for (int i = 0; i < slots->GetLogCount(); ++i)
        EXPECT_FALSE(slots->GetStoreInfo(i)->isNotEmpty()) << "the other reader's list holds nothing of the first";
    // Even asked for by its id, the first reader's slot is not handed out.
    slots->DOReadStore(mine);
    ASSERT_TRUE(Until([&] { return !slots->Reading(); }));
    EXPECT_EQ(LastToast(), "读档失败:存档不存在");
    EXPECT_TRUE(recorder->shown.empty()) << "nothing was read";
}

TEST_F(StoreE2ETest, AnExtraSlotComesAfterTheRewardTheServerAskedFor)
{
    Serve("store.story", { "reader" });
    Launch("reader");
    StartReading(true);
    ASSERT_TRUE(UntilShown(1));
    ASSERT_NO_FATAL_FAILURE(OpenSlots(eStoreType::TYPE_SAVE_STORE));
    ASSERT_EQ(slots->GetLogCount(), 4);
    ASSERT_TRUE(slots->GetStoreInfo(3)->AddPosition);
    store->OnAddStorePosition(slots->GetStoreInfo(3)->index);
    ASSERT_TRUE(Until([&] { return slots->GetLogCount() == 5; }));
    EXPECT_EQ(ads->loads, 1) << "one rewarded video";
    EXPECT_EQ(LastToast(), "添加存档位置成功");
    EXPECT_EQ(slots->GetStoreInfo(3)->index, 4);
    EXPECT_TRUE(slots->GetStoreInfo(4)->AddPosition);

    // The server keeps it: the list has four slots from now on, and the
    // most it allows is four.
    ASSERT_NO_FATAL_FAILURE(OpenSlots(eStoreType::TYPE_SAVE_STORE));
    ASSERT_TRUE(Until([&] { return slots->GetLogCount() == 5; }));
    store->OnAddStorePosition(0);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(LastToast(), "存档位置已经达到上限");
    EXPECT_EQ(ads->loads, 1);
}
