// Reading end to end: small stories from tests/e2e/stories are compiled with
// the story compiler, served by the real storyserver on loopback, and read by
// the client's own components on the headless backend: the main menu's login
// and start, the reading controller, the reading screen and the choice panel,
// the content loader and the voice player.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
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
#include "reading/BtnTxtHelper.h"
#include "reading/OptionCountDown.h"
#include "reading/ToggleImageHelper.h"
#include "reading/TypewriterText.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "reading/UIReadChapterSplash.h"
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
// Characters outside ASCII take multi-byte text through the account's creation and the login.
constexpr const char* kPassword = "雾港secret";
// Nothing listens here: requests sent to it fail at once, on loopback.
constexpr const char* kDeadServer = "http://127.0.0.1:1";

// What the reading screen was handed, and when (game time).
class ShownRecorder : public UIShowBase {
public:
    // Holds a copy of the content, because tests compare lines long after the message that brought
    // them has been handled.
    struct Shown {
        double time;
        JConInfo con;
    };
    // Grows by one entry per content message, in order of arrival. The pages of a split node are
    // separate entries that share a conid.
    std::vector<Shown> shown;
    void Start() override
    {
        // Messages are received from here on, so the node needs its first frames before reading
        // starts; Open runs two after adding it.
        MsgIds = { ChannelUI::UIReadingContent };
        RegistMsg(MsgIds);
    }
    // The cast to MsgUIOption relies on the single channel registered in Start. Listening to
    // another channel would need a check of MsgId first.
    void AnalysisMsg(MsgBase& msg) override { shown.push_back({ engine::Time::time, msg.As<MsgUIOption>().Con }); }
};

// Puts a compiled story, a running server and the client's reading components together for one
// test. Open has to come first: it fills the paths, ids and component pointers the helpers use.
// After it a test starts reading, acts through Tap, Pick or Choose, and compares what the recorder
// and the catchers collected.
class ReadingE2ETest : public e2e::ClientTest {
protected:

    // Compiles the story, starts the server on it and puts the client's
    // reading components on the bus, logged in and on the main menu.
    void Open(const std::string& storyFile)
    {
        assets = work.File("assets");
        const std::string story = work.File("story-server");
        // One compile fills two places, the client's assets and the server's story directory, with
        // the key the server uses, and leaves the ids in compiled. A fatal failure inside a helper
        // ends just that helper; the macro makes Open stop as well.
        ASSERT_NO_FATAL_FAILURE(e2e::CompileStory(storyFile, server.PayloadKey(), assets, story, compiled));
        // Ends in a slash because file names are appended to it directly, as in filesCache +
        // "voice/page1.wav".
        filesCache = assets + "/CS/FilesCache/";
        // Silent files of a known length stand in for recordings, so that a test can work out when
        // a voice ends.
        e2e::WriteSilence(filesCache + "voice/page1.wav", kVoiceSeconds);
        e2e::WriteSilence(filesCache + "voice/page2.wav", kVoiceSeconds);
        e2e::WriteSilence(filesCache + "bgm/snow.wav", 1.0);

        ASSERT_TRUE(server.AddUser(kAccount, kPassword));
        ASSERT_TRUE(server.Start(story));
        serverUrl = e2e::Url(server);

        ASSERT_NO_FATAL_FAILURE(e2e::SetUpClient(server, {}, work.File("data"), work.File("prefs.json"), assets, "e2e-reader"));
        PointAt(serverUrl);
        ASSERT_NO_FATAL_FAILURE(e2e::LoadGameData(filesCache + storyc::StoryCompiler::kGameDataFile));
        // The version check's settings, which the start-up road would have
        // fetched: with them the requests carry the reader's account.
        GlobalGameConfig::Instance().mConfigData.config.emplace();

        Node* root = centerNode;
        e2e::AddRequests(root);
        Node::Create("Loader", root)->AddComponent<ResLocalFilesHelperNew>();
        Node::Create("Voice", root)->AddComponent<AudioVoicePlayer>();
        menu = e2e::AddMainMenu(Root());
        // AddReading returns the controller and the screen together; tie puts them into the two
        // members.
        std::tie(read, view) = e2e::AddReading(Root());
        // Keeps the names of tracked events in order and drops their parameters.
        read->mTrackEvent = [this](const std::string& event, const std::map<std::string, std::string>&) { events.push_back(event); };
        option = e2e::AddOptions(Root());
        recorder = Node::Create("Shown")->AddComponent<ShownRecorder>();
        // Collects the messages for these channels so that tests can look at what was asked for.
        // No dialog or toast panel is created here, so the collected message is what shows that
        // one was wanted.
        screens = Node::Create("Screens")->AddComponent<Catcher<UIBase>>(std::vector<uint16_t> { ChannelUI::UIShowDialogSure,
            ChannelUI::UIShowMenuControl, ChannelUI::UIShowToast, ChannelUI::UIShowOption, ChannelUI::UIClearOptionSelect,
            ChannelUI::UIEndOptionSelect, ChannelUI::UIShowInputName, ChannelUI::UIShowAttrChange, ChannelUI::UIFinishState });
        logic = Node::Create("Companions")->AddComponent<Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::LogicDialyEntry });
        audio = Node::Create("Audio")->AddComponent<Catcher<AudioBase>>(std::vector<uint16_t> { ChannelAudio::BGM });
        RunFrames(2);

        NetCommands::AccountLogin(kAccount, kPassword).Send(menu);
        // The menu's control message with the novel's data marks the end of the login. Reading
        // must not be started before it.
        ASSERT_TRUE(Until([&] { return !screens->All<MsgData<JNovelInfo>>(ChannelUI::UIShowMenuControl).empty(); }));
    }

    // Starts (or, with `replay` false, continues) reading as the menu's buttons do.
    void StartReading(bool replay = true) { NetCommands::StartRead(replay).Send(menu); }

    // Changes the address in the middle of a test: to kDeadServer to make the next request fail,
    // and back to serverUrl to let it through.
    void PointAt(const std::string& url) { e2e::PointAt(url); }

    template <class Pred>
    bool Until(Pred done, double seconds = 30) { return backend.RunUntil(done, seconds, 0.0005); }

    size_t ShownCount() const { return recorder->shown.size(); }
    // Needs at least one shown line, since back() on an empty vector is undefined. Tests wait with
    // UntilShown first; ReadUntil checks for an empty list itself. The reference points into the
    // vector and may dangle once another line is shown.
    const JConInfo& Last() const { return recorder->shown.back().con; }
    // Succeeds with n lines or more, so a test that wants to rule out an extra line has to compare
    // ShownCount as well.
    bool UntilShown(size_t n, double seconds = 30) { return Until([&] { return ShownCount() >= n; }, seconds); }
    // Ids are given out by the compiler, so tests name nodes by their label in the story. An
    // unknown label throws instead of yielding a made-up id.
    int Id(const std::string& label) const { return compiled.nodeIds.at(label); }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (auto& s : recorder->shown)
            out.push_back(s.con.Cont());
        return out;
    }
    // Copies the texts in order of arrival. The list is empty when no toast was asked for, so
    // check that before taking the last one.
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : screens->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    // The reader's tap on the text, after the click guard has passed.
    void Tap()
    {
        // Runs a little past the guard, which would otherwise swallow the tap. The tap goes
        // straight to the screen's handler and not through the pointer events.
        RunFor(UIRead::CLICK_GUARD_SECONDS + 0.05);
        view->OnNextClick();
    }
    // Waits until the node's text has been typed out.
    bool UntilTyped() { return Until([&] { return !view->ISRunningText(); }, 10); }
    // The reader's pick of option `index` once the options can be picked.
    void Pick(size_t index)
    {
        // The size is checked before the element is reached, so the wait can begin while the panel
        // is still empty.
        ASSERT_TRUE(Until([&] { return option->Options().size() > index && option->Options()[index]->mToggle->IsInteractable(); }, 5));
        // Submitting flips the toggle: a second Pick of the same option takes the mark off again.
        option->Options()[index]->mToggle->OnSubmit();
        RunFrames(1);
    }
    // Reads from a choice node on: waits for the choice, picks, and waits for the next node.
    void Choose(size_t index)
    {
        ASSERT_TRUE(Until([&] { return option->ISDisplay() && !option->Options().empty(); }, 10));
        // Counted before the pick, because the answer's line may arrive during the frame that Pick
        // runs.
        size_t before = ShownCount();
        Pick(index);
        ASSERT_TRUE(UntilShown(before + 1, 10));
    }
    // Reads on with taps until a node with this text is shown.
    bool ReadUntil(const std::string& text, int maxTaps = 20)
    {
        // Looks at the current line before tapping, so a text that is already shown costs no tap.
        // Gives up with false when a tap brings no new line within ten seconds, as at a choice,
        // where taps do nothing.
        for (int i = 0; i < maxTaps; ++i) {
            if (!recorder->shown.empty() && Last().Cont() == text)
                return true;
            size_t before = ShownCount();
            // A tap during typing would just complete the line; waiting first makes each tap read
            // on.
            UntilTyped();
            Tap();
            if (!UntilShown(before + 1, 10))
                return false;
        }
        // The last tap's line has not been compared yet. With maxTaps 1, the loop compares line A,
        // taps, and ends with line B on screen; B is checked here.
        return !recorder->shown.empty() && Last().Cont() == text;
    }

    // Has to be clearly longer than the delay by length: a text shorter than ten waits (0 + 1) ×
    // 0.7 = 0.7 s, so going on after two seconds can only be the voice's doing.
    static constexpr double kVoiceSeconds = 2.0;

    servertest::ServerProcess server;
    testkit::TempDir work;
    // Filled by Open; gives the ids of nodes, chapters and options by their label in the story.
    storyc::CompiledStory compiled;
    std::string assets, filesCache, serverUrl;
    // These point at components that live on nodes in the scene. The fixture does not delete them,
    // and they are null until Open has run.
    LogicMainMenu* menu = nullptr;
    LogicRead* read = nullptr;
    UIRead* view = nullptr;
    UIOption* option = nullptr;
    ShownRecorder* recorder = nullptr;
    Catcher<UIBase>* screens = nullptr;
    Catcher<LogicBase>* logic = nullptr;
    Catcher<AudioBase>* audio = nullptr;
    std::vector<std::string> events;
};

} // namespace

