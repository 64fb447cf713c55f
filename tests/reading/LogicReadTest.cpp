/*
 * Drives the reading controller through whole chapters with a scripted server, a loader and a view
 * that the fixture provides. A test adds chapters, queues answers by request number with Script(),
 * starts reading and then alternates taps with waits for the next shown node. Results are read
 * from the messages caught for the screens, the sound and the other logic parts, and from the
 * requests the server saw. Caught messages pile up until `got` is cleared, so tests that loop over
 * cases either clear them or count from where they stand.
 */
#include "reading/LogicRead.h"

#include <gtest/gtest.h>

#include "net/payload/AesEncryptUtil.h"
#include "startup/GlobalPath.h"
#include "tests/reading/ReadFixture.h"

using namespace readtest;

namespace {

// Narration nodes with the ids from..to, both included, so Plain(1, 3) gives three nodes. They
// wait for nothing but a tap, which makes them the neutral filling between the nodes a test is
// about.
std::vector<JConInfo> Plain(int from, int to)
{
    std::vector<JConInfo> nodes;
    for (int id = from; id <= to; ++id)
        nodes.push_back(Node(id, eConType::Aside0, "第" + std::to_string(id) + "句"));
    return nodes;
}

JSkuInfo Sku(const char* name)
{
    JSkuInfo sku;
    sku.rolename = "甲";
    sku.skuname = name;
    return sku;
}

// A chapter with a branch id, for tests that check that the id is sent back to the server.
JChapterinfo ChapterWithBranch(int chapterid, int branchid, std::string confile)
{
    JChapterinfo chapter = Chapter(chapterid, std::move(confile));
    chapter.branchid = branchid;
    return chapter;
}

} // namespace

// ---- chapter flow ----

TEST_F(ReadTest, ReadsAChapterToItsEndAndOpensTheNextChapter)
{
    // Branch 7 belongs to chapter 1 only. Finding it in the request below shows that the request
    // describes the chapter just finished, not the one to come.
    AddChapter(ChapterWithBranch(1, 7, "c1.json"), Plain(1, 3));
    AddChapter(Chapter(2, "c2.json"), Plain(21, 22));
    JStartRead next;
    next.chapterinfo = Chapter(2, "c2.json");
    next.resulttype = 1;
    Script(50205, { Ok(engine::json::Write(next)) });

    StartRead(1);
    EXPECT_EQ(view.splashSeconds, std::vector<float> { 3.0f });
    ASSERT_TRUE(UntilShown(1));
    EXPECT_TRUE(Shown()[0]->Con.FirstShowCon);
    EXPECT_FALSE(read->ChapterLoading());

    for (size_t shown = 1; shown < 3; ++shown) {
        // A few idle frames before each tap: if a node went on by itself, the count would already
        // have grown here.
        RunFrames(3);
        EXPECT_EQ(ShownCount(), shown) << "a node waits for its tap";
        Tap();
        ASSERT_TRUE(UntilShown(shown + 1));
    }
    EXPECT_EQ(ShownConids(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE(Seen(50205).empty());

    // The third node was the last, so this tap ends the chapter: the controller asks the server
    // for the next one, loads it and shows its first node 21 without a further tap.
    Tap();
    ASSERT_TRUE(UntilShown(4));
    EXPECT_EQ(LastShownConid(), 21);
    EXPECT_EQ(read->CurrChapterInfo().chapterid, 2);
    EXPECT_TRUE(log.Contains("一章阅读完毕"));

    auto requests = Seen(50205);
    ASSERT_EQ(requests.size(), 1u);
    // The request's fields travel encrypted in the single parameter "data", so they have to be
    // decrypted and parsed before they can be compared.
    auto body = AesEncryptUtil::Decrypt(requests[0].Param("data"));
    ASSERT_TRUE(body) << body.Error();
    auto sent = engine::json::Parse<ReqNextChapter>(body.Value());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent.Value().chapterid, 1);
    EXPECT_EQ(sent.Value().branchid, 7);
    // Tapping is switched off while the next chapter is fetched and on again afterwards; exactly
    // one pair shows that no path leaves it off.
    EXPECT_EQ(view.nextClickActive, (std::vector<bool> { false, true }));

    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].name, "#chapter_duration");
    EXPECT_EQ(events[0].values["#cid"], "1");
    EXPECT_EQ(events[1].name, "#next_chapter");
    // Reading starts with the unread counts.
    EXPECT_EQ(Seen(50010).size(), 1u);
}

// A questioning scene shows a point per question: a chapter that narrates
// between its questions counts only the questions.
TEST_F(ReadTest, NodesCarryTheChaptersQuestionCount)
{
    struct Case { std::vector<int> optypes; int askCount; };
    int chapterid = 1;
    // The first chapter has three nodes of optype 10 among five, so its count is 3. The second has
    // none, and there all of its 2 nodes count.
    for (const auto& [optypes, askCount] : std::initializer_list<Case> { { { 0, 10, 0, 10, 10 }, 3 }, { { 0, 0 }, 2 } }) {
        std::vector<JConInfo> nodes;
        for (size_t i = 0; i < optypes.size(); ++i) {
            JConInfo con = Node(chapterid * 100 + int(i), eConType::Aside0, "行");
            con.optype = optypes[i];
            nodes.push_back(con);
        }
        AddChapter(Chapter(chapterid, "c" + std::to_string(chapterid) + ".json"), nodes);
        StartRead(chapterid);
        // What was shown in the chapter before is not cleared, so the wait is for one more than
        // there are now.
        ASSERT_TRUE(UntilShown(ShownCount() + 1));
        EXPECT_EQ(Shown().back()->Con.askCount, askCount) << chapterid;
        ++chapterid;
    }
}

TEST_F(ReadTest, TapsWhileAChapterLoadsAreIgnored)
{
    AddChapter(Chapter(1, "c1.json"), Plain(1, 3));
    // The loader keeps the request instead of answering it, which stretches the loading phase
    // until Release() is called.
    loader->hold = true;
    StartRead(1);
    RunFrames(3);
    ASSERT_EQ(loader->held.size(), 1u);
    EXPECT_TRUE(read->ChapterLoading());
    // Both taps come while there is no node to leave. If they were remembered, nodes 2 and 3 would
    // follow as soon as the content arrives; the five frames after the first node leave time for
    // that.
    Tap();
    Tap();
    loader->Release();
    ASSERT_TRUE(UntilShown(1));
    RunFrames(5);
    EXPECT_EQ(ShownConids(), std::vector<int> { 1 });
}

TEST_F(ReadTest, DataErrorsShowTheQuittingDialog)
{
    // Each case breaks another step on the way to the first node: finding the chapter, loading its
    // content, parsing it, and finding nodes in it. The dialog's text differs by step, and the log
    // line tells the steps apart for support.
    struct Case {
        const char* name;
        std::function<void()> setup;
        int chapterid;
        const char* text;
        const char* logLine;
    };
    std::vector<Case> cases {
        { "chapter unknown", [] { }, 9, "获取章节信息失败，请联系工作人员进行数据更新，按确定退出", "章节内容为空" },
        { "content missing", [this] { GlobalGameConfig::Instance().mResData.chapter.push_back(Chapter(9, "none.json")); },
            9, "获取章节内容失败，请联系工作人员进行数据更新，按确定退出", "获取内容为空" },
        { "content outside the data folder", [this] {
             // The loader does have this content, so the failure can only come from the path being
             // refused, not from a missing file.
             loader->files["../c9.json"] = engine::json::Write(Plain(1, 1));
             GlobalGameConfig::Instance().mResData.chapter.push_back(Chapter(9, "../c9.json")); },
            9, "获取章节内容失败，请联系工作人员进行数据更新，按确定退出", "获取内容为空" },
        { "content unreadable", [this] { AddChapter(Chapter(9, "c9.json"), {}); loader->files["c9.json"] = "[{\"conid\":"; },
            9, "获取章节内容失败，请联系工作人员进行数据更新，按确定退出", "获取内容为空" },
        { "content empty", [this] { AddChapter(Chapter(9, "c9.json"), {}); }, 9,
            "获取内容数据失败，请联系工作人员进行数据更新，按确定退出", "内容列表为空" },
    };
    for (auto& c : cases) {
        // Three cases use chapter 9; an entry left from the case before would be found first and
        // hide the error under test.
        GlobalGameConfig::Instance().mResData.chapter.clear();
        ui->got.clear();
        log.Clear();
        c.setup();
        // The message carries just an id, with an empty content file. The controller takes the
        // rest from the chapter list, which is why an unknown id fails before anything is loaded.
        sender->SendMsg(MsgData<JChapterinfo>(ChannelLogic::ShowReadWithEgg, Chapter(c.chapterid, "")));
        ASSERT_TRUE(RunUntilDone([&] { return !ui->All<MsgUIDialog>(ChannelUI::UIShowDialogSure).empty(); }, 5)) << c.name;
        auto* dialog = ui->All<MsgUIDialog>(ChannelUI::UIShowDialogSure)[0];
        EXPECT_EQ(dialog->ShowText, c.text) << c.name;
        // There is no second button and no way to dismiss the dialog by clicking beside it, so the
        // reader can only confirm. Reading cannot go on without the data.
        EXPECT_FALSE(dialog->ShowFalse) << c.name;
        EXPECT_FALSE(dialog->CanClickDismiss) << c.name;
        EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, c.logLine)) << c.name;
        EXPECT_EQ(ShownCount(), 0u) << c.name;
    }
    // The messages were cleared at the start of each case, so this is the dialog of the last one.
    // Confirming it logs the exit and asks the engine to quit.
    auto* dialog = ui->All<MsgUIDialog>(ChannelUI::UIShowDialogSure)[0];
    ASSERT_TRUE(dialog->FunSure);
    dialog->FunSure();
    EXPECT_TRUE(log.Contains("退出应用"));
    EXPECT_TRUE(engine::Engine::Instance().QuitRequested());
}

