// Attributes and reasoning notes: the attribute page and its cards, the
// attribute-change popup and the notes with their paging, against a
// scripted server.
#include <gtest/gtest.h>

#include <cmath>

#include "companions/attr/ItemResasonNote.h"
#include "companions/attr/LogicAttr.h"
#include "companions/attr/LogicReasonNote.h"
#include "companions/attr/UIAttr.h"
#include "companions/attr/UIAttrChange.h"
#include "companions/attr/UIItemAttrHelper.h"
#include "companions/attr/UIReasonNote.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "framework/DwpoColor.h"
#include "framework/DwpoString.h"
#include "framework/Prefabs.h"
#include "framework/UIStateHelper.h"
#include "reading/ReadEnums.h"
#include "resources/AsyncImageDownload.h"
#include "startup/GlobalGameConfig.h"
#include "tests/companions/debris/DeskFixture.h"

using desktest::Fail;
using desktest::Ok;
using engine::Node;

namespace {

// SetUp stores this id as the novel's lead role. A name passed to OpenAttr under the same id
// becomes the name on the own card.
constexpr int kLead = 1;

// Builds one related role's record. The share is passed apart from value and maximum, so a row can
// send 0 of 10 with a share of 0.05 and show which of them drives the fill. The texts are pasted
// in without escaping, so they must not contain quotes or backslashes.
std::string Sku(const std::string& rolename, int roleid, int skin, int value, int max, float per)
{
    return R"({"rolename":")" + rolename + R"(","roleid":)" + std::to_string(roleid) + R"(,"headurl":"",)"
        + R"("goodfeel":{"skuname":"好感","skin":)" + std::to_string(skin) + R"(,"maxvalue":)" + std::to_string(max)
        + R"(,"skuvalue":)" + std::to_string(value) + R"(,"skuper":)" + std::to_string(per) + "}}";
}
// Has roleid 0 and no rolename, so the page has to supply both from the lead role.
const std::string kOwn = R"({"skuname":"精神力","skin":2,"maxvalue":10,"skuvalue":6,"skuper":0.6,"roleid":0})";

// Passing "[]" as the second argument gives an answer without own attributes. The roleid 1 in
// roleinfo is written out and has to be changed together with kLead.
std::string Attrs(const std::string& rela, const std::string& my = "[" + kOwn + "]")
{
    return Ok(R"({"relasku":)" + rela + R"(,"mysku":)" + my + R"(,"roleinfo":{"roleid":1,"headurl":""}})");
}

// Ids run on from firstId and appear in both title and text, so a test can tell from a label which
// note it sees: NotesPage(2, 3, 100, false) holds notes 100, 101 and 102. The caller decides
// hasnext freely, even where it contradicts the count.
std::string NotesPage(int page, int count, int firstId, bool hasnext)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += std::string(i ? "," : "") + R"({"anaid":)" + std::to_string(firstId + i) + R"(,"per":100,"title":"推理)"
            + std::to_string(firstId + i) + R"(","cont":"第)" + std::to_string(firstId + i) + R"(条推理的内容。","addtime":0})";
    return Ok(R"({"total":0,"page":)" + std::to_string(page) + R"(,"pagesize":99,"realsize":)" + std::to_string(count)
        + R"(,"hasnext":)" + (hasnext ? "1" : "0") + R"(,"list":[)" + list + "]}");
}

