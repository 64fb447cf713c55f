// The sample story 《雾港钟声》 read on the real reading screen and choice
// panel, against the real storyserver serving the story the build compiled,
// with the build's pictures, rigs and voices.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>
#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/media/Texture.h"
#include "engine/ui/Toggle.h"
#include "framework/LogicBaseThread.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/AudioVoicePlayer.h"
#include "frontend/menu/LogicMainMenu.h"
#include "frontend/menu/UIMainPanel.h"
#include "net/HttpReq.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/commands/NetCommands.h"
#include "reading/LogicRead.h"
#include "reading/ToggleImageHelper.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "reading/UIReadChapterSplash.h"
#include "framework/UIPictures.h"
#include "resources/ResLocalFilesHelperNew.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "story/JGameDataMaps.h"
#include "tests/e2e/E2EClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/startup/update/UpdateFixture.h"
#include "tools/storyc/ScriptParser.h"
#include "tools/storyc/StoryCompiler.h"

using engine::Node;
using testkit::Catcher;

namespace {

constexpr const char* kAccount = "reader";
constexpr const char* kPassword = "雾港secret";

// The name input box as a reader who keeps the proposed name uses it.
class NameInputStandIn : public UIShowBase {
public:
    int asked = 0;
    void Start() override
    {
        MsgIds = { ChannelUI::UIShowInputName };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        auto& input = msg.As<MsgUIInputName>();
        if (!input.Show || !input.ActionSure)
            return;
        ++asked;
        auto sure = input.ActionSure;
        std::string name = input.Text;
        Invoke([sure, name] { sure(name); }, 0.3);
    }
};

class SampleStoryReadingTest : public e2e::ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        // The labels and ids of the story, as the build's compiler gave them.
        storyc::Diagnostics diagnostics;
        storyc::ScriptParser parser(diagnostics);
        ASSERT_TRUE(parser.ParsePath(SAMPLE_STORY));
        compiled = storyc::StoryCompiler(parser.Story(), diagnostics).Compile();
        ASSERT_FALSE(diagnostics.HasErrors()) << diagnostics.ToString();

        const std::string build = DS_BUILD_DIR;
        std::string payloadKey;
        ASSERT_NO_FATAL_FAILURE(e2e::ServeBuiltStory(server, kAccount, kPassword, payloadKey));

        AppSettings app;
        app.payloadKey = payloadKey;
        app.rigPackageExtension = "rig";
        ASSERT_NO_FATAL_FAILURE(e2e::SetUpClient(server, app, data.Path(), data.File("prefs.json"), build + "/assets", "sample-reader"));
        e2e::PointAt(e2e::Url(server));
        ASSERT_NO_FATAL_FAILURE(e2e::LoadGameData(build + "/assets/CS/FilesCache/" + storyc::StoryCompiler::kGameDataFile));
        GlobalGameConfig::Instance().mConfigData.config.emplace();