TEST_F(ReadTest, ChapterEndsOpenTheDiaryOrGoBackToTheMenu)
{
    // Two flags decide what follows the last node: issession leads to the diary before the next
    // chapter is requested, isegg leads back to the menu without a request.
    JChapterinfo session = Chapter(1, "c1.json");
    session.issession = 1;
    AddChapter(session, Plain(1, 1));
    JChapterinfo egg = Chapter(2, "c2.json");
    egg.isegg = 1;
    AddChapter(egg, Plain(2, 2));

    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    Tap();
    ASSERT_TRUE(RunUntilDone([&] { return Count(ChannelLogic::LogicDialyEntry) == 1; }, 5));
    auto* dialy = logic->All<MsgLogicDialy>(ChannelLogic::LogicDialyEntry)[0];
    EXPECT_EQ(dialy->Type, 1);
    EXPECT_TRUE(dialy->TypeWrite);
    EXPECT_EQ(dialy->ConID, 1);
    EXPECT_EQ(dialy->CurrChapterInfo.chapterid, 1);
    // Lets everything pending finish first; otherwise a request still on its way would go
    // unnoticed by the check that follows.
    RunUntilIdle();
    EXPECT_TRUE(Seen(50205).empty()) << "the diary comes before the next chapter";
    Tap(); // the diary's continue-reading action
    ASSERT_TRUE(RunUntilDone([&] { return Seen(50205).size() == 1; }, 5));
    RunUntilIdle(); // its answer (no next chapter) would stop the bonus chapter's loading

    sender->SendMsg(MsgData<JChapterinfo>(ChannelLogic::ShowReadWithEgg, egg));
    ASSERT_TRUE(RunUntilDone([&] { return LastShownConid() == 2; }, 5));
    Tap();
    ASSERT_TRUE(RunUntilDone([&] { return Count(ChannelLogic::MenuShow) == 1; }, 5));
    // Going back to the menu also hides the reading screen: a single message with Show off.
    auto hides = ui->All<MsgBaseUI>(ChannelUI::UIShowRead);
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_FALSE(hides[0]->Show);
    RunUntilIdle();
    EXPECT_EQ(Seen(50205).size(), 1u) << "a bonus chapter asks for no next chapter";
}

// ---- stepping ----

TEST_F(ReadTest, SplitPagesCarryTheirOwnVoiceAndTheEffectOnlyOnTheFirst)
{
    // Two marks cut the text into three pages, and the mark is found in either case. Voices belong
    // to pages by index, so page 1 plays v1.mp3.
    JConInfo talk = Node(1, eConType::Dialogue1, "一{split}二{SPLIT}三");
    talk.voices = { "v0.mp3", "v1.mp3", "v2.mp3" };
    talk.effect.over = 1;
    talk.effect.addon = { 2 };
    talk.roledata.say.roleid = 5;
    talk.roledata.say.emoji = "smile";
    JConInfo reasoning = Node(2, eConType::Reasoning21, "甲{split}乙");
    AddChapter(Chapter(1, "c1.json"), { talk, reasoning });
    loader->audio = { "v0.mp3", "v1.mp3", "v2.mp3" };
    // Character 5 is known on the map already, so no unlocking request is made.
    JStartRead start;
    start.chapterinfo = Chapter(1, "c1.json");
    start.storeinfo.unlockrole = { 5 };
    sender->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, start));

    std::vector<std::string> voices;
    for (size_t page = 0; page < 3; ++page) {
        ASSERT_TRUE(UntilShown(page + 1)) << page;
        auto* shown = Shown()[page];
        EXPECT_EQ(shown->Con.Cont(), std::vector<std::string>({ "一", "二", "三" })[page]);
        EXPECT_EQ(read->SplitIndex(), static_cast<int>(page));
        // The effect belongs to the node, not to the page: repeating it on pages 1 and 2 would
        // play it three times for one line of dialogue.
        EXPECT_EQ(shown->Con.effect.over, page == 0 ? 1 : 0);
        EXPECT_EQ(shown->Con.effect.addon.empty(), page != 0);
        // Cleared just before the page plays, so the two messages counted below belong to this
        // page alone.
        audio->got.clear();
        shown->ActionPlayRes();
        auto roles = audio->All<AudioClipMsg>(ChannelAudio::EffectRole);
        ASSERT_EQ(roles.size(), 2u) << "a stop, then the page's voice";
        // Type 2 without a clip stops the voice still playing; the message after it has type 0 and
        // brings the new clip. The order matters, as a stop sent second would silence the new
        // voice.
        EXPECT_EQ(roles[0]->Type, 2);
        EXPECT_EQ(roles[0]->data, nullptr);
        ASSERT_NE(roles[1]->data, nullptr);
        EXPECT_EQ(roles[1]->Type, 0);
        voices.push_back(roles[1]->data->Name());
        // The voice's end stops the speaker's animation and lets automatic reading go on.
        size_t stopsBefore = ui->All<MsgUISpine>(ChannelUI::UISpineStopSay).size();
        // The player would call Func at the end of the clip; the test calls it by hand. It must do
        // both things once per page, hence the comparison with the count from before.
        roles[1]->Func();
        auto stop = ui->All<MsgUISpine>(ChannelUI::UISpineStopSay);
        ASSERT_EQ(stop.size(), stopsBefore + 1);
        EXPECT_EQ(stop.back()->SayRoleID, 5);
        EXPECT_EQ(stop.back()->Emoji, "smile");
        EXPECT_EQ(view.autoNext, static_cast<int>(page) + 1);
        Tap();
    }
    EXPECT_EQ(voices, (std::vector<std::string> { "v0.mp3", "v1.mp3", "v2.mp3" }));
    ASSERT_TRUE(RunUntilDone([&] { return LastShownConid() == 2; }, 5));
    EXPECT_EQ(Shown().back()->Con.Cont(), "甲{split}乙") << "only narration and dialogue are split";
    EXPECT_EQ(read->SplitIndex(), 0);
    EXPECT_TRUE(Seen(50314).empty());
}