class AttrTest : public desktest::DeskTest {
protected:
    // The lead role and the three templates are set up before StartComponents. MakeAttr and
    // MakeNotes instantiate the templates by name, so an unregistered one would leave them nothing
    // to build.
    void SetUp() override
    {
        DeskTest::SetUp();
        GlobalGameConfig::Instance().Reset();
        JNovelInfo novel;
        novel.leadrole.roleid = kLead;
        GlobalGameConfig::Instance().mConfigData.NovelInfo = novel;
        UIAttr::RegisterDefaultPrefab();
        UIReasonNote::RegisterDefaultPrefab();
        UIAttrChange::RegisterDefaultPrefab();
        StartComponents();
    }
    // The configuration is a process-wide instance; without this reset the lead role would leak
    // into the next test.
    void TearDown() override
    {
        GlobalGameConfig::Instance().Reset();
        DeskTest::TearDown();
    }
    // Each call builds another page and points attr at the newest one, which the column test
    // relies on after changing the screen size. The frame at the end lets the new components run
    // once before a message is sent.
    void MakeAttr()
    {
        attr = Prefabs::Instantiate(UIAttr::PREFAB, canvasNode)->GetComponent<UIAttr>();
        logicAttr = Node::Create("LogicAttr", centerNode)->AddComponent<LogicAttr>();
        logicAttr->mUI = attr;
        RunFrames(1);
    }
    // Page and logic need each other here, so both pointers are set, while MakeAttr only links the
    // logic to its page.
    void MakeNotes()
    {
        notes = Prefabs::Instantiate(UIReasonNote::PREFAB, canvasNode)->GetComponent<UIReasonNote>();
        logicNotes = Node::Create("LogicReasonNote", centerNode)->AddComponent<LogicReasonNote>();
        logicNotes->mUI = notes;
        notes->mLogic = logicNotes;
        RunFrames(1);
    }
    // The names are the ones the logic may use for the own card; the default, an empty list,
    // stands for opening the page without knowing them.
    void OpenAttr(std::vector<JRoleName> names = {})
    {
        sender->SendMsg(MsgData<std::vector<JRoleName>>(ChannelLogic::LogicAttrEntry, std::move(names)));
        RunFrames(1);
    }
    void OpenNotes(bool show = true)
    {
        sender->SendMsg(MsgBaseUI(ChannelUI::UIShowReasonNote, show));
        RunFrames(1);
    }
    // Builds a single card straight from a record, without page, logic or server. A parse failure
    // is reported with EXPECT, since ASSERT cannot be used in a function that returns a value, and
    // an empty record then keeps the returned card usable.
    UIItemAttrHelper* Card(const std::string& json)
    {
        auto sku = engine::json::Parse<JSkuInfo>(json);
        EXPECT_TRUE(sku);
        UIItemAttrHelper* card = UIAttr::CreateCard(canvasNode);
        card->SetAttrInfo(sku ? sku.Value() : JSkuInfo {});
        return card;
    }

    // Each pair stays null until MakeAttr or MakeNotes has run, so a test calls the one it needs
    // first.
    UIAttr* attr = nullptr;
    LogicAttr* logicAttr = nullptr;
    UIReasonNote* notes = nullptr;
    LogicReasonNote* logicNotes = nullptr;
};

} // namespace

// ---- cards ----