        Node* root = centerNode;
        e2e::AddRequests(root);
        Node::Create("Loader", root)->AddComponent<ResLocalFilesHelperNew>();
        Node::Create("Voice", root)->AddComponent<AudioVoicePlayer>();
        menu = e2e::AddMainMenu(Root());
        std::tie(read, view) = e2e::AddReading(Root());
        option = e2e::AddOptions(Root());
        recorder = Node::Create("Shown")->AddComponent<e2e::ShownRecorder>();
        screens = Node::Create("Screens")->AddComponent<Catcher<UIBase>>(
            std::vector<uint16_t> { ChannelUI::UIShowMenuControl, ChannelUI::UIShowToast, ChannelUI::UIShowDialogSure });
        RunFrames(2);
        NetCommands::AccountLogin(kAccount, kPassword).Send(menu);
        ASSERT_TRUE(Until([&] { return !screens->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl).empty(); }));
    }
    template <class Pred>
    bool Until(Pred done, double seconds = 30) { return backend.RunUntil(done, seconds, 0.0005); }

    // Opens chapter `chapter` at the node labelled `label`, as a revive does.
    void OpenAt(const std::string& chapter, const std::string& label)
    {
        const JChapterinfo* info = GlobalGameConfig::Instance().mResData.GetChapterMapByID(compiled.chapterIds.at(chapter));
        ASSERT_NE(info, nullptr) << chapter;
        JStartRead start;
        start.chapterinfo = *info;
        start.showinfo.conid = compiled.nodeIds.at(label);
        read->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowReadWithRevive, start));
        view->Display();
    }
    const JConInfo& Last() const { return recorder->shown.back(); }
    bool UntilShown(size_t n, double seconds = 30) { return Until([&] { return recorder->shown.size() >= n; }, seconds); }
    bool UntilTyped() { return Until([&] { return !view->ISRunningText(); }, 10); }
    // The reader's tap on the text: after the click guard, and only once the
    // tap area takes taps again (it is off while a server answer is awaited).
    void Tap()
    {
        RunFor(UIRead::CLICK_GUARD_SECONDS + 0.05);
        ASSERT_TRUE(Until([&] { return view->mBtnNext->IsInteractable(); }, 15));
        view->OnNextClick();
    }
    // Reads on with taps until a node whose text begins with `text` is shown.
    bool ReadUntil(const std::string& text, int maxTaps = 30)
    {
        for (int i = 0; i < maxTaps; ++i) {
            if (!recorder->shown.empty() && Last().Cont().rfind(text, 0) == 0)
                return true;
            size_t before = recorder->shown.size();
            UntilTyped();
            Tap();
            if (!UntilShown(before + 1, 15))
                return false;
        }
        return !recorder->shown.empty() && Last().Cont().rfind(text, 0) == 0;
    }
    std::vector<std::string> OptionTitles() const
    {
        std::vector<std::string> out;
        for (auto* helper : option->Options())
            out.push_back(helper->mTVCont->Text());
        return out;
    }
    // The reader's pick of option `index` once the options can be picked.
    void Pick(size_t index)
    {
        ASSERT_TRUE(Until([&] { return option->Options().size() > index && option->Options()[index]->mToggle->IsInteractable(); }, 10));
        option->Options()[index]->mToggle->OnSubmit();
        RunFrames(1);
    }

    servertest::ServerProcess server;
    testkit::TempDir data;
    storyc::CompiledStory compiled;
    LogicMainMenu* menu = nullptr;
    LogicRead* read = nullptr;
    UIRead* view = nullptr;
    UIOption* option = nullptr;
    e2e::ShownRecorder* recorder = nullptr;
    Catcher<UIBase>* screens = nullptr;
};

} // namespace

// 「谁陪我去钟楼复查？」 is a partner choice: it is shown and committed like a
// single choice, and the companion picked decides the branch that follows.
TEST_F(SampleStoryReadingTest, ThePartnerChoiceIsShownAndLeadsIntoItsBranch)
{
    OpenAt("c3", "partner");
    screens->got.clear();
    ASSERT_TRUE(UntilShown(1));
    EXPECT_EQ(Last().conid, compiled.nodeIds.at("partner"));
    EXPECT_EQ(Last().optype, static_cast<int>(eOptionType::OPT_TYPE_PARTNER));
    ASSERT_TRUE(Until([&] { return option->ISDisplay() && option->Options().size() == 2; }, 15)) << "the partner choice is on screen";
    EXPECT_EQ(OptionTitles(), (std::vector<std::string> { "沈青禾", "阿烛" }));
    EXPECT_FALSE(option->mPanelCountDown->ActiveSelf()) << "no clock without a time";

    Pick(1);
    ASSERT_TRUE(UntilShown(2, 15));
    EXPECT_EQ(Last().Cont(), "我……我去。师父的钟，我也会修。");
    RunFor(0.5);
    EXPECT_FALSE(option->ISDisplay()) << "the committed choice closes";
    // The branch point after it enters the workshop with the apprentice.
    ASSERT_TRUE(ReadUntil("穿过后院的长廊"));
    EXPECT_EQ(read->CurrChapterInfo().chapterid, compiled.chapterIds.at("workshop1"));
    for (auto* toast : screens->All<MsgUIToast>(ChannelUI::UIShowToast))
        ADD_FAILURE() << "toast: " << toast->Text;
}