// A page that does not fit the panel goes on to the next page as at a
// "{split}": the part that continues it has no voice, sound or effect of its
// own, and the pages after it keep theirs.
TEST_F(ReadTest, APageThatDoesNotFitContinuesOnANextPageWithoutAVoice)
{
    JConInfo talk = Node(1, eConType::Dialogue1, "一二三{split}四");
    talk.voices = { "v0.mp3", "v1.mp3" };
    talk.sounds = { "knock.mp3" };
    talk.effect.over = 1;
    talk.roledata.say.roleid = 5;
    AddChapter(Chapter(1, "c1.json"), { talk, Node(2, eConType::Aside0, "完") });
    loader->audio = { "v0.mp3", "v1.mp3", "knock.mp3" };
    // Tells the view to report that the first page does not fit and where it breaks. The
    // controller then has three pages to show although the text holds only one mark.
    view.cuts["一二三"] = { "一二", "三" };
    JStartRead start;
    start.chapterinfo = Chapter(1, "c1.json");
    start.storeinfo.unlockrole = { 5 };
    sender->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, start));

    // The split index counts marks, not pages: "三" continues page 0 and keeps index 0, "四" has
    // index 1. The voice is chosen by this index, so a cut does not shift v1.mp3 to the wrong
    // text.
    struct Page { const char* text; int split; const char* voice; bool sounds; bool effect; };
    const Page pages[] = { { "一二", 0, "v0.mp3", true, true }, { "三", 0, nullptr, false, false }, { "四", 1, "v1.mp3", true, false } };
    for (size_t k = 0; k < std::size(pages); ++k) {
        SCOPED_TRACE(pages[k].text);
        ASSERT_TRUE(UntilShown(k + 1));
        auto* shown = Shown()[k];
        EXPECT_EQ(shown->Con.Cont(), pages[k].text);
        EXPECT_EQ(read->SplitIndex(), pages[k].split);
        EXPECT_EQ(shown->Con.effect.over, pages[k].effect ? 1 : 0);
        EXPECT_EQ(shown->Con.sounds.empty(), !pages[k].sounds);
        audio->got.clear();
        shown->ActionPlayRes();
        std::vector<std::string> voices;
        for (auto* role : audio->All<AudioClipMsg>(ChannelAudio::EffectRole))
            if (role->data)
                voices.push_back(role->data->Name());
        EXPECT_EQ(voices, pages[k].voice ? std::vector<std::string> { pages[k].voice } : std::vector<std::string> {});
        Tap();
    }
    ASSERT_TRUE(RunUntilDone([&] { return LastShownConid() == 2; }, 5));
}

// Automatic reading waits for the end of a page's voice: a page without
// its voice, or whose clip does not load, has ended at once.
TEST_F(ReadTest, AMissingOrFailedVoiceCountsAsEnded)
{
    // `page` is the page whose voice is missing. In the first case there are two pages but one
    // voice, so page 0 has to be tapped away before page 1 is played.
    struct Case { const char* name; std::vector<std::string> voices; int page; };
    for (const auto& c : std::initializer_list<Case> { { "no voice for this page", { "v0.mp3" }, 1 },
             { "an empty voice", { "" }, 0 }, { "a clip that fails to load", { "missing.mp3" }, 0 } }) {
        GlobalGameConfig::Instance().mResData.chapter.clear();
        ui->got.clear();
        view.autoNext = 0;
        JConInfo talk = Node(1, eConType::Dialogue1, c.page == 1 ? "一{split}二" : "一");
        talk.voices = c.voices;
        talk.roledata.say.roleid = 5;
        AddChapter(Chapter(1, "c1.json"), { talk, Node(2, eConType::Aside0, "后") });
        loader->audio = { "v0.mp3" };
        JStartRead start;
        start.chapterinfo = Chapter(1, "c1.json");
        start.storeinfo.unlockrole = { 5 };
        sender->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, start));
        for (int page = 0; page <= c.page; ++page) {
            ASSERT_TRUE(UntilShown(static_cast<size_t>(page) + 1)) << c.name;
            if (page < c.page) {
                Tap();
                continue;
            }
            Shown().back()->ActionPlayRes();
            RunFrames(3);
            // The page counts as ended exactly once. With 0, automatic reading would wait for ever
            // on a clip that never plays; with 2, it would skip a node.
            EXPECT_EQ(view.autoNext, 1) << c.name;
            EXPECT_FALSE(ui->All<MsgUISpine>(ChannelUI::UISpineStopSay).empty()) << c.name << ": the speaker stops talking";
        }
    }
}

TEST_F(ReadTest, ResumingCarriesTheSceneOfTheSkippedNodes)
{
    // Indices are one below the ids: node 2 sets the background and weather 4, node 3 the music.
    // Node 4 says "follow" twice and has weather -1, neither of which changes the scene. A reader
    // who resumes at node 5 must find what nodes 2 and 3 left behind.
    auto chapter = [] {
        std::vector<JConInfo> nodes = Plain(1, 6);
        nodes[1].bginfo.SetBgFile("black");
        nodes[1].skyinfo.skyid = 4;
        nodes[2].bgmfile = "m3.mp3";
        nodes[3].bginfo.SetBgFile("follow");
        nodes[3].bgmfile = "follow";
        nodes[3].skyinfo.skyid = -1;
        return nodes;
    };
    struct Case {
        const char* name;
        std::string ownBackground;
        int start;
        int firstConid;
        std::string background;
        std::string music;
        int weather;
    };
    for (const auto& c : std::initializer_list<Case> {
             { "carried", "", 5, 5, "black", "m3.mp3", 4 },
             { "own background wins", "room.png", 5, 5, "room.png", "m3.mp3", 4 },
             { "follow is carried over", "follow", 5, 5, "black", "m3.mp3", 4 },
             { "unknown start node", "", 99, 1, "black", "m3.mp3", 4 },
         }) {
        log.Clear();
        auto nodes = chapter();
        if (!c.ownBackground.empty())
            nodes[4].bginfo.SetBgFile(c.ownBackground);
        // The nodes before the start are walked to collect the last real background, music and
        // weather. The start node takes these over where it has none of its own or says "follow".
        // The function works on `nodes` directly, which is why each case builds a new chapter.
        auto cut = LogicRead::GetLeftContentsByIndex(&nodes, c.start);
        ASSERT_TRUE(cut) << c.name;
        EXPECT_EQ(cut->front().conid, c.firstConid) << c.name;
        // Starting at 5 leaves nodes 5 and 6. The unknown id 99 leaves all 6, still with the
        // collected scene on node 1, and the error is logged in that case only.
        EXPECT_EQ(cut->size(), c.firstConid == 5 ? 2u : 6u) << c.name;
        EXPECT_EQ(cut->front().bginfo.BgFile(), c.background) << c.name;
        EXPECT_EQ(cut->front().bgmfile, c.music) << c.name;
        EXPECT_EQ(cut->front().skyinfo.skyid, c.weather) << c.name;
        EXPECT_EQ(log.Contains(engine::eLogLevel::Error, "找不到con=99的节点,请检查章节数据内容"), c.start == 99) << c.name;
    }
    EXPECT_FALSE(LogicRead::GetLeftContentsByIndex(nullptr, 1));
    EXPECT_TRUE(log.Contains("origin 数组为空"));

    // End to end: the reader resumes at node 5 of the chapter.
    AddChapter(Chapter(1, "c1.json"), chapter());
    StartRead(1, 5);
    ASSERT_TRUE(UntilShown(1));
    EXPECT_EQ(ShownConids(), std::vector<int> { 5 });
    EXPECT_EQ(Shown()[0]->Con.bginfo.BgFile(), "black");
    EXPECT_EQ(Shown()[0]->Con.bgmfile, "m3.mp3");
    EXPECT_EQ(Shown()[0]->Con.skyinfo.skyid, 4);
    // The position keeps the start of the whole chapter, although the list being read was cut to
    // begin at node 5.
    EXPECT_EQ(read->CurrentPosition().firstConid, 1) << "the first node of the whole chapter";
}

TEST_F(ReadTest, PlayingANodeSendsNarrationSoundMusicAndTheStage)
{
    JConInfo aside = Node(1, eConType::Aside0, "旁白");
    aside.bgmfile = "clear";
    // The empty name is passed over, so two entries give one sound message.
    aside.sounds = { "door.mp3", "" };
    aside.roledata.say.roleid = 3;
    AddChapter(Chapter(1, "c1.json"), { aside, Node(2, eConType::Aside0, "二") });
    loader->audio = { "door.mp3" };
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    Shown()[0]->ActionPlayRes();
    auto types = audio->All<MsgData<eSoundType>>(ChannelAudio::EffectType);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0]->data, eSoundType::TYPE_ASIDE);
    auto bgm = audio->All<AudioClipMsg>(ChannelAudio::BGM);
    ASSERT_EQ(bgm.size(), 1u);
    EXPECT_EQ(bgm[0]->data, nullptr) << "\"clear\" stops the music";
    ASSERT_EQ(audio->All<AudioClipMsg>(ChannelAudio::Effect).size(), 1u);
    // The first node of a chapter goes on stage a little later.
    EXPECT_TRUE(ui->All<MsgUISpine>(ChannelUI::UISpine).empty());
    // The first node's characters appear after a short delay, so the list is empty right after
    // ActionPlayRes and holds one entry once a quarter of a second has passed.
    RunFor(0.25);
    auto spine = ui->All<MsgUISpine>(ChannelUI::UISpine);
    ASSERT_EQ(spine.size(), 1u);
    EXPECT_EQ(spine[0]->RoleData.say.roleid, 3);
    EXPECT_TRUE(spine[0]->RoleData.say.FuncTargetSpine);

    // Fast reading plays no voice or sound.
    view.state = eReadingState::Fast;
    audio->got.clear();
    // The same node is played a second time, now in the fast state. All that goes to the voice
    // channel is the stop of type 2, so a voice left from normal reading does not run on.
    Shown()[0]->ActionPlayRes();
    EXPECT_TRUE(audio->All<AudioClipMsg>(ChannelAudio::Effect).empty());
    auto roles = audio->All<AudioClipMsg>(ChannelAudio::EffectRole);
    ASSERT_EQ(roles.size(), 1u);
    EXPECT_EQ(roles[0]->Type, 2);
}