TEST_F(AttrTest, TheFillScalesWithTheShareAndStaysWithinTheCard)
{
    struct Case {
        const char* name;
        std::string sku;
        const char* skin;
        float x, y;
        const char* number;
    };
    // A full heart has scale 2.5 and a full bottle 3.0. From one half on, both axes take the
    // share: 3.0 * 0.5 = 1.5. Below that the width stays full and the expected heights fit full
    // size * (share + 0.1), with the share raised to at least 0.1: 0.4 gives 3.0 * 0.5 = 1.5, and
    // 0.05 gives 2.5 * 0.2 = 0.5. The number text is not limited, so 17/10 and -3/10 appear as
    // sent.
    const Case cases[] = {
        { "a low love share fills as a tenth", Sku("沈青禾", 3, 1, 0, 10, 0.05f), "love", 2.5f, 0.5f, "0/10" },
        { "a low spirit share fills as a tenth", Sku("我", 1, 2, 0, 10, 0.05f), "spirit", 3.0f, 0.6f, "0/10" },
        { "half a heart scales both ways", Sku("沈青禾", 3, 1, 5, 10, 0.5f), "love", 1.25f, 1.25f, "5/10" },
        { "half a bottle scales both ways", Sku("我", 1, 2, 5, 10, 0.5f), "spirit", 1.5f, 1.5f, "5/10" },
        { "0.4 still fills upwards only", Sku("我", 1, 2, 4, 10, 0.4f), "spirit", 3.0f, 1.5f, "4/10" },
        { "over the maximum is full", Sku("沈青禾", 3, 1, 17, 10, 1.7f), "love", 2.5f, 2.5f, "17/10" },
        { "a negative share is a tenth", Sku("沈青禾", 3, 1, -3, 10, -0.3f), "love", 2.5f, 0.5f, "-3/10" },
        { "no goodfeel: the love look and \"/\"", R"({"rolename":"魏长庚","roleid":4})", "love", 2.5f, 0.5f, "/" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIItemAttrHelper* card = Card(c.sku);
        EXPECT_EQ(card->Skin(), c.skin);
        // The share passes through text and float arithmetic, so the scales are compared with a
        // small tolerance.
        EXPECT_NEAR(card->mSkeletonGraphic->Rect().localScale.x, c.x, 1e-4);
        EXPECT_NEAR(card->mSkeletonGraphic->Rect().localScale.y, c.y, 1e-4);
        EXPECT_EQ(card->mTVNumber->Text(), c.number);
    }
}

TEST_F(AttrTest, ACardShowsItsMaskPortraitAndAlignmentByItsRecord)
{
    // A record with roleid 0 and no goodfeel keeps its mask on, although it has a rolename, and
    // centres the number because there is no attribute name to share the space with.
    UIItemAttrHelper* unknown = Card(R"({"rolename":"？？？","roleid":0,"headurl":""})");
    EXPECT_TRUE(unknown->mIVMask->GetNode()->ActiveSelf());
    EXPECT_FALSE(unknown->mIVHead->GetNode()->ActiveSelf());
    EXPECT_EQ(unknown->mTVAttrName->Text(), "");
    EXPECT_EQ(unknown->mTVNumber->Alignment(), engine::eAlignment::MiddleCenter);
    // A portrait that cannot be loaded leaves the placeholder; the card still works.
    UIItemAttrHelper* known = Card(R"({"rolename":"沈青禾","roleid":3,"headurl":"file:///nowhere/portrait.png",)"
                                   R"("goodfeel":{"skuname":"精神力","skin":2,"maxvalue":10,"skuvalue":3,"skuper":0.3}})");
    // Waits for the load attempt to end. Checked earlier, the sprite could be the placeholder
    // merely because the load was still running.
    ASSERT_TRUE(RunUntilDone([&] { return known->mImageLoad->RunningCoroutines() == 0; }, 10));
    EXPECT_FALSE(known->mIVMask->GetNode()->ActiveSelf());
    EXPECT_TRUE(known->mIVHead->GetNode()->ActiveSelf());
    EXPECT_NE(known->mIVHead->GetSprite(), nullptr);
    EXPECT_EQ(known->mTVNumber->Alignment(), engine::eAlignment::LowerCenter);
    EXPECT_EQ(known->mTVRoleName->Text(), "沈青禾");
    EXPECT_EQ(known->mTVAttrName->Text(), "精神力");
}

// ---- the page ----

TEST_F(AttrTest, TheOwnCardComesFirstUnderTheLeadsNameThenTheRelatedOnes)
{
    MakeAttr();
    Answer(50203, Attrs("[" + Sku("沈青禾", 3, 1, 5, 10, 0.5f) + "," + Sku("魏长庚", 4, 1, 1, 10, 0.1f) + "]"));
    // The lead's entry is second on purpose: the own card has to find its name by role id, not by
    // position.
    OpenAttr({ { 3, "沈青禾" }, { kLead, "陆沉" } });
    ASSERT_TRUE(Until([&] { return attr->Cards().size() == 3; }));
    EXPECT_TRUE(attr->ISDisplay());
    EXPECT_EQ(Seen(50203).size(), 1u);
    EXPECT_EQ(attr->Cards()[0]->mTVRoleName->Text(), "陆沉");
    EXPECT_EQ(attr->Cards()[0]->mTVAttrName->Text(), "精神力");
    // 6/10 comes from kOwn, the mysku part of the answer, while the next two cards follow the
    // order of relasku.
    EXPECT_EQ(attr->Cards()[0]->mTVNumber->Text(), "6/10");
    EXPECT_EQ(attr->Cards()[0]->Skin(), "spirit");
    EXPECT_FALSE(attr->Cards()[0]->mIVMask->GetNode()->ActiveSelf()) << "the own card takes the lead's id";
    EXPECT_EQ(attr->Cards()[1]->mTVRoleName->Text(), "沈青禾");
    EXPECT_EQ(attr->Cards()[2]->mTVRoleName->Text(), "魏长庚");
    auto points = ui->All<MsgUITopMenuPoint>(ChannelUI::UIShowReadPoint);
    ASSERT_EQ(points.size(), 1u);
    // Opening the page takes away the top menu's mark of type 3, the same mark the
    // attribute-change popup turns on.
    EXPECT_EQ(points[0]->Type, 3);
    EXPECT_FALSE(points[0]->Show);
    ASSERT_EQ(ui->All<MsgData<eGuideType>>(ChannelUI::UIShowGuide).size(), 1u);
    EXPECT_EQ(ui->All<MsgData<eGuideType>>(ChannelUI::UIShowGuide)[0]->data, eGuideType::TYPE_ATTR);

    // Reopened without names: the lead's name is remembered; the guide is not shown again.
    OpenAttr();
    // The three cards of the first opening may still be there, so the card count alone could be
    // met at once; the second request shows that the page really loaded again.
    ASSERT_TRUE(Until([&] { return Seen(50203).size() == 2 && attr->Cards().size() == 3; }));
    EXPECT_EQ(attr->Cards()[0]->mTVRoleName->Text(), "陆沉");
    EXPECT_EQ(ui->All<MsgData<eGuideType>>(ChannelUI::UIShowGuide).size(), 1u);
    // Hiding removes the cards.
    attr->Hide();
    // Hiding takes a moment to fade, and both the cards and the display state are checked after
    // it.
    RunFor(0.4);
    EXPECT_TRUE(attr->Cards().empty());
    EXPECT_FALSE(attr->ISDisplay());
}

TEST_F(AttrTest, WithoutTheLeadsNameTheOwnCardIsMe)
{
    MakeAttr();
    Answer(50203, Attrs("[" + Sku("沈青禾", 3, 1, 5, 10, 0.5f) + "]"));
    // The lead is in the list but with an empty name, which must count as no name at all.
    OpenAttr({ { 3, "沈青禾" }, { kLead, "" } });
    ASSERT_TRUE(Until([&] { return attr->Cards().size() == 2; }));
    EXPECT_EQ(attr->Cards()[0]->mTVRoleName->Text(), DwpoString::ME);
}

TEST_F(AttrTest, AnAnswerLackingAListIsTheNetworkError)
{
    struct Case {
        const char* name;
        std::string answer;
    };
    const Case cases[] = {
        { "refused", Fail("登录已失效") },
        { "own attributes but no related ones", Attrs("[]") },
        { "related ones but no own attributes", Attrs("[" + Sku("沈青禾", 3, 1, 5, 10, 0.5f) + "]", "[]") },
        { "no data", R"({"code":1,"msg":""})" },
    };
    // One page serves all rows, so each row also shows that the page can be opened again after an
    // error.
    MakeAttr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(50203, c.answer);
        // The error state left by the previous row would satisfy the wait below by itself; a
        // request beyond this count proves the row's own answer was asked for.
        size_t before = Seen(50203).size();
        OpenAttr();
        ASSERT_TRUE(Until([&] { return Seen(50203).size() > before && attr->mStateHelper->mCurrType == eDataState::TYPE_ERROR_NET; }));
        EXPECT_TRUE(attr->Cards().empty());
        EXPECT_EQ(attr->mStateHelper->mTVState->Text(), DwpoString::NET_ERROR_TIP);
    }
}