// ---- reading a chapter ----

TEST_F(ReadingE2ETest, NormalReadingWaitsForEachTapAndIgnoresTapsWhileLoading)
{
    Open("reading.story");
    StartReading();
    // The splash and the chapter's loading swallow taps.
    for (int i = 0; i < 4; ++i) {
        // Four taps, at about 0.5, 1, 1.5 and 2 s after the request to start.
        RunFor(0.5);
        view->OnNextClick();
    }
    ASSERT_TRUE(UntilShown(1));
    EXPECT_EQ(Last().conid, Id("first"));
    EXPECT_TRUE(Last().FirstShowCon);
    ASSERT_TRUE(UntilTyped());
    // A tap that had been kept instead of dropped would bring the second line within this pause.
    RunFor(2.0);
    EXPECT_EQ(ShownCount(), 1u) << "a tap during loading must not read on";

    // A tap while a line is typed completes it; only the next tap reads on.
    Tap();
    ASSERT_TRUE(UntilShown(2));
    // Tap waits out the click guard before it acts, so this line has to take longer to type than
    // the guard lasts; a much shorter text would break the test.
    ASSERT_TRUE(view->ISRunningText());
    Tap();
    EXPECT_FALSE(view->ISRunningText()) << "the tap completed the typing";
    RunFor(1.0);
    EXPECT_EQ(ShownCount(), 2u) << "completing the text does not read on";
    ASSERT_TRUE(ReadUntil("最后一句。"));
    // The whole list is compared, so a skipped, repeated or reordered line fails here even if the
    // last one was reached.
    EXPECT_EQ(Texts(), (std::vector<std::string> { "雨下得很大。", "窗外的灯一盏一盏地灭了，只剩下街角那一盏还亮着光。", "第一页。", "第二页。", "最后一句。" }));
}

TEST_F(ReadingE2ETest, SplitPagesEachPlayTheirOwnVoice)
{
    Open("reading.story");
    // Added after Open and before reading starts, so that it is listening by the time the first
    // page with a voice is shown.
    auto* voices = Node::Create("Voices")->AddComponent<Catcher<AudioBase>>(std::vector<uint16_t> { ChannelAudio::EffectRole });
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    ASSERT_TRUE(ReadUntil("第一页。"));
    ASSERT_TRUE(ReadUntil("第二页。"));
    ASSERT_TRUE(Until([&] {
        // A message may carry a null clip, which has no name to look at; such messages are passed
        // over here and in the count below.
        for (auto* m : voices->All<MsgData<std::shared_ptr<engine::AudioClip>>>(ChannelAudio::EffectRole))
            if (m->data && m->data->Name().find("page2") != std::string::npos)
                return true;
        return false;
    }, 120));
    std::vector<std::string> played;
    for (auto* m : voices->All<MsgData<std::shared_ptr<engine::AudioClip>>>(ChannelAudio::EffectRole))
        if (m->data)
            played.push_back(m->data->Name());
    // Exactly two: neither page played its voice twice, and the lines without a voice played none.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_NE(played[0].find("page1"), std::string::npos) << played[0];
    EXPECT_NE(played[1].find("page2"), std::string::npos) << played[1];
    // Entries 0 and 1 are the two lines before the pages, so 2 and 3 are the pages.
    EXPECT_EQ(recorder->shown[2].con.conid, recorder->shown[3].con.conid) << "two pages of one node";
}