// ---- choices ----

class ReadChoiceTest : public ReadTest {
protected:
    // Leaves reading at node 2, an open choice between options 7 and 8. Two nodes are shown by
    // then, so what follows a commit is the third. Replies 101 and 102 are stored apart from the
    // chapter, and a server answer refers to them by id.
    void SetUp() override
    {
        ReadTest::SetUp();
        JConInfo choice = Node(2, eConType::Dialogue1, "选吧");
        choice.optype = 1;
        for (auto [opid, title] : std::initializer_list<std::pair<int, const char*>> { { 7, "先去书房" }, { 8, "先去厨房" } }) {
            JOption option;
            option.opid = opid;
            option.title = title;
            choice.optionlist.push_back(option);
        }
        // The replies have no scene of their own. These numbers are looked for on the reply, to
        // show that it takes over the scene of the choice it answers.
        choice.bginfo.bgid = 44;
        choice.skyinfo.skyid = 3;
        JChapterinfo root = ChapterWithBranch(1, 6, "c1.json");
        root.rootchapterid = 100;
        AddChapter(root, { Node(1, eConType::Aside0, "一"), choice, Node(3, eConType::Aside0, "三") });
        JConInfo narration = Node(101, eConType::Reply201, "无人应答");
        JConInfo answer = Node(102, eConType::Answer200, "我在");
        answer.roledata.say.roleid = 9;
        AddReply(narration);
        AddReply(answer);
        StartRead(1);
        ASSERT_TRUE(UntilShown(1));
        Tap();
        ASSERT_TRUE(UntilShown(2));
    }
};

// Reply nodes are outside the chapter's list the cache walks; their voices
// are loaded all the same.
TEST_F(ReadChoiceTest, ARepliesVoiceIsLoadedAndPlayed)
{
    JConInfo voiced = Node(103, eConType::Answer200, "听见了");
    voiced.roledata.say.roleid = 9;
    voiced.voices = { "reply.mp3" };
    AddReply(voiced);
    loader->audio = { "reply.mp3" };
    JOptionResult result;
    result.replyconids = { 103 };
    Script(50261, { Ok(engine::json::Write(result)) });
    Commit({ 7 });
    ASSERT_TRUE(UntilShown(3));
    ASSERT_EQ(Shown()[2]->Con.conid, 103);
    audio->got.clear();
    Shown()[2]->ActionPlayRes();
    RunFrames(2);
    auto roles = audio->All<AudioClipMsg>(ChannelAudio::EffectRole);
    // A stop message may come before the voice, so the last message is the one to look at.
    ASSERT_FALSE(roles.empty());
    ASSERT_NE(roles.back()->data, nullptr);
    EXPECT_EQ(roles.back()->data->Name(), "reply.mp3");
}

TEST_F(ReadChoiceTest, SingleChoicePlaysItsRepliesBeforeTheNextNode)
{
    JOptionResult result;
    // Id 555 was never added. It has to be skipped without breaking the chain, so the replies
    // shown are 101 and then 102.
    result.replyconids = { 101, 555, 102 };
    Script(50261, { Ok(engine::json::Write(result)) });
    Commit({ 7 });
    ASSERT_TRUE(UntilShown(3));
    EXPECT_EQ(Count(ChannelUI::UIEndOptionSelect), 1);

    auto* narration = Shown()[2];
    EXPECT_EQ(narration->Con.conid, 101);
    // The node was stored as Reply201; the controller turns it into narration before it is shown.
    // Reply 102 has a speaker and keeps its type.
    EXPECT_EQ(narration->Con.type, static_cast<int>(eConType::Aside0)) << "a reply without characters is narration";
    EXPECT_EQ(narration->Con.bginfo.bgid, 44);
    EXPECT_EQ(narration->Con.skyinfo.skyid, 3);
    // Replies follow the same rule as nodes: the second must not appear before the first was
    // tapped away.
    RunFrames(3);
    EXPECT_EQ(ShownCount(), 3u) << "each reply waits for its own tap";
    Tap();
    ASSERT_TRUE(UntilShown(4));
    EXPECT_EQ(Shown()[3]->Con.conid, 102) << "unknown reply ids are skipped";
    EXPECT_EQ(Shown()[3]->Con.type, static_cast<int>(eConType::Answer200));
    Tap();
    ASSERT_TRUE(UntilShown(5));
    EXPECT_EQ(Shown()[4]->Con.conid, 3);

    auto sent = Seen(50261);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Param("opid"), "7");
    EXPECT_EQ(sent[0].Param("conid"), "2");
    EXPECT_EQ(sent[0].Param("chapterid"), "1");
    // The request carries the chapter, its root and its branch along with the node, all of them
    // values given in SetUp.
    EXPECT_EQ(sent[0].Param("rootchapterid"), "100");
    EXPECT_EQ(sent[0].Param("branchid"), "6");
    EXPECT_EQ(sent[0].Param("conindex"), "2");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].name, "#choose_option");
    EXPECT_EQ(events[0].values["#op_suc"], "1");
}

TEST_F(ReadChoiceTest, MultipleChoiceSendsThePicksInOrder)
{
    // An answer without replies, attributes or a chapter. Reading goes straight on to node 3, and
    // both the commit state and the stored result have to be empty afterwards, or they would
    // affect the next choice.
    Script(50261, { Ok("{}") });
    Commit({ 8, 3, 7 });
    ASSERT_TRUE(UntilShown(3));
    EXPECT_EQ(LastShownConid(), 3) << "an empty answer just releases the controller";
    EXPECT_EQ(Count(ChannelUI::UIEndOptionSelect), 0);
    EXPECT_FALSE(read->CommitOptionState());
    EXPECT_FALSE(read->OptionResult());
    auto sent = Seen(50261);
    ASSERT_EQ(sent.size(), 1u);
    // The ids are joined with commas in the order they were picked, not sorted.
    EXPECT_EQ(sent[0].Param("opid"), "8,3,7");
    EXPECT_EQ(events[0].values["#oid"], "8,3,7");
}

TEST_F(ReadChoiceTest, FailedCommitClearsTheMarksOrFailsTheQuestion)
{
    // A single scripted answer serves both cases: the last one in the list is given again to later
    // requests.
    Script(50261, { Fail("坏了") });
    struct Case {
        int type;
        int clears;
        std::vector<int> askResults;
    };
    // For an ordinary choice (type 0) the marks are cleared so the reader can pick again. For a
    // question (type 10) the failure is reported as the result -1 and no marks are cleared.
    for (const auto& c : std::initializer_list<Case> { { 0, 1, {} }, { 10, 0, { -1 } } }) {
        ui->got.clear();
        events.clear();
        Commit({ 7 }, c.type);
        ASSERT_TRUE(RunUntilDone([&] { return !Toasts().empty(); }, 5)) << c.type;
        EXPECT_EQ(Toasts(), std::vector<std::string> { "错误: 坏了" }) << c.type;
        EXPECT_EQ(Count(ChannelUI::UIClearOptionSelect), c.clears) << c.type;
        std::vector<int> results;
        for (auto* r : ui->All<MsgData<int>>(ChannelUI::UIShowAskResult))
            results.push_back(r->data);
        EXPECT_EQ(results, c.askResults) << c.type;
        EXPECT_EQ(events.at(0).values["#op_suc"], "0");
        RunFrames(3);
        // `got` was cleared at the start of the case, so 0 means that nothing new was shown since
        // the commit.
        EXPECT_EQ(ShownCount(), 0u) << "reading stays at the choice";
    }
}

TEST_F(ReadChoiceTest, RightAnswerInAQuestionPlaysTheSuccessSoundAndTheAttributes)
{
    // Answer type 1 reaches the question's screen as result 1. The success sound, the attribute
    // change and the reply all come from this one server answer.
    JOptionResult result;
    result.answertype = 1;
    result.replyconids = { 102 };
    result.skulist = { Sku("勇气") };
    Script(50261, { Ok(engine::json::Write(result)) });
    Commit({ 7 }, 10);
    ASSERT_TRUE(UntilShown(3));
    EXPECT_EQ(LastShownConid(), 102);
    ASSERT_EQ(ui->All<MsgUIAttrChange>(ChannelUI::UIShowAttrChange).size(), 1u);
    auto results = ui->All<MsgData<int>>(ChannelUI::UIShowAskResult);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->data, 1);
    bool success = false;
    // Other sound types may be sent as well, so the loop only asks whether the success sound is
    // among them.
    for (auto* t : audio->All<MsgData<eSoundType>>(ChannelAudio::EffectType))
        success |= t->data == eSoundType::TYPE_SUCCESS;
    EXPECT_TRUE(success);
}