TEST_F(AttrTest, NarrowScreensGetThreeColumns)
{
    MakeAttr();
    EXPECT_EQ(attr->mGrid->constraintCount, 4) << "the template's count on a 1920 wide screen";
    engine::UISystem::Instance().SetScreenSize(1440, 1080);
    // Confirms that the page sees the new width, so that a wrong column count below cannot be
    // blamed on the screen setup.
    ASSERT_FLOAT_EQ(UIAttr::GameWidth(), 1440);
    // The first page was made at the old width, so a new one is built to get the column count for
    // 1440.
    MakeAttr();
    EXPECT_EQ(attr->mGrid->constraintCount, 3);
    EXPECT_EQ(attr->mGrid->constraint, engine::eGridConstraint::FixedColumnCount);
}

// ---- attribute changes ----

TEST_F(AttrTest, ChangesRiseOneAfterAnother)
{
    auto* popup = Prefabs::Instantiate(UIAttrChange::PREFAB, canvasNode)->GetComponent<UIAttrChange>();
    RunFrames(1);
    MsgUIAttrChange change;
    JSkuInfo down;
    down.skuname = "精神力";
    // op 1 is shown as a minus and op 0 as a plus. This change has no rolename, so its line starts
    // with the attribute: "精神力-5" against "沈青禾 好感+1".
    down.op = 1;
    down.num = 5;
    JSkuInfo up;
    up.rolename = "沈青禾";
    up.skuname = "好感";
    up.op = 0;
    up.num = 1;
    JSkuInfo third = up;
    // Another amount makes the third line's text differ from the second's, so the test can see
    // that the popup moved on.
    third.num = 2;
    change.skulist = { down, up, third };
    sender->SendMsg(change);
    RunFrames(1);
    EXPECT_TRUE(popup->ISDisplay()) << "shown without a fade";
    auto points = ui->All<MsgUITopMenuPoint>(ChannelUI::UIShowReadPoint);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->Type, 3);
    EXPECT_TRUE(points[0]->Show);

    ASSERT_NE(popup->CurrentLine(), nullptr);
    EXPECT_EQ(popup->CurrentLine()->Text(), "精神力-5");
    EXPECT_EQ(popup->CurrentLine()->GetColor(), DwpoColor::GetColor("#DDDDDD"));
    // The label's parent is what moves. It is kept here because CurrentLine() refers to the next
    // line once this one is done.
    engine::Node* line = popup->CurrentLine()->GetNode()->Parent();
    // A line lasts three seconds, two at rest and one rising and fading. The checks fall at 1.5 s
    // (still), 2.5 s (about halfway up, under half opacity) and 3.1 s (the second line). Two more
    // steps of 3.0 s reach the third line at 6.1 s and the end at 9.1 s.
    RunFor(1.5);
    EXPECT_FLOAT_EQ(line->Rect().anchoredPosition.y, 0) << "still for two seconds";
    RunFor(1.0);
    EXPECT_GT(line->Rect().anchoredPosition.y, 50);
    EXPECT_LT(line->Rect().anchoredPosition.y, 200);
    EXPECT_LT(popup->CurrentLineImage()->GetColor().a, 0.5f);
    RunFor(0.6);
    ASSERT_NE(popup->CurrentLine(), nullptr);
    EXPECT_EQ(popup->CurrentLine()->Text(), "沈青禾 好感+1");
    EXPECT_EQ(popup->CurrentLine()->GetColor(), DwpoColor::GetColor("#EB6877"));
    EXPECT_EQ(popup->LinesShown(), 2);
    RunFor(3.0);
    EXPECT_EQ(popup->CurrentLine()->Text(), "沈青禾 好感+2");
    RunFor(3.0);
    EXPECT_EQ(popup->CurrentLine(), nullptr);
    EXPECT_FALSE(popup->ISDisplay());

    // A new message restarts the popup; taps on it never block reading.
    change.skulist = { up };
    sender->SendMsg(change);
    RunFor(1.0);
    sender->SendMsg(change);
    RunFrames(1);
    // The count runs over the popup's whole life: three lines from the first message and one from
    // each of the two later ones.
    EXPECT_EQ(popup->LinesShown(), 5);
    // The line's three seconds are counted from the second message, not from the one sent a second
    // earlier.
    RunFor(3.1);
    EXPECT_FALSE(popup->ISDisplay());
}