TEST_F(ReadingE2ETest, AutomaticReadingWaitsByLengthOrForTheVoice)
{
    Open("reading.story");
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    view->OnAutoClick();
    ASSERT_EQ(UIRead::mReadState, eReadingState::Auto);

    // Each line without a voice stays (⌊length / 10⌋ + 1) × 0.7 s after its text is typed.
    for (size_t n = 1; n <= 2; ++n) {
        ASSERT_TRUE(UntilShown(n));
        ASSERT_TRUE(UntilTyped());
        // Read as soon as the typing is seen to end, because the delay by length begins there and
        // not when the line appears.
        const double typed = engine::Time::time;
        const int length = recorder->shown[n - 1].con.TextLength;
        ASSERT_TRUE(UntilShown(n + 1, 10));
        const double waited = recorder->shown[n].time - typed;
        // The division is whole-numbered. A length of 24 gives 24 / 10 = 2, plus 1 is 3, times 0.7
        // s is 2.1 s; a length of 9 gives 0.7 s.
        EXPECT_NEAR(waited, (length / 10 + 1) * UIRead::AUTO_SECONDS_PER_TEN_CHARS, 0.1) << "node " << n << " length " << length;
    }
    // A page with a voice goes on at the voice's end, well after the length's delay.
    const double pageShown = recorder->shown[2].time;
    ASSERT_TRUE(UntilShown(4, 10));
    EXPECT_NEAR(recorder->shown[3].time - pageShown, kVoiceSeconds, 0.3);
    ASSERT_TRUE(Until([&] { return Last().Cont() == "天晴了。"; }, 30)) << "auto reading reads into the next chapter";
}

TEST_F(ReadingE2ETest, AutomaticReadingGoesOnAcrossAPageWhoseVoiceIsMissing)
{
    Open("reading.story");
    // Open has just written this file, so it has to be removed after Open and before reading gets
    // to the page.
    std::filesystem::remove(filesCache + "voice/page2.wav");
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    view->OnAutoClick();
    ASSERT_TRUE(Until([&] { return ShownCount() >= 4 && Last().Cont() == "第二页。"; }, 30));
    ASSERT_TRUE(Until([&] { return Last().Cont() == "最后一句。"; }, 30)) << "the page without its voice reads on";
}

TEST_F(ReadingE2ETest, FastReadingRunsThroughWithoutVoices)
{
    Open("reading.story");
    auto* voices = Node::Create("Voices")->AddComponent<Catcher<AudioBase>>(std::vector<uint16_t> { ChannelAudio::EffectRole });
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    const double start = engine::Time::time;
    view->OnFastClick();
    ASSERT_TRUE(Until([&] { return ShownCount() >= 5; }, 10));
    // Two seconds is the length of a single voice, so the run cannot have waited for even one of
    // them.
    EXPECT_LT(engine::Time::time - start, 2.0);
    // A message on this channel is allowed as long as its clip is null.
    for (auto* m : voices->All<MsgData<std::shared_ptr<engine::AudioClip>>>(ChannelAudio::EffectRole))
        EXPECT_EQ(m->data, nullptr) << "fast reading plays no voice";
}

TEST_F(ReadingE2ETest, TheNextChapterOfANewRootChapterShowsItsSplash)
{
    Open("reading.story");
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    ASSERT_TRUE(ReadUntil("最后一句。"));
    UntilTyped();
    // The last line is typed out, so this tap leaves the chapter instead of completing the text.
    Tap();
    ASSERT_NE(view->mChapterSplash, nullptr);
    ASSERT_TRUE(Until([&] { return view->mChapterSplash->Running(); }, 10));
    EXPECT_EQ(view->mChapterSplash->mTVTitle->Text(), "新的一天") << "the chapter's own title";
    // Taken when the splash is first seen running, which may be slightly after it began; hence 2.9
    // and not 3 below.
    const double splash = engine::Time::time;
    ASSERT_TRUE(Until([&] { return Last().Cont() == "天晴了。"; }, 10));
    EXPECT_GE(engine::Time::time - splash, 2.9) << "the splash stays 3 s";
    // The root chapter and the chapter being read are tracked apart, and both must have moved on.
    EXPECT_EQ(read->RootChapterInfo().chapterid, compiled.chapterIds.at("r2"));
    EXPECT_EQ(read->CurrChapterInfo().chapterid, compiled.chapterIds.at("c2"));
    EXPECT_TRUE(Last().FirstShowCon);
    // Events of the whole reading are searched, as others may come before or after this one.
    bool duration = false;
    for (auto& e : events)
        duration |= e == "#chapter_duration";
    EXPECT_TRUE(duration);
}