// The title card shows the chapter being opened: its own number and title,
// and no number for a branch.
TEST_F(SampleStoryReadingTest, TheChapterCardShowsEachChaptersOwnNumberAndTitle)
{
    struct Case { const char* chapter; const char* title; std::string number; };
    for (const auto& c : std::initializer_list<Case> {
             { "c1", "雨夜来客", std::string(UIPictures::CHAPTER_NUMBER_PREFIX) + "1" },
             { "c2", "钟楼", std::string(UIPictures::CHAPTER_NUMBER_PREFIX) + "2" },
             { "attic1", "阁楼的暗影", "" } }) {
        JStartRead start;
        start.chapterinfo = *GlobalGameConfig::Instance().mResData.GetChapterMapByID(compiled.chapterIds.at(c.chapter));
        start.rootchapterinfo = *GlobalGameConfig::Instance().mResData.GetChapterMapByID(compiled.chapterIds.at("r1"));
        read->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, start));
        view->Display();
        ASSERT_TRUE(Until([&] { return view->mChapterSplash->Running(); }, 10)) << c.chapter;
        EXPECT_EQ(view->mChapterSplash->mTVTitle->Text(), c.title);
        EXPECT_EQ(UIReadChapterSplash::NumberPictureOf(start.chapterinfo), c.number) << c.chapter;
        ASSERT_TRUE(Until([&] { return !view->mChapterSplash->Running(); }, 10)) << c.chapter;
    }
}

// Fast reading from the start of a chapter runs on to its first choice: no
// attribute check, scene mark or naming puts it back to normal reading, and
// the background shown at the choice is the choice's own.
TEST_F(SampleStoryReadingTest, FastReadingRunsToTheFirstChoiceWithItsBackground)
{
    auto* input = Node::Create("Input")->AddComponent<NameInputStandIn>();
    struct Case { const char* chapter; const char* choice; const char* background; };
    for (const auto& c : std::initializer_list<Case> { { "c1", "take_case", "bg/office_rain.png" },
             { "c2", "search", "bg/clock_room.png" } }) {
        SCOPED_TRACE(c.chapter);
        const size_t before = recorder->shown.size();
        JStartRead start;
        start.chapterinfo = *GlobalGameConfig::Instance().mResData.GetChapterMapByID(compiled.chapterIds.at(c.chapter));
        start.rootchapterinfo = *GlobalGameConfig::Instance().mResData.GetChapterMapByID(compiled.chapterIds.at("r1"));
        read->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, start));
        view->Display();
        ASSERT_TRUE(UntilShown(before + 1));
        view->OnFastClick();
        ASSERT_EQ(UIRead::mReadState, eReadingState::Fast);
        std::string stoppedAt;
        ASSERT_TRUE(Until([&] {
            if (option->ISDisplay())
                return true;
            if (UIRead::mReadState != eReadingState::Fast && stoppedAt.empty() && Last().conid != compiled.nodeIds.at(c.choice))
                stoppedAt = Last().Cont() + " (type " + std::to_string(Last().type) + ")";
            return !stoppedAt.empty();
        }, 60)) << "fast reading reaches the choice";
        EXPECT_EQ(stoppedAt, "") << "fast reading stopped before the choice";
        EXPECT_EQ(Last().conid, compiled.nodeIds.at(c.choice));
        // The picture of the choice's own scene, once it has been decoded.
        ASSERT_TRUE(Until([&] { return view->mIVBack->GetTexture() != nullptr && view->mPreBGPath == c.background; }, 30))
            << view->mPreBGPath;
        RunFor(1.5);
        EXPECT_EQ(view->mPreBGPath, c.background);
        ASSERT_TRUE(view->mIVBack->GetTexture());
        EXPECT_NE(view->mIVBack->GetTexture()->name.find(c.background), std::string::npos) << view->mIVBack->GetTexture()->name;
        // Leave the choice for the next chapter's run.
        read->SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
        RunFrames(2);
        UIRead::mReadState = eReadingState::Normal;
    }
    EXPECT_EQ(input->asked, 1) << "the naming in the first chapter asked for the name";
    // From the naming on, the lead speaks under the name given (the story's proposal 炽念).
    int spoken = 0;
    for (const auto& con : recorder->shown)
        if (con.roledata.say.roleid == 1 && con.chapterid == compiled.chapterIds.at("c1")) {
            EXPECT_EQ(con.roledata.say.name, "炽念") << con.Cont();
            ++spoken;
        }
    EXPECT_GT(spoken, 0);
}