// ---- notes ----

TEST_F(AttrTest, NotesSelectTheFirstAndShowTheSelectedText)
{
    MakeNotes();
    Answer(50511, NotesPage(1, 3, 1, false));
    OpenNotes();
    // Items are added over several frames, so a test waits for both the count and the end of the
    // filling.
    ASSERT_TRUE(Until([&] { return notes->Items().size() == 3 && !notes->IsFilling(); }));
    RunFrames(1);
    ASSERT_EQ(Seen(50511).size(), 1u);
    EXPECT_EQ(Seen(50511)[0].Param("page"), "1");
    EXPECT_EQ(Seen(50511)[0].Param("pagesize"), "99");
    EXPECT_TRUE(notes->Items()[0]->mTGThis->IsOn());
    EXPECT_EQ(notes->mTVCont->Text(), "第1条推理的内容。");
    EXPECT_EQ(notes->Items()[0]->mTVCont->GetColor(), DwpoColor::GetColor("#DDDDDD"));
    // The selected title gets a wider label, 405 against 290, along with its lighter colour; both
    // must change together when the selection moves.
    EXPECT_FLOAT_EQ(notes->Items()[0]->mTVCont->GetNode()->Rect().sizeDelta.x, 405);
    EXPECT_EQ(notes->Items()[1]->mTVCont->GetColor(), DwpoColor::GetColor("#999999"));
    EXPECT_FLOAT_EQ(notes->Items()[1]->mTVCont->GetNode()->Rect().sizeDelta.x, 290);
    RunFor(0.4);
    // The items exclude each other: choosing the third must also turn the first one off and give
    // back its plain look.
    Tap(notes->Items()[2]->GetNode());
    EXPECT_EQ(notes->mTVCont->Text(), "第3条推理的内容。");
    EXPECT_FALSE(notes->Items()[0]->mTGThis->IsOn());
    EXPECT_EQ(notes->Items()[0]->mTVCont->GetColor(), DwpoColor::GetColor("#999999"));
    // Closing removes the items.
    OpenNotes(false);
    RunFor(0.4);
    EXPECT_TRUE(notes->Items().empty());
    EXPECT_FALSE(notes->ISDisplay());
}