TEST_F(ReadingE2ETest, ResumingCarriesTheSceneOntoTheStartNode)
{
    Open("resume.story");
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    ASSERT_TRUE(ReadUntil("还要往下读吗？"));
    UntilTyped();
    Choose(0);
    // The server keeps the reader's place at the committed choice; leaving
    // and coming back resumes there.
    read->SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
    RunFrames(2);
    // Music from the first reading would otherwise satisfy the wait below. The recorder is not
    // cleared, so the count in the next line does the same job for the shown lines.
    audio->got.clear();
    size_t before = ShownCount();
    StartReading(false);
    ASSERT_TRUE(UntilShown(before + 1));
    // Refers into the recorder's list, so it is used up before more frames run and the list can
    // grow.
    const JConInfo& resumed = Last();
    EXPECT_EQ(resumed.conid, Id("four"));
    EXPECT_EQ(resumed.bginfo.BgFile(), "black");
    EXPECT_EQ(resumed.bgmfile, "bgm/snow.wav");
    EXPECT_EQ(resumed.skyinfo.skyid, 3) << "snow";
    // The screen's own record of the background has to agree with the one in the resumed content.
    EXPECT_EQ(view->mPreBGPath, "black");
    // The music is decoded off the main thread: wait in real time, not only frames.
    ASSERT_TRUE(Until([&] { return !audio->All<MsgData<std::shared_ptr<engine::AudioClip>>>(ChannelAudio::BGM).empty(); }, 120));
    auto* bgm = audio->All<MsgData<std::shared_ptr<engine::AudioClip>>>(ChannelAudio::BGM).back();
    ASSERT_NE(bgm->data, nullptr);
    EXPECT_NE(bgm->data->Name().find("snow"), std::string::npos);
    // The position still names the chapter's first node, although reading came back at a later
    // one.
    EXPECT_EQ(read->CurrentPosition().firstConid, Id("one"));
}

namespace {

// ---- data errors ----

struct DataErrorCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture; what they need comes
    // in as arguments. It runs between Open and StartReading, when the files exist and have not
    // been read for this chapter.
    void (*spoil)(const std::string& filesCache, const storyc::CompiledStory& compiled);
    const char* text;
};
// Test listings show the case by name, not as raw bytes.
void PrintTo(const DataErrorCase& c, std::ostream* out) { *out << c.name; }

// Takes the whole reading fixture and adds the case, which the test gets from GetParam.
class ReadingDataErrorTest : public ReadingE2ETest, public ::testing::WithParamInterface<DataErrorCase> { };

std::string ContentFile(const std::string& filesCache, const storyc::CompiledStory& compiled)
{
    return filesCache + storyc::StoryCompiler::ContentFileOf(compiled.chapterIds.at("c1"));
}

// The three cases break the data one step later each time: no chapter entry, an entry without its
// file, and a file holding an empty list. Each has its own text, so the dialog tells which step
// failed. The last argument turns the case's name into the test's name, which GoogleTest wants
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Spoiled, ReadingDataErrorTest,
    ::testing::Values(
        DataErrorCase { "ChapterUnknown", [](const std::string&, const storyc::CompiledStory&) { GlobalGameConfig::Instance().mResData.chapter.clear(); },
            "获取章节信息失败，请联系工作人员进行数据更新，按确定退出" },
        DataErrorCase { "ContentFileMissing",
            [](const std::string& cache, const storyc::CompiledStory& c) { std::filesystem::remove(ContentFile(cache, c)); },
            "获取章节内容失败，请联系工作人员进行数据更新，按确定退出" },
        DataErrorCase { "ContentListEmpty",
            [](const std::string& cache, const storyc::CompiledStory& c) { std::ofstream(ContentFile(cache, c)) << "[]"; },
            "获取内容数据失败，请联系工作人员进行数据更新，按确定退出" }),
    [](const ::testing::TestParamInfo<DataErrorCase>& info) { return std::string(info.param.name); });

} // namespace

// Spoils the data after the client is ready, then expects a dialog that leaves the reader no way
// but to confirm, before a single line is shown.
TEST_P(ReadingDataErrorTest, ShowsTheQuittingDialog)
{
    Open("reading.story");
    GetParam().spoil(filesCache, compiled);
    StartReading();
    ASSERT_TRUE(Until([&] { return !screens->All<MsgUIDialog>(ChannelUI::UIShowDialogSure).empty(); }, 10));
    auto* dialog = screens->All<MsgUIDialog>(ChannelUI::UIShowDialogSure).back();
    EXPECT_EQ(dialog->ShowText, GetParam().text);
    EXPECT_FALSE(dialog->ShowFalse);
    EXPECT_FALSE(dialog->CanClickDismiss);
    EXPECT_EQ(ShownCount(), 0u);
    // Checked before the call, because calling an empty function object would throw and hide the
    // real failure.
    ASSERT_TRUE(dialog->FunSure);
    dialog->FunSure();
    // Confirming sets a request to quit; the process itself runs on, so the test can still look at
    // it.
    EXPECT_TRUE(engine::Engine::Instance().QuitRequested());
}

// ---- choices ----