TEST_F(ReadChoiceTest, AChoiceThatJumpsOpensTheOtherChapter)
{
    AddChapter(Chapter(30, "c30.json"), Plain(301, 302));
    // The result names a chapter but no replies, so the jump follows at once: the third node shown
    // is 301, and node 3 of the old chapter is left out.
    JOptionResult result;
    result.chapterinfo = Chapter(30, "c30.json");
    Script(50261, { Ok(engine::json::Write(result)) });
    Commit({ 8 });
    ASSERT_TRUE(UntilShown(3));
    EXPECT_EQ(LastShownConid(), 301);
    EXPECT_EQ(read->CurrChapterInfo().chapterid, 30);
}

// ---- node actions ----

TEST_F(ReadTest, FailedBranchPointRepeatsOnTheNextTapAndThenEntersTheBranch)
{
    AddChapter(Chapter(1, "c1.json"), { Node(1, eConType::Aside0, "一"), Node(2, eConType::BranchPoint100, "岔路") });
    AddChapter(Chapter(20, "c20.json"), Plain(201, 202));
    JStartRead branch;
    branch.chapterinfo = Chapter(20, "c20.json");
    // The first request fails and the second, made by the repeat, succeeds. The answers are used
    // up in this order.
    Script(50262, { Fail("忙"), Ok(engine::json::Write(branch)) });
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    Tap();
    ASSERT_TRUE(UntilShown(2));
    ASSERT_TRUE(RunUntilDone([&] { return !Toasts().empty(); }, 5));
    EXPECT_EQ(Toasts(), std::vector<std::string> { "进入支线失败,点击重试: 忙" });
    // Tapping was switched off for the request and has to come back after the failure, otherwise
    // the reader could not retry.
    EXPECT_EQ(view.nextClickActive, (std::vector<bool> { false, true }));
    RunFrames(3);
    EXPECT_EQ(ShownCount(), 2u);

    read->RepeatContent(); // the view's repeat state turns the tap into this
    ASSERT_TRUE(UntilShown(4));
    // Node 2 appears twice because repeating shows the whole node again, which sends its request
    // anew. The branch chapter then starts at 201.
    EXPECT_EQ(ShownConids(), (std::vector<int> { 1, 2, 2, 201 }));
    auto sent = Seen(50262);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Param("conid"), "2");
    EXPECT_EQ(sent[1].Param("chapterid"), "1");
}

TEST_F(ReadTest, BranchPointWithoutABranchGoesOn)
{
    AddChapter(Chapter(1, "c1.json"), { Node(1, eConType::BranchPoint100, "岔路"), Node(2, eConType::Aside0, "二") });
    // An answer without a chapter means there is no branch to enter. The node releases itself, so
    // node 2 follows without a tap.
    Script(50262, { Ok("{}") });
    StartRead(1);
    ASSERT_TRUE(UntilShown(2));
    EXPECT_EQ(ShownConids(), (std::vector<int> { 1, 2 }));
}

TEST_F(ReadTest, AttributeNodeShowsItsChangesAndGoesOn)
{
    AddChapter(Chapter(1, "c1.json"), { Node(1, eConType::Property103, ""), Node(2, eConType::Aside0, "二") });
    JOptionResult result;
    result.skulist = { Sku("勇气") };
    Script(50264, { Fail("慢"), Ok(engine::json::Write(result)) });
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    ASSERT_TRUE(RunUntilDone([&] { return !Toasts().empty(); }, 5));
    // A failed check must not let reading go on, or the attribute changes would be lost;
    // RepeatContent asks again.
    RunFrames(3);
    EXPECT_EQ(ShownCount(), 1u) << "a failed check holds the node";
    read->RepeatContent();
    // Waits for node 2 by its id, since the repeat shows node 1 a second time and a plain count
    // would be reached too early.
    ASSERT_TRUE(RunUntilDone([&] { return LastShownConid() == 2; }, 5));
    auto changes = ui->All<MsgUIAttrChange>(ChannelUI::UIShowAttrChange);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->skulist.at(0).skuname, "勇气");
}

TEST_F(ReadTest, NamingAndNameChangesGoOnAfterTheServerAnswers)
{
    JConInfo naming = Node(1, eConType::NameEditr104, "");
    naming.roleid = 1;
    JConInfo reveal = Node(2, eConType::ChangeCharacter101, "");
    reveal.roleid = 4;
    JConInfo talk = Node(3, eConType::Dialogue1, "你好");
    talk.roledata.say.roleid = 4;
    talk.roledata.say.name = "神秘人";
    // Three nodes in a row with one tap fewer than usual: naming waits for the input box and the
    // server, the name change waits for the server, and both then go on by themselves to the
    // dialogue.
    AddChapter(Chapter(1, "c1.json"), { naming, reveal, talk });
    Script(50265, { Fail("重名"), Ok(R"([{"roleid":1,"rolename":"小林"}])") });
    Script(50312, { Ok(R"([{"roleid":4,"rolename":"管家"}])") });
    Script(50314, { Ok("[4]") });
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    auto inputs = ui->All<MsgUIInputName>(ChannelUI::UIShowInputName);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0]->Text, "炽念");
    EXPECT_EQ(inputs[0]->Type, 0);
    // The box hands the name over through this callback. It can be called again after a failure
    // because the box was not closed; the second call gets the good answer.
    inputs[0]->ActionSure("小林");
    ASSERT_TRUE(RunUntilDone([&] { return !Toasts().empty(); }, 5));
    EXPECT_EQ(Toasts(), std::vector<std::string> { "设置名字失败:重名" });
    EXPECT_EQ(ShownCount(), 1u) << "the input box stays open";
    inputs[0]->ActionSure("小林");
    ASSERT_TRUE(RunUntilDone([&] { return LastShownConid() == 3; }, 5));
    EXPECT_EQ(read->RoleNameList().at(0).rolename, "小林");
    auto hides = ui->All<MsgUIInputName>(ChannelUI::UIShowInputName);
    // The first message opened the box and the second one hides it. The hiding comes only after
    // the server accepted the name.
    ASSERT_EQ(hides.size(), 2u);
    EXPECT_FALSE(hides[1]->Show);
    // The chapter's own data says "神秘人"; the name list from the server replaces it when the node
    // is shown.
    EXPECT_EQ(Shown().back()->Con.roledata.say.name, "管家") << "the revealed name is the speaker's";
    EXPECT_EQ(Seen(50265).back().Param("name"), "小林");
    // The speaker was unknown on the map: it is unlocked and the map gets its red point.
    ASSERT_TRUE(RunUntilDone([&] { return read->UnlockRoleIDList() == std::vector<int> { 4 }; }, 5));
    // Points for other menu entries may be sent too, so the loop looks for one of type 2 that is
    // switched on.
    bool mapPoint = false;
    for (auto* p : ui->All<MsgUITopMenuPoint>(ChannelUI::UIShowReadPoint))
        mapPoint |= p->Type == 2 && p->Show;
    EXPECT_TRUE(mapPoint);
}

TEST_F(ReadTest, UnlockingSendsTheSpeakerAndEveryCharacterNotYetKnown)
{
    JConInfo talk = Node(1, eConType::Dialogue1, "大家好");
    talk.roledata.say.roleid = 4;
    JRoleInfo a, b, c;
    a.roleid = 4;
    b.roleid = 5;
    c.roleid = 6;
    talk.roledata.to = { a, b, c };
    AddChapter(Chapter(1, "c1.json"), { talk });
    JStartRead start;
    start.chapterinfo = Chapter(1, "c1.json");
    start.storeinfo.unlockrole = { 5 };
    sender->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, start));
    ASSERT_TRUE(RunUntilDone([&] { return Seen(50314).size() == 1; }, 5));
    // The speaker 4 comes first, followed by the listed characters 4 and 6. Character 5 is already
    // unlocked and left out. The speaker is not filtered from the list, which is why 4 appears
    // twice.
    EXPECT_EQ(Seen(50314)[0].Param("roleid"), "4,4,6");
}