TEST_F(AttrTest, NotesStatesForEmptyAndFailedLists)
{
    MakeNotes();
    Answer(50511, NotesPage(1, 0, 1, false));
    OpenNotes();
    ASSERT_TRUE(Until([&] { return notes->mStateHelper->mCurrType == eDataState::TYPE_EMPTY_REASON_NOTE; }));
    EXPECT_EQ(notes->mStateHelper->mTVState->Text(), "还没有成功推理出有用的信息，请继续努力哦。");
    EXPECT_FALSE(notes->mPanelContent->ActiveSelf());
    Answer(50511, Fail("网络异常"));
    // Sent while the panel is already open, which must load again and replace the empty state by
    // the error.
    OpenNotes();
    ASSERT_TRUE(Until([&] { return notes->mStateHelper->mCurrType == eDataState::TYPE_ERROR_NET; }));
    EXPECT_TRUE(notes->Items().empty());
}

TEST_F(AttrTest, NotesBeyondOnePageAreAllShown)
{
    MakeNotes();
    Answer(50511, [](const testkit::ScriptedServer::Seen& seen) {
        // Page one holds notes 1 to 99 and page two 100 to 102, which makes the 102 items awaited
        // below.
        return seen.Param("page") == "1" ? NotesPage(1, 99, 1, true) : NotesPage(2, 3, 100, false);
    });
    OpenNotes();
    ASSERT_TRUE(Until([&] { return notes->Items().size() == 102 && !notes->IsFilling(); }, 60));
    ASSERT_EQ(Seen(50511).size(), 2u);
    EXPECT_EQ(Seen(50511)[1].Param("page"), "2");
    // An item's label shows the note's title, while the panel's own mTVCont shows the text of the
    // selected note.
    EXPECT_EQ(notes->Items().back()->mTVCont->Text(), "推理102");
}