namespace {

class ReadingChoiceTest : public ReadingE2ETest {
protected:
    // Picks option `index` of the choice on screen; a toggle left on by a
    // failed commit is turned off first.
    void PickAgain(size_t index)
    {
        // If the toggle was still on, this submit turns it off and the one below turns it on
        // again; if it was off, one submit is enough.
        Pick(index);
        if (option->Options()[index]->mToggle->IsOn())
            return;
        Pick(index);
    }
    bool OptionsAre(std::vector<std::string> titles) const
    {
        // Comparing the sizes first keeps the loop within the options. A panel that is not up yet
        // gives false, so the method can serve as the condition of a wait.
        if (!option->ISDisplay() || option->Options().size() != titles.size())
            return false;
        for (size_t i = 0; i < titles.size(); ++i)
            if (option->Options()[i]->mTVCont->Text() != titles[i])
                return false;
        return true;
    }
    // Counts from the moment the catcher was added, whatever the message carries; a comparison
    // adds 1 when it is true and 0 otherwise.
    int Count(uint16_t id) const
    {
        int n = 0;
        for (auto& m : screens->got)
            n += m->MsgId == id;
        return n;
    }
};

} // namespace

TEST_F(ReadingChoiceTest, ASingleChoicePlaysItsRepliesBeforeTheNextNode)
{
    Open("choices.story");
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    ASSERT_TRUE(Until([&] { return OptionsAre({ "问他是谁", "走开" }); }, 10));
    // The choice holds the reader: taps on the text do nothing.
    Tap();
    Tap();
    RunFor(0.5);
    EXPECT_EQ(ShownCount(), 1u);

    // One pick commits a single choice; there is no button to press, unlike in the multiple
    // choice.
    Choose(0);
    EXPECT_EQ(Count(ChannelUI::UIEndOptionSelect), 1);
    EXPECT_EQ(Last().Cont(), "是我。");
    EXPECT_EQ(Last().type, static_cast<int>(eConType::Reply201));
    EXPECT_EQ(Last().roledata.say.name, "苏晚");
    // A reply points back at the node it answers through pconid, and the next check shows that
    // this node is the one kept as the reader's place.
    EXPECT_EQ(Last().pconid, Id("door"));
    EXPECT_EQ(read->CurrentPosition().conid, Id("door")) << "a reply is saved as the node it answers";
    RunFor(3.0);
    EXPECT_EQ(ShownCount(), 2u) << "each reply waits for its tap";
    ASSERT_TRUE(ReadUntil("他没有再说话。"));
    EXPECT_EQ(Last().type, static_cast<int>(eConType::Aside0)) << "a reply without characters is narration";
    ASSERT_TRUE(ReadUntil("雨停了。"));
    EXPECT_EQ(Texts(), (std::vector<std::string> { "门口站着一个人。", "是我。", "他没有再说话。", "雨停了。" }));
}

TEST_F(ReadingChoiceTest, AMultipleChoiceNeedsTwoPicksAndSendsThemInOrder)
{
    Open("choices.story");
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    Choose(1);
    ASSERT_TRUE(ReadUntil("雨停了。"));
    ASSERT_TRUE(ReadUntil("先查哪里？"));
    ASSERT_TRUE(Until([&] { return OptionsAre({ "书房", "厨房", "花园" }); }, 10));
    // In a multiple choice a pick just marks the option; the button commits, and it refuses here
    // because one mark is fewer than two.
    Pick(0);
    option->mBtnSure->onClick.Invoke();
    RunFrames(2);
    EXPECT_EQ(Toasts().back(), "多选至少选择两个选项噢");
    RunFor(0.5);
    const size_t before = ShownCount();
    EXPECT_EQ(Last().Cont(), "先查哪里？") << "one pick commits nothing";
    // The first pick is still marked after the refusal, so these two make three.
    Pick(1);
    Pick(2);
    // The list holds option ids in the order they were picked, not in the order on screen by rule;
    // here both happen to agree.
    EXPECT_EQ(option->mSelectOptionList, (std::vector<int> { compiled.optionIds.at("search.study"),
                                             compiled.optionIds.at("search.kitchen"), compiled.optionIds.at("search.garden") }));
    option->mBtnSure->onClick.Invoke();
    // The server answers the ordered combination of the three picks.
    ASSERT_TRUE(UntilShown(before + 1, 10));
    EXPECT_EQ(Last().Cont(), "三处都查过了。");
}