TEST_F(ReadTest, CollectingAClueAndTheReasoningCheckpoint)
{
    AddChapter(Chapter(1, "c1.json"), { Node(1, eConType::Reasoning21, "想想"), Node(2, eConType::Aside0, "二") });
    // The same check is made twice: finish 0 opens the clue screen and keeps the node, finish 1
    // lets reading go on.
    Script(50271, { Ok(R"({"finish":0})"), Ok(R"({"finish":1})") });
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    read->ShowCollectDebris(12);
    auto collect = ui->All<MsgCollectDebris>(ChannelUI::UIShowCollectDebris);
    ASSERT_EQ(collect.size(), 1u);
    EXPECT_EQ(collect[0]->DebrisID, 12);
    // The clue is recorded together with the node being read, here node 1.
    EXPECT_EQ(collect[0]->ConID, 1);

    read->CheckReaone(1);
    ASSERT_TRUE(RunUntilDone([&] { return Count(ChannelLogic::LogicDebrisEntry) == 1; }, 5));
    EXPECT_TRUE(logic->All<MsgUIDebris>(ChannelLogic::LogicDebrisEntry)[0]->NeedAny);
    EXPECT_EQ(ShownCount(), 1u);
    read->CheckReaone(1);
    ASSERT_TRUE(UntilShown(2));
}

// ---- next chapter answers ----

TEST_F(ReadTest, NextChapterFailureOffersARetry)
{
    AddChapter(Chapter(1, "c1.json"), Plain(1, 1));
    AddChapter(Chapter(2, "c2.json"), Plain(21, 21));
    JStartRead next;
    next.chapterinfo = Chapter(2, "c2.json");
    // The new chapter is the first of another root chapter, which is the condition for a second
    // long splash further down.
    next.chapterinfo.issession = 1;
    next.chapterinfo.index = 1;
    next.rootchapterinfo = Chapter(200, "");
    Script(50205, { Fail("断网"), Ok(engine::json::Write(next)) });
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    Tap();
    ASSERT_TRUE(RunUntilDone([&] { return !ui->All<MsgUIDialog>(ChannelUI::UIShowDialogSure).empty(); }, 5));
    auto* dialog = ui->All<MsgUIDialog>(ChannelUI::UIShowDialogSure)[0];
    EXPECT_EQ(dialog->ShowText, "获取下一章信息失败：断网，是否重试?");
    // As with the data errors, the dialog can only be confirmed. Here confirming sends the request
    // again instead of quitting.
    EXPECT_FALSE(dialog->ShowFalse);
    EXPECT_FALSE(dialog->CanClickDismiss);
    dialog->FunSure();
    ASSERT_TRUE(UntilShown(2));
    EXPECT_EQ(LastShownConid(), 21);
    EXPECT_EQ(read->RootChapterInfo().chapterid, 200) << "a new root chapter";
    EXPECT_EQ(view.splashSeconds, (std::vector<float> { 3.0f, 3.0f })) << "its first chapter has a splash";
    bool errorEvent = false;
    for (auto& e : events)
        errorEvent |= e.name == "#error_nextchapter" && e.values["#msg"] == "断网";
    EXPECT_TRUE(errorEvent);
}

TEST_F(ReadTest, EndOfTheStoryHandsOverToTheEndings)
{
    struct Case {
        int type;
        bool isFinish;
        int askTips;
        int finishes;
    };
    // Types 0 and 4 end at the finish screen, the first as a real ending and the second not. Type
    // 2 shows the question tip and no finish screen.
    for (const auto& c : std::initializer_list<Case> { { 0, true, 0, 1 }, { 4, false, 0, 1 }, { 2, false, 1, 0 } }) {
        GlobalGameConfig::Instance().mResData.chapter.clear();
        ui->got.clear();
        AddChapter(Chapter(1, "c1.json"), Plain(1, 1));
        JStartRead end;
        end.type = c.type;
        end.finishtitle = "终";
        end.finishtype = 3;
        end.eggchapterinfo = Chapter(88, "");
        Script(50205, { Ok(engine::json::Write(end)) });
        sender->SendMsg(MsgData<JChapterinfo>(ChannelLogic::ShowReadWithEgg, Chapter(1, "")));
        ASSERT_TRUE(UntilShown(1)) << c.type;
        Tap();
        // Waits for either screen, so that a case ending in the wrong one fails at the counts
        // below instead of running into the time limit.
        ASSERT_TRUE(RunUntilDone([&] { return Count(ChannelUI::UIFinishState) + Count(ChannelUI::UIShowAskTip) > 0; }, 5)) << c.type;
        auto finishes = ui->All<MsgUIFinish>(ChannelUI::UIFinishState);
        ASSERT_EQ(static_cast<int>(finishes.size()), c.finishes) << c.type;
        EXPECT_EQ(Count(ChannelUI::UIShowAskTip), c.askTips) << c.type;
        if (!finishes.empty()) {
            EXPECT_EQ(finishes[0]->IsFinish, c.isFinish) << c.type;
            EXPECT_EQ(finishes[0]->Title, "终");
            EXPECT_EQ(finishes[0]->ChapterID, 1);
            // The bonus chapter 88 is in the answer each time but is passed on only with a real
            // ending; otherwise the id stays 0.
            EXPECT_EQ(finishes[0]->eggchapterinfo.chapterid, c.isFinish ? 88 : 0) << c.type;
        }
    }
}

// ---- top menu and leaving ----

TEST_F(ReadTest, TopMenuOpensTheCompanionScreensAndTheSystemMenu)
{
    JConInfo reply = Node(2, eConType::Aside0, "回");
    // Marks the node as a reply to node 1. A reply is not in the chapter's list and could not be
    // found on loading, so the saved position, the diary and the settings all use 1 instead of 2.
    reply.pconid = 1;
    reply.bginfo.bgid = 5;
    AddChapter(Chapter(1, "c1.json"), { reply });
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    EXPECT_EQ(read->CurrentPosition().conid, 1) << "a reply is saved as the node it answers";

    view.typing = true;
    // While text is still being typed, a menu click completes the text before anything else
    // happens. The typing flag is then turned off by hand, as the test's view does not do it.
    sender->SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, eReadTopMenuType::TYPE_MAP));
    RunFrames(1);
    EXPECT_EQ(view.completed, 1) << "typing text is completed first";
    view.typing = false;

    auto* catcher = readNode->AddComponent<testkit::Catcher<UIShowBase>>(std::vector<uint16_t> { ChannelUI::UISettingState });
    auto* companions = readNode->AddComponent<testkit::Catcher<LogicBase>>(std::vector<uint16_t> {
        ChannelLogic::LogicMapEntry, ChannelLogic::LogicAttrEntry });
    RunFrames(1);
    // Opening a menu screen has to end automatic reading, or the story would run on behind it; the
    // state is checked after the clicks.
    view.state = eReadingState::Auto;
    for (auto type : { eReadTopMenuType::TYPE_MAP, eReadTopMenuType::TYPE_ATTR, eReadTopMenuType::TYPE_DEBRIS,
             eReadTopMenuType::TYPE_DIALY, eReadTopMenuType::TYPE_SYSTEM })
        sender->SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, type));
    RunFrames(1);
    EXPECT_EQ(view.state, eReadingState::Normal);
    // The map and the attributes arrive here, one message each. The clue screen and the diary are
    // caught by the fixture, the settings by the catcher above.
    EXPECT_EQ(companions->got.size(), 2u);
    EXPECT_EQ(Count(ChannelLogic::LogicDebrisEntry), 1);
    auto dialy = logic->All<MsgLogicDialy>(ChannelLogic::LogicDialyEntry);
    ASSERT_EQ(dialy.size(), 1u);
    EXPECT_EQ(dialy[0]->PConID, 1);
    auto setting = catcher->All<MsgSetting>(ChannelUI::UISettingState);
    ASSERT_EQ(setting.size(), 1u);
    EXPECT_EQ(setting[0]->IntoType, 1);
    EXPECT_EQ(setting[0]->StoreInfo.novelid, 3782);
    EXPECT_EQ(setting[0]->StoreInfo.conid, 1);
    EXPECT_EQ(setting[0]->StoreInfo.bgid, 5);
    EXPECT_EQ(setting[0]->ConInfo.bginfo.BgFile(), "room.png");
}