TEST_F(AttrTest, APageThatRepeatsOrNeverEndsStops)
{
    MakeNotes();
    // The same page again and again.
    Answer(50511, NotesPage(1, 5, 1, true));
    OpenNotes();
    // All five items can be there while the second page is still on its way, so the wait also asks
    // for the loading to be over.
    ASSERT_TRUE(Until([&] { return notes->Items().size() == 5 && !notes->IsFilling() && !logicNotes->IsLoading(); }));
    // Leaves time for a third request to appear, if the loading had not stopped.
    RunFor(1.0);
    EXPECT_EQ(Seen(50511).size(), 2u) << "the second page brought nothing new";
    // New notes on every page, for ever.
    Answer(50511, [](const testkit::ScriptedServer::Seen& seen) {
        int page = std::stoi(seen.Param("page"));
        // Page 1 brings notes 10 and 11, page 2 brings 20 and 21, and so on. No id ever repeats,
        // so only the page limit can end the loading.
        return NotesPage(page, 2, page * 10, true);
    });
    size_t before = Seen(50511).size();
    OpenNotes();
    // Two new notes per page and 100 items mean 50 pages read, which must equal MAX_PAGES in the
    // check below.
    ASSERT_TRUE(Until([&] { return !logicNotes->IsLoading() && !notes->IsFilling() && notes->Items().size() == 100; }, 120));
    EXPECT_EQ(Seen(50511).size() - before, size_t(LogicReasonNote::MAX_PAGES));
}

TEST_F(AttrTest, HidingStopsAddingNotes)
{
    MakeNotes();
    Answer(50511, NotesPage(1, 60, 1, false));
    OpenNotes();
    // Does not wait for all 60, so that the panel is closed while notes are still being added.
    ASSERT_TRUE(Until([&] { return notes->Items().size() >= 5; }));
    OpenNotes(false);
    // Enough frames for a filling that had not been stopped to put items back into the closed
    // panel.
    RunFrames(120);
    EXPECT_FALSE(notes->IsFilling());
    EXPECT_TRUE(notes->Items().empty());
    RunFor(0.4);
    EXPECT_FALSE(notes->ISDisplay());
}

// ---- the pictures ----

TEST_F(AttrTest, ScreenshotOfTheAttributePageWithItsChineseText)
{
    MakeAttr();
    Answer(50203, Attrs("[" + Sku("沈青禾", 3, 1, 5, 10, 0.5f) + "," + Sku("魏长庚", 4, 1, 1, 10, 0.1f) + "]"));
    OpenAttr({ { kLead, "陆沉" } });
    ASSERT_TRUE(Until([&] { return attr->Cards().size() == 3; }));
    // Lets the fade finish, so the picture is taken with the text at full strength.
    RunFor(0.5);
    CheckChineseText("attribute_page_1920x1080.png", { attr->Cards()[0]->mTVAttrName, attr->Cards()[1]->mTVRoleName,
                                                          attr->Cards()[2]->mTVRoleName, attr->Cards()[1]->mTVAttrName });
}

TEST_F(AttrTest, ScreenshotOfTheNotesWithTheirChineseText)
{
    MakeNotes();
    Answer(50511, NotesPage(1, 4, 1, false));
    OpenNotes();
    ASSERT_TRUE(Until([&] { return notes->Items().size() == 4 && !notes->IsFilling(); }));
    RunFor(0.5);
    // Covers both places where a note appears: titles in the list and the text of the selected
    // note.
    CheckChineseText("reasoning_notes_1920x1080.png", { notes->Items()[0]->mTVCont, notes->Items()[1]->mTVCont, notes->mTVCont });
}