TEST_F(ReadingChoiceTest, ATimedChoicePicksTheFirstOptionWhenTimeRunsOut)
{
    Open("choices.story");
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    Choose(1);
    ASSERT_TRUE(ReadUntil("雨停了。"));
    ASSERT_TRUE(ReadUntil("先查哪里？"));
    ASSERT_TRUE(Until([&] { return OptionsAre({ "书房", "厨房", "花园" }); }, 10));
    // The garden first and then the study: the reverse of their order on screen, which leads to
    // another answer than the three picks in screen order.
    Pick(2);
    Pick(0);
    option->mBtnSure->onClick.Invoke();
    ASSERT_TRUE(Until([&] { return Last().Cont() == "随便看了看。"; }, 10)) << "another order, another answer";
    ASSERT_TRUE(ReadUntil("快选！"));
    ASSERT_TRUE(Until([&] { return OptionsAre({ "左边", "右边" }); }, 10));
    const double shown = engine::Time::time;
    ASSERT_NE(option->mCountDownHelper, nullptr);
    ASSERT_TRUE(Until([&] { return !option->mCountDownHelper->IsRunning(); }, 10));
    // One second before the count-down starts, then its two seconds. Measured
    // to the clock's end, not to the answer: the commit's round trip to the
    // server takes as long as a busy machine makes it.
    EXPECT_NEAR(engine::Time::time - shown, 1.0 + 2.0, 0.25);
    // The test made no pick, so this answer can only come from the first option being taken when
    // the clock ran out.
    ASSERT_TRUE(Until([&] { return Last().Cont() == "你选了左边。"; }, 10));
}

TEST_F(ReadingChoiceTest, AFailedCommitClearsTheMarksAndTheReaderChoosesAgain)
{
    Open("choices.story");
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    ASSERT_TRUE(Until([&] { return OptionsAre({ "问他是谁", "走开" }); }, 10));
    // Switched once the options are on screen, so that the commit is the request that fails and
    // not the loading before it.
    PointAt(kDeadServer);
    Pick(0);
    // rfind with position 0 tests whether the toast starts with this prefix; the rest is the
    // error's own text, which is not fixed.
    ASSERT_TRUE(Until([&] { return !Toasts().empty() && Toasts().back().rfind("错误: ", 0) == 0; }, 15)) << Toasts().size();
    EXPECT_EQ(Count(ChannelUI::UIClearOptionSelect), 1);
    for (auto* helper : option->Options())
        EXPECT_FALSE(helper->mTxtColorHelper && helper->mTxtColorHelper->mSelect) << "every mark is cleared";
    RunFor(1.0);
    EXPECT_EQ(ShownCount(), 1u) << "reading stays at the choice";
    EXPECT_TRUE(option->ISDisplay());

    PointAt(serverUrl);
    const size_t before = ShownCount();
    // Works whether the failed commit left the toggle on or off.
    PickAgain(0);
    ASSERT_TRUE(UntilShown(before + 1, 10));
    EXPECT_EQ(Last().Cont(), "是我。");
}

// ---- nodes released by their own action ----

TEST_F(ReadingE2ETest, TapsOnNodesThatReleaseThemselvesSkipNothing)
{
    Open("actions.story");
    // A catcher for this one channel, so that waiting for its list to fill means waiting for the
    // input box.
    auto* input = Node::Create("Input")->AddComponent<Catcher<UIBase>>(std::vector<uint16_t> { ChannelUI::UIShowInputName });
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    UntilTyped();
    Tap();
    // Naming: the input box, not a tap, goes on. A tap that lands anyway
    // (a stray release, as a line timer would send) must not read on.
    ASSERT_TRUE(UntilShown(2));
    EXPECT_EQ(Last().type, static_cast<int>(eConType::NameEditr104));
    // Sends the request to read on straight to the controller, past the screen and its click
    // guard.
    read->SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent));
    RunFor(0.5);
    EXPECT_EQ(ShownCount(), 2u);
    ASSERT_TRUE(Until([&] { return !input->got.empty(); }, 5));
    auto* ask = input->All<MsgUIInputName>(ChannelUI::UIShowInputName).front();
    EXPECT_EQ(ask->Text, "炽念");
    // Calls what the input box would call when the reader confirms a name; this is what releases
    // the node.
    ask->ActionSure("小林");
    ASSERT_TRUE(UntilShown(3, 10));
    EXPECT_EQ(Last().Cont(), "我来了。");
    ASSERT_FALSE(read->RoleNameList().empty());
    EXPECT_EQ(read->RoleNameList().back().rolename, "小林");
    RunFor(1.0);
    EXPECT_EQ(ShownCount(), 3u);

    // A name change: a tap during its request, then its answer, release once.
    UntilTyped();
    Tap();
    ASSERT_TRUE(UntilShown(4));
    EXPECT_EQ(Last().type, static_cast<int>(eConType::ChangeCharacter101));
    // Arrives while the name change is being requested. If both this and the answer released the
    // node, a sixth line would follow the fifth, which the pause below would show.
    read->SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent));
    ASSERT_TRUE(UntilShown(5, 10));
    EXPECT_EQ(Last().Cont(), "你好。");
    EXPECT_EQ(Last().roledata.say.name, "苏小姐") << "the revealed name is the speaker's";
    RunFor(1.5);
    EXPECT_EQ(ShownCount(), 5u) << "the answer after the tap must not release the next line";

    // An attribute check reads on once its changes are shown, and only then.
    UntilTyped();
    Tap();
    ASSERT_TRUE(UntilShown(6));
    EXPECT_EQ(Last().type, static_cast<int>(eConType::Property103));
    read->SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent));
    ASSERT_TRUE(UntilShown(7, 10));
    EXPECT_EQ(Last().Cont(), "检查之后。");
    auto changes = screens->All<MsgUIAttrChange>(ChannelUI::UIShowAttrChange);
    // One message for one check: the extra request to read on must not have run it twice.
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_FALSE(changes[0]->skulist.empty());
    RunFor(1.5);
    EXPECT_EQ(ShownCount(), 7u);

    // A check that brings the attribute to its death reads the death chapter.
    UntilTyped();
    Tap();
    ASSERT_TRUE(Until([&] { return Last().Cont() == "你倒下了。"; }, 10));
    EXPECT_EQ(read->CurrChapterInfo().chapterid, compiled.chapterIds.at("dead"));
    // Looks through all shown lines, since the forbidden one might have flashed by before the
    // death chapter began.
    for (auto& text : Texts())
        EXPECT_NE(text, "不该读到这一句。");
}