TEST_F(ReadTest, SettingsOpenedUnderATransitionSaveTheNodesOwnBackground)
{
    // What the view shows lags behind a node with a background of its own
    // while the node's transition covers the screen.
    struct Case {
        const char* own;   // the node's background
        const char* shown; // what the view shows when the settings open
        const char* saved;
    };
    // With no background of its own or with "follow", a node keeps what the view shows, and that
    // is saved. A background of its own wins over the view, "black" included.
    const std::vector<Case> cases = {
        { "", "bg/hall.png", "bg/hall.png" },
        { "follow", "bg/hall.png", "bg/hall.png" },
        { "bg/tower.png", "bg/hall.png", "bg/tower.png" },
        { "black", "bg/hall.png", "black" },
    };
    auto* catcher = readNode->AddComponent<testkit::Catcher<UIShowBase>>(std::vector<uint16_t> { ChannelUI::UISettingState });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        catcher->got.clear();
        JConInfo node = Node(1, eConType::Aside0, "钟楼");
        node.bginfo.SetBgFile(c.own);
        GlobalGameConfig::Instance().mResData.chapter.clear();
        AddChapter(Chapter(1, "c1.json"), { node });
        StartRead(1);
        ASSERT_TRUE(UntilShown(ShownCount() + 1));
        // Set after the node is shown and before the menu opens, which puts the view in the state
        // it has in the middle of a transition.
        view.preBG = c.shown;
        sender->SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, eReadTopMenuType::TYPE_SYSTEM));
        RunFrames(1);
        auto setting = catcher->All<MsgSetting>(ChannelUI::UISettingState);
        ASSERT_EQ(setting.size(), 1u);
        EXPECT_EQ(setting[0]->ConInfo.bginfo.BgFile(), c.saved);
    }
}

TEST_F(ReadTest, LeavingClearsTheScreensAndQuittingReportsTheTime)
{
    AddChapter(Chapter(1, "c1.json"), Plain(1, 2));
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    RunFor(3.0);
    read->OnApplicationQuit();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "#exit_chapter");
    EXPECT_EQ(events[0].values["#cid"], "1");
    EXPECT_EQ(events[1].name, "#read_duration");
    // Three seconds were read; the limit of 2 leaves room for rounding and for frames that do not
    // count.
    EXPECT_GE(std::stoi(events[1].values["#time"]), 2);

    // From here on only messages sent by leaving are counted, so the final count of 0 also shows
    // that the tap after Hide() brought no node.
    ui->got.clear();
    read->Hide();
    read->UnloadAllAsset();
    RunFrames(1);
    auto points = ui->All<MsgUITopMenuPoint>(ChannelUI::UIShowReadPoint);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(points[0]->ClearAll);
    EXPECT_EQ(Count(ChannelUI::UIEndOptionSelect), 1);
    EXPECT_EQ(Count(ChannelUI::UIStopAsk), 1);
    EXPECT_EQ(Count(ChannelUI::UISpine), 1);
    Tap();
    RunFrames(5);
    EXPECT_EQ(ShownCount(), 0u) << "reading has stopped";
}

TEST_F(ReadTest, VideoAndPropPhotoNodes)
{
    AddChapter(Chapter(1, "c1.json"),
        { Node(1, eConType::Video3, "intro.mp4"), Node(2, eConType::PropImage10, "letter.png"), Node(3, eConType::Aside0, "三") });
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    auto videos = ui->All<MsgVideoUI>(ChannelUI::UIShowVideo);
    ASSERT_EQ(videos.size(), 1u);
    // The node holds a bare file name; the controller puts the language's cache folder in front of
    // it.
    EXPECT_EQ(videos[0]->SDCardPath, GlobalPath::GetLanguageFileCacheName() + "intro.mp4");
    RunFrames(3);
    EXPECT_EQ(ShownCount(), 1u);
    // Set to automatic so that the switch back to normal can be seen: in automatic mode the photo
    // would be passed before the reader had looked at it.
    view.state = eReadingState::Auto;
    videos[0]->ActionComplete(); // the video's end releases the controller
    ASSERT_TRUE(UntilShown(2));
    EXPECT_EQ(view.state, eReadingState::Normal) << "a photo waits for the reader's tap";
    auto photos = ui->All<MsgData<std::string>>(ChannelUI::UIShowPropPhoto);
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0]->data, "letter.png");
    EXPECT_EQ(photos[0]->Type, 100);
    Tap(); // tapping the photo
    ASSERT_TRUE(UntilShown(3));
}

TEST_F(ReadTest, UnreadCountsLightTheTopMenu)
{
    // Three counts, one of them 0. A message is sent only for a count above 0, so clues (type 0)
    // and characters (type 2) light up and type 1 gets none.
    Script(50010, { Ok(R"({"clue_num":2,"sku_num":0,"role_num":1})") });
    AddChapter(Chapter(1, "c1.json"), Plain(1, 1));
    StartRead(1);
    ASSERT_TRUE(RunUntilDone([&] { return ui->All<MsgUITopMenuPoint>(ChannelUI::UIShowReadPoint).size() == 2; }, 5));
    std::vector<int> types;
    for (auto* p : ui->All<MsgUITopMenuPoint>(ChannelUI::UIShowReadPoint)) {
        types.push_back(p->Type);
        EXPECT_TRUE(p->Show);
    }
    EXPECT_EQ(types, (std::vector<int> { 0, 2 }));
}

TEST_F(ReadTest, RetryingAQuestionReadsTheChapterAgainFromItsStart)
{
    AddChapter(Chapter(1, "c1.json"), Plain(1, 3));
    StartRead(1, 2);
    ASSERT_TRUE(UntilShown(1));
    EXPECT_EQ(LastShownConid(), 2);
    sender->SendMsg(ChannelLogic::RetryAsk);
    ASSERT_TRUE(UntilShown(2));
    // Reading began at node 2, but the retry goes to node 1: the start position of the first run
    // is not kept.
    EXPECT_EQ(ShownConids(), (std::vector<int> { 2, 1 }));
}

TEST_F(ReadTest, ASaveOfAnotherChapterStartsAtTheFirstNode)
{
    AddChapter(Chapter(1, "c1.json"), Plain(1, 3));
    JStartRead start;
    start.chapterinfo = Chapter(1, "c1.json");
    start.showinfo.conid = 3;
    start.storeinfo.storeid = 5;
    // The save belongs to chapter 99 while chapter 1 is opened, so its node 3 says nothing about
    // this chapter and reading starts at node 1. The clue count of the save is still shown.
    start.storeinfo.chapterid = 99;
    start.storeinfo.clues = 4;
    start.IsReadStore = true;
    sender->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, start));
    ASSERT_TRUE(UntilShown(1));
    EXPECT_EQ(LastShownConid(), 1);
    EXPECT_EQ(view.splashSeconds, std::vector<float> { 1.5f }) << "a loaded save has the short splash";
    auto debris = ui->All<MsgUISetDebris>(ChannelUI::UISetDebris);
    ASSERT_EQ(debris.size(), 1u);
    EXPECT_EQ(debris[0]->CurrNum, 4);
    EXPECT_EQ(debris[0]->AllNum, 0);
}

// ---- whose release it is ----

TEST_F(ReadTest, TapsDoNotReleaseNodesThatWaitForTheirOwnAnswer)
{
    JConInfo choice = Node(6, eConType::Dialogue1, "选吧");
    choice.optype = 1;
    JOption only;
    only.opid = 61;
    only.title = "好";
    choice.optionlist = { only };
    struct Case {
        const char* name;
        JConInfo node;
        // A case with a number here has a request that succeeds, so it is expected to go on by
        // itself. With 0 there is either no request or, for the attribute check and the branch
        // point, one that fails in this test.
        int cmd; // the request that holds the node, answered late
    };
    for (const auto& c : std::initializer_list<Case> {
             { "naming", Node(1, eConType::NameEditr104, ""), 0 },
             { "video", Node(2, eConType::Video3, "v.mp4"), 0 },
             { "name change", Node(3, eConType::ChangeCharacter101, ""), 50312 },
             { "attribute check", Node(4, eConType::Property103, ""), 50264 },
             { "branch point", Node(5, eConType::BranchPoint100, ""), 50262 },
             { "choice", choice, 0 },
         }) {
        GlobalGameConfig::Instance().mResData.chapter.clear();
        ui->got.clear();
        // The server answers only after the reader has tapped.
        Script(50312, { Ok("[]") });
        Script(50264, { Fail("慢") });
        Script(50262, { Fail("慢") });
        AddChapter(Chapter(1, "c1.json"), { c.node, Node(9, eConType::Aside0, "后") });
        sender->SendMsg(MsgData<JChapterinfo>(ChannelLogic::ShowReadWithEgg, Chapter(1, "")));
        ASSERT_TRUE(UntilShown(1)) << c.name;
        EXPECT_TRUE(read->HeldByNode()) << c.name;
        // Two taps, because a release that was wrongly remembered might use up one and act on the
        // other.
        Tap();
        Tap();
        RunUntilIdle();
        RunFrames(5);
        if (c.cmd == 50312) {
            // Its answer releases it, once: the next node waits for its own tap.
            ASSERT_TRUE(UntilShown(2)) << c.name;
            // The early taps must not carry over either: if they did, node 9 would be passed as
            // soon as the answer released the first node.
            RunFrames(5);
            EXPECT_EQ(ShownCount(), 2u) << c.name;
            EXPECT_FALSE(read->HeldByNode()) << c.name;
            continue;
        }
        EXPECT_EQ(ShownCount(), 1u) << c.name << ": a tap must not release it";
    }
}