TEST_F(ReadingE2ETest, AFailedBranchPointRepeatsOnTheNextTapAndEntersTheBranch)
{
    Open("branches.story");
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    ASSERT_TRUE(Until([&] { return option->ISDisplay() && option->Options().size() == 2; }, 10));
    Choose(0);
    EXPECT_EQ(Last().Cont(), "你走向左边。");
    UntilTyped();
    // The line is typed out before the server goes away, so the next tap is the one that steps
    // onto the branch point and meets the failure.
    PointAt(kDeadServer);
    Tap();
    ASSERT_TRUE(UntilShown(3));
    EXPECT_EQ(Last().type, static_cast<int>(eConType::BranchPoint100));
    ASSERT_TRUE(Until([&] { return !Toasts().empty() && Toasts().back().rfind("进入支线失败,点击重试: ", 0) == 0; }, 15));
    RunFor(1.0);
    EXPECT_EQ(ShownCount(), 3u) << "a failed branch point holds the reader";
    // Tells the screen that the next tap runs the same node again instead of going to the one
    // after it.
    EXPECT_EQ(view->mNextState, eNextState::STATE_REPEAT);

    PointAt(serverUrl);
    Tap(); // steps the branch point again
    ASSERT_TRUE(Until([&] { return Last().Cont() == "小路上开满了花。"; }, 10));
    EXPECT_EQ(read->CurrChapterInfo().chapterid, compiled.chapterIds.at("side"));
    ASSERT_TRUE(ReadUntil("又回到了大路。")) << "the branch's end rejoins the main chapter";
}

TEST_F(ReadingE2ETest, ARetryChoiceGreysTheOptionAlreadyTried)
{
    Open("branches.story");
    StartReading();
    ASSERT_TRUE(UntilShown(1));
    // The right-hand road is taken so that the branch of the other test stays out of the way.
    Choose(1);
    ASSERT_TRUE(ReadUntil("又回到了大路。")) << "no branch after the right-hand road";
    ASSERT_TRUE(ReadUntil("门是锁着的。"));
    ASSERT_TRUE(Until([&] { return option->ISDisplay() && option->Options().size() == 2; }, 10));
    // Options cannot be picked the moment they appear, which is why Pick waits too. Without this
    // pause the check could fail for an option that is merely not ready yet.
    RunFor(1.2);
    for (auto* helper : option->Options())
        EXPECT_TRUE(helper->mToggle->IsInteractable()) << "nothing was tried yet";
    Choose(0);
    EXPECT_EQ(Last().Cont(), "没有人应。");
    // Knocking goes back to the chapter's start; the locked door comes round again.
    UntilTyped();
    Tap();
    ASSERT_TRUE(Until([&] { return Last().Cont() == "路口分成两条。"; }, 10));
    Choose(1);
    ASSERT_TRUE(ReadUntil("门是锁着的。"));
    ASSERT_TRUE(Until([&] { return option->ISDisplay() && option->Options().size() == 2; }, 10));
    // Here the pause matters the other way round: too early, the first option would be locked
    // simply because none is ready. That the second one can be picked shows the panel is ready by
    // now.
    RunFor(1.5);
    EXPECT_FALSE(option->Options()[0]->mToggle->IsInteractable()) << "the tried option cannot be picked";
    EXPECT_FLOAT_EQ(option->Options()[0]->mIVBack->GetColor().a, 0.5f);
    EXPECT_TRUE(option->Options()[1]->mToggle->IsInteractable());
    Choose(1);
    EXPECT_EQ(Last().Cont(), "门开了。");
}