// The last node has nothing after it in the list, so the end of the chapter could be taken too
// early. The replies have to come first, and then either the next chapter is requested or the
// chosen jump is made.
TEST_F(ReadTest, AChoiceOnTheLastNodePlaysItsRepliesBeforeTheChapterEnds)
{
    JConInfo choice = Node(2, eConType::Dialogue1, "最后的选择");
    choice.optype = 1;
    JOption go;
    go.opid = 21;
    go.title = "走";
    choice.optionlist = { go };
    AddChapter(Chapter(1, "c1.json"), { Node(1, eConType::Aside0, "一"), choice });
    AddChapter(Chapter(30, "c30.json"), Plain(301, 302));
    AddReply(Node(101, eConType::Reply201, "好的"));
    struct Case {
        const char* name;
        JOptionResult result;
        std::vector<int> shown;
        size_t nextChapterRequests;
    };
    JOptionResult replies;
    replies.replyconids = { 101 };
    JOptionResult jump;
    jump.replyconids = { 101 };
    jump.chapterinfo = Chapter(30, "c30.json");
    for (const auto& c : std::initializer_list<Case> {
             { "replies", replies, { 1, 2, 101 }, 1 },
             { "replies and a jump", jump, { 1, 2, 101, 301 }, 0 },
         }) {
        ui->got.clear();
        // The server's list of requests grows over both cases, so each one counts from what was
        // there at its start.
        const size_t asked = Seen(50205).size();
        Script(50261, { Ok(engine::json::Write(c.result)) });
        Script(50205, { Ok("{}") });
        sender->SendMsg(MsgData<JChapterinfo>(ChannelLogic::ShowReadWithEgg, Chapter(1, "")));
        ASSERT_TRUE(UntilShown(1)) << c.name;
        Tap();
        ASSERT_TRUE(UntilShown(2)) << c.name;
        Commit({ 21 });
        ASSERT_TRUE(UntilShown(3)) << c.name;
        EXPECT_EQ(Seen(50205).size(), asked) << c.name << ": the reply comes before the chapter's end";
        Tap();
        // With a jump the reply's tap leads to node 301 of the other chapter. Without one it ends
        // the chapter, which shows as one more request.
        if (c.result.chapterinfo.isNotNull())
            ASSERT_TRUE(UntilShown(4)) << c.name;
        else
            ASSERT_TRUE(RunUntilDone([&] { return Seen(50205).size() == asked + 1; }, 5)) << c.name;
        RunUntilIdle();
        EXPECT_EQ(ShownConids(), c.shown) << c.name;
        EXPECT_EQ(Seen(50205).size(), asked + c.nextChapterRequests) << c.name;
    }
}

// Every node the controller holds has a way on when what it waits for never
// comes: a choice the view cannot show, a missing screen, a failed answer.
TEST_F(ReadTest, AHeldNodeWhoseReleaseNeverComesStillHasAWayOn)
{
    JConInfo unknownChoice = Node(1, eConType::Dialogue1, "未知的选择");
    unknownChoice.optype = 7;
    unknownChoice.optionlist = { JOption { 11, "甲", 7 } };
    struct Case {
        const char* name;
        JConInfo node;
        uint16_t missingScreen; // 0: every screen is there
        // Put into force after the successful default answers are scripted, so it replaces the one
        // for the request under test.
        int failingCmd;         // 0: the server answers
        // What the view or the reader does about it; true when reading went on.
        std::function<void(LogicRead&)> wayOn;
    };
    const std::initializer_list<Case> cases {
        { "a choice of a kind the view cannot show", unknownChoice, 0, 0,
            [&](LogicRead& r) { r.StopHoldingNode(1); Tap(); } },
        { "a video without its player", Node(1, eConType::Video3, "v.mp4"), ChannelUI::UIShowVideo, 0, nullptr },
        { "naming without the input box", Node(1, eConType::NameEditr104, ""), ChannelUI::UIShowInputName, 0, nullptr },
        { "an attribute check that fails", Node(1, eConType::Property103, ""), 0, 50264,
            [&](LogicRead& r) { Script(50264, { Ok(R"({"skulist":[]})") }); r.RepeatContent(); } },
        { "a branch point that fails", Node(1, eConType::BranchPoint100, ""), 0, 50262,
            [&](LogicRead& r) { Script(50262, { Ok("{}") }); r.RepeatContent(); } },
    };
    for (const auto& c : cases) {
        GlobalGameConfig::Instance().mResData.chapter.clear();
        ui->got.clear();
        Script(50264, { Ok(R"({"skulist":[]})") });
        Script(50262, { Ok("{}") });
        if (c.failingCmd)
            Script(c.failingCmd, { Fail("服务器忙") });
        // Takes the screen off its channel, so the message finds no receiver. It is registered
        // again at the end of the case, as the catcher is shared by the cases that follow.
        if (c.missingScreen)
            ui->UnRegistMsg({ c.missingScreen });
        AddChapter(Chapter(1, "c1.json"), { c.node, Node(2, eConType::Aside0, "后") });
        sender->SendMsg(MsgData<JChapterinfo>(ChannelLogic::ShowReadWithEgg, Chapter(1, "")));
        ASSERT_TRUE(UntilShown(1)) << c.name;
        RunUntilIdle();
        RunFrames(5);
        if (c.failingCmd) {
            EXPECT_FALSE(Toasts().empty()) << c.name << ": the failure is told";
        }
        if (c.wayOn) {
            // Checked before the way on is used, to show that the node was really held and that
            // the next one is owed to that action.
            EXPECT_EQ(ShownCount(), 1u) << c.name << ": held until its way on";
            c.wayOn(*read);
        }
        EXPECT_TRUE(RunUntilDone([&] { return LastShownConid() == 2; }, 10)) << c.name;
        if (c.missingScreen)
            ui->RegistMsg({ c.missingScreen });
    }
}

// The name the reader gave the lead is used wherever the story names the
// lead afterwards: in the text, in the speaker's box and in options.
TEST_F(ReadTest, TheLeadsChosenNameReplacesTheStorysName)
{
    JNovelInfo novel;
    // The lead is character 1, named "陆沉" by the story. This is the text that is searched for and
    // replaced.
    novel.leadrole = { 1, "陆沉" };
    GlobalGameConfig::Instance().mConfigData.NovelInfo = novel;
    JConInfo said = Node(1, eConType::Dialogue1, "我就是陆沉。");
    said.roledata.say.roleid = 1;
    said.roledata.say.name = "陆沉";
    JConInfo other = Node(2, eConType::Dialogue1, "陆沉先生，请选吧。");
    other.roledata.say.roleid = 2;
    other.roledata.say.name = "沈青禾";
    other.optype = 1;
    other.optionlist = { JOption { 21, "跟陆沉走", 1 } };
    AddChapter(Chapter(1, "c1.json"), { said, other });
    JStartRead start;
    start.chapterinfo = Chapter(1, "c1.json");
    start.storeinfo.unlockrole = { 1, 2 };
    // The save's rename list gives character 1 the name "炽念". Both characters count as unlocked,
    // so no unlocking request is made.
    start.storeinfo.renamerole = { JRoleName { 1, "炽念" } };
    sender->SendMsg(MsgData<JStartRead>(ChannelLogic::ShowRead, start));
    ASSERT_TRUE(UntilShown(1));
    EXPECT_EQ(Shown()[0]->Con.Cont(), "我就是炽念。");
    EXPECT_EQ(Shown()[0]->Con.roledata.say.name, "炽念");
    Tap();
    ASSERT_TRUE(UntilShown(2));
    // The name is replaced in the middle of another character's sentence and in the option's title
    // too, while the speaker's box of character 2 is left as it is.
    EXPECT_EQ(Shown()[1]->Con.Cont(), "炽念先生，请选吧。");
    EXPECT_EQ(Shown()[1]->Con.roledata.say.name, "沈青禾") << "another speaker keeps their name";
    EXPECT_EQ(Shown()[1]->Con.optionlist[0].title, "跟炽念走");
}
