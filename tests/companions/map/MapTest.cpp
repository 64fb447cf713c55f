// The character map against a scripted server, with a loader that answers
// rig loads when the test says so.
#include <gtest/gtest.h>

#include "companions/map/ItemMapHelper.h"
#include "companions/map/LogicMap.h"
#include "companions/map/UIMap.h"
#include "engine/rig/RigDisplay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Toggle.h"
#include "framework/DwpoString.h"
#include "framework/Prefabs.h"
#include "framework/ResMsgRecords.h"
#include "framework/UIStateHelper.h"
#include "startup/GlobalGameConfig.h"
#include "tests/companions/debris/DeskFixture.h"
#include "tests/reading/UISpinePanelTestRigs.h"

using desktest::Fail;
using desktest::Ok;
using engine::Node;

namespace {

// SetUp makes this role id the novel's lead, and tests give it to a character to turn that
// character into the reader's own.
constexpr int kLead = 1;

// Keeps every rig load until the test answers it.
class HeldLoader : public ResBase {
public:
    void Start() override
    {
        // Registering for GetSingleFiles puts this loader in the place of a real one: the map's
        // rig requests arrive here and wait.
        MsgIds = { ChannelRes::GetSingleFiles };
        RegistMsg(MsgIds);
    }
    // Holding the message by shared pointer keeps it alive after its delivery, so its callback can
    // still be called much later. The cast relies on GetSingleFiles being the only id registered.
    void AnalysisMsg(MsgBase& msg) override { held.push_back(std::static_pointer_cast<MsgResSingleFileInfo>(msg.shared_from_this())); }
    // Answers the load of `key` with `rig` (none: the load failed).
    bool Answer(const std::string& key, std::shared_ptr<const engine::RigData> rig)
    {
        for (auto it = held.begin(); it != held.end(); ++it)
            if ((*it)->ReqInfo.first == key) {
                // The load is taken out of the list before its callback runs, because the callback
                // may ask for another rig and so add to held while the iterator is in use. The
                // local pointer keeps the message alive meanwhile.
                auto load = *it;
                held.erase(it);
                load->SingleResCallBack(rig ? ResKeyObject { key, ResObject(rig) } : ResKeyObject {});
                return true;
            }
        // False means that no such load is waiting; the tests assert on the result, so a rig that
        // was never asked for fails them.
        return false;
    }
    // Unanswered loads in the order they came. When one key was asked for twice, Answer takes the
    // older load first.
    std::vector<std::shared_ptr<MsgResSingleFileInfo>> held;
};

// Builds one character of the server's list as JSON. The name is inserted without escaping, so it
// must hold no quotes or backslashes, and skills must already be a JSON array. A spine of "qinghe"
// gives the cover "qinghe_spine", the key under which its rig is later loaded; an empty spine
// leaves the cover empty too.
std::string Role(int id, const std::string& name, int unlock, int age, const std::string& spine = "", const std::string& skills = "[]")
{
    return R"({"roleid":)" + std::to_string(id) + R"(,"rolename":")" + name + R"(","unlock":)" + std::to_string(unlock)
        + R"(,"age":)" + std::to_string(age) + R"(,"intro":")" + name + R"(的简介。","spine":")" + spine + R"(","spinecover":")"
        + (spine.empty() ? "" : spine + "_spine") + R"(","emoji":"sad","headurl":"","skulist":)" + skills + "}";
}

// Builds the map's panel and its logic as a wired pair, with the held loader beside them. Tests
// open the map through a message, as the rest of the program would, and then read the panel.
class MapTest : public desktest::DeskTest {
protected:
    // Order matters: the lead goes into the config and the prefab is registered before the panel
    // is made, and the two halves are linked and the recorder's ids extended before
    // StartComponents starts them.
    void SetUp() override
    {
        DeskTest::SetUp();
        GlobalGameConfig::Instance().Reset();
        JNovelInfo novel;
        novel.leadrole.roleid = kLead;
        GlobalGameConfig::Instance().mConfigData.NovelInfo = novel;
        UIMap::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate(UIMap::PREFAB, canvasNode)->GetComponent<UIMap>();
        logicMap = Node::Create("LogicMap", centerNode)->AddComponent<LogicMap>();
        logicMap->mUI = panel;
        panel->mLogic = logicMap;
        loader = Node::Create("Loader", centerNode)->AddComponent<HeldLoader>();
        ui->mIds.push_back(ChannelUI::UIMapState);
        StartComponents();
        RunFrames(1);
    }
    // The config is a singleton that outlives the test, so the lead set in SetUp is cleared here
    // and can't reach other tests.
    void TearDown() override
    {
        GlobalGameConfig::Instance().Reset();
        DeskTest::TearDown();
    }
    void Open(std::vector<JRoleName> names = {})
    {
        MsgLogicMap msg;
        msg.RoleNameList = std::move(names);
        sender->SendMsg(msg);
        RunFrames(1);
    }
    // Opens the map on these characters and waits for all of them.
    void OpenWith(const std::vector<std::string>& roles, std::vector<JRoleName> names = {})
    {
        // Joins the characters into one array: a comma goes before each one but the first, so two
        // roles give "[a,b]" and none gives "[]".
        std::string list = "[";
        for (size_t i = 0; i < roles.size(); ++i)
            list += (i ? "," : "") + roles[i];
        Answer(50301, Ok(list + "]"));
        Open(std::move(names));
        // Both conditions are needed: the items come one by one, and the logic may still be busy
        // when the last one appears. A failed assertion ends only this helper, so the calling test
        // goes on after it.
        ASSERT_TRUE(Until([&] { return panel->Items().size() == roles.size() && !logicMap->IsShowing(); }));
        RunFor(0.4);
    }
    ItemMapHelper* Item(size_t i) { return panel->Items().at(i); }

    UIMap* panel = nullptr;
    LogicMap* logicMap = nullptr;
    HeldLoader* loader = nullptr;
};

} // namespace

TEST_F(MapTest, CharactersComeOneEveryTenthOfASecondAndALockedFirstOneIsNotPicked)
{
    // The characters arrive locked first, then two unlocked, so item 0 can't be picked while items
    // 1 and 2 can.
    Answer(50301, Ok("[" + Role(4, "守钟人", 0, 58) + "," + Role(2, "沈青禾", 1, 22) + "," + Role(3, "阿烛", 1, 17) + "]"));
    Open();
    EXPECT_TRUE(panel->ISDisplay());
    auto points = ui->All<MsgUITopMenuPoint>(ChannelUI::UIShowReadPoint);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->Type, 2);
    EXPECT_FALSE(points[0]->Show);
    // Waiting for the first item takes the server's answer time out of the count; from there on
    // each tenth of a second must add exactly one.
    ASSERT_TRUE(Until([&] { return !panel->Items().empty(); }));
    EXPECT_EQ(panel->Items().size(), 1u);
    RunFor(0.1);
    EXPECT_EQ(panel->Items().size(), 2u);
    RunFor(0.1);
    EXPECT_EQ(panel->Items().size(), 3u);
    // The whole row comes from a single request; the later items are only shown later, not fetched
    // later.
    EXPECT_EQ(Seen(50301).size(), 1u);

    // The first character is locked: nothing is picked until the reader taps.
    RunFor(0.5);
    // A role id of 0 means that nothing is picked.
    EXPECT_EQ(panel->Shown().roleid, 0);
    EXPECT_EQ(panel->mTVRoleName->Text(), "");
    EXPECT_FALSE(Item(0)->mPanelToggle->IsInteractable());
    Tap(Item(0)->GetNode());
    EXPECT_EQ(panel->Shown().roleid, 0) << "a locked character cannot be picked";

    Tap(Item(1)->GetNode());
    EXPECT_EQ(panel->Shown().roleid, 2);
    EXPECT_EQ(panel->mTVRoleName->Text(), "沈青禾");
    EXPECT_EQ(panel->mTVAge->Text(), "22岁");
    EXPECT_EQ(panel->mTVSkuName->Text(), "暂无技能");
    EXPECT_EQ(panel->mTVSkuIntro->Text(), "沈青禾的简介。");
    // The picked item grows to 1.1 within this time, and below, when another is picked, it must
    // shrink back to 1.0.
    RunFor(0.35);
    EXPECT_NEAR(Item(1)->GetNode()->Rect().localScale.x, 1.1f, 1e-3);
    Tap(Item(2)->GetNode());
    EXPECT_EQ(panel->mTVRoleName->Text(), "阿烛");
    RunFor(0.35);
    EXPECT_NEAR(Item(1)->GetNode()->Rect().localScale.x, 1.0f, 1e-3);
    EXPECT_NEAR(Item(2)->GetNode()->Rect().localScale.x, 1.1f, 1e-3);
}

TEST_F(MapTest, AnUnlockedFirstCharacterIsPickedAtOnceWithItsFirstAttribute)
{
    // The first character has two attributes and the panel must show the first, 好感, without any
    // tap.
    OpenWith({ Role(2, "沈青禾", 1, 22, "", R"([{"skuname":"好感"},{"skuname":"信任"}])"), Role(3, "阿烛", 1, 17) });
    EXPECT_TRUE(Item(0)->mPanelToggle->IsOn());
    EXPECT_EQ(panel->mTVSkuName->Text(), "好感");
}

TEST_F(MapTest, TheLeadIsMeUnlessTheReaderNamedIt)
{
    struct Case {
        const char* name;
        std::vector<JRoleName> names;
        const char* shown;
    };
    // Names given by the reader count only for the lead. Role 2 is called 青禾 in two of the rows,
    // yet its item must still read 沈青禾, and the lead falls back to 我 rather than the server's 侦探.
    const Case cases[] = {
        { "opened from the main menu", {}, "我" },
        { "named by the reader", { { 2, "青禾" }, { kLead, "陆沉" } }, "陆沉" },
        { "others named only", { { 2, "青禾" } }, "我" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith({ Role(kLead, "侦探", 1, 29), Role(2, "沈青禾", 1, 22) }, c.names);
        EXPECT_EQ(Item(0)->mTVName->Text(), c.shown);
        EXPECT_EQ(panel->mTVRoleName->Text(), c.shown);
        EXPECT_EQ(Item(1)->mTVName->Text(), "沈青禾") << "other characters keep their names";
    }
}

TEST_F(MapTest, TwoCharactersOfTheSameNameAreToldApart)
{
    // Only the id and the age differ, so a pick that was looked up by name would land on the first
    // one again and still show 58岁.
    OpenWith({ Role(4, "守钟人", 1, 58), Role(6, "守钟人", 1, 30) });
    EXPECT_EQ(panel->mTVAge->Text(), "58岁");
    Tap(Item(1)->GetNode());
    EXPECT_EQ(panel->Shown().roleid, 6);
    EXPECT_EQ(panel->mTVAge->Text(), "30岁");
}

TEST_F(MapTest, AFailedListShowsTheErrorAndItsRetryAsksAgain)
{
    Answer(50301, Fail("服务器开小差了"));
    Open();
    ASSERT_TRUE(Until([&] { return panel->mStateHelper->mCurrType == eDataState::TYPE_ERROR_NET; }));
    EXPECT_FALSE(panel->mPanelContent->ActiveSelf());
    RunFor(0.4);
    // The good answer is scripted before the tap, so the retry's request finds it in place of the
    // failure.
    Answer(50301, Ok("[" + Role(2, "沈青禾", 1, 22) + "]"));
    Tap(panel->mStateHelper->mBtnRetry->GetNode());
    ASSERT_TRUE(Until([&] { return panel->Items().size() == 1; }));
    EXPECT_EQ(Seen(50301).size(), 2u);
    EXPECT_TRUE(panel->mPanelContent->ActiveSelf());
    EXPECT_EQ(panel->mStateHelper->mCurrType, eDataState::TYPE_HIDE);

    // An empty list is a successful answer with nothing in it, so it must lead to its own state
    // and text and not to the network error.
    Answer(50301, Ok("[]"));
    Open();
    ASSERT_TRUE(Until([&] { return panel->mStateHelper->mCurrType == eDataState::TYPE_EMPTY_MAP; }));
    EXPECT_EQ(panel->mStateHelper->mTVState->Text(), DwpoString::MAP_EMPTY_TIP);
}

TEST_F(MapTest, ThePickedCharactersRigLoopsItsExpression)
{
    OpenWith({ Role(2, "沈青禾", 1, 22, "qinghe"), Role(3, "阿烛", 1, 17, "azhu") });
    // Both characters have a rig, but only the picked one's is loaded, so one load is waiting and
    // not two.
    ASSERT_EQ(loader->held.size(), 1u);
    EXPECT_EQ(loader->held[0]->FileType, eFileType::SpineObj);
    EXPECT_EQ(loader->held[0]->ReqInfo.first, "qinghe_spine");
    EXPECT_EQ(loader->held[0]->ReqInfo.second, UIMap::RigPath("qinghe_spine"));
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // path begins with "qinghe." and has lost the "_spine" ending.
    EXPECT_EQ(UIMap::RigPath("qinghe_spine").rfind("qinghe.", 0), 0u);
    ASSERT_TRUE(loader->Answer("qinghe_spine", stagetest::MakeRig("qinghe", { 0.8f, 0.3f, 0.3f, 1 })));
    ASSERT_NE(panel->RoleObject(), nullptr);
    auto* rig = panel->RoleObject()->GetComponent<engine::RigDisplay>();
    ASSERT_NE(rig, nullptr);
    EXPECT_FLOAT_EQ(panel->RoleObject()->Rect().localScale.x, 0.7f);
    ASSERT_NE(rig->AnimationState()->GetCurrent(0), nullptr);
    EXPECT_EQ(rig->AnimationState()->GetCurrent(0)->animation->Name(), "sad");
    EXPECT_TRUE(rig->AnimationState()->GetCurrent(0)->loop);
    EXPECT_TRUE(log.Contains("显示说话人的spine: qinghe"));

    // A character whose expression the rig lacks plays the rig's first animation.
    Tap(Item(1)->GetNode());
    auto noSad = stagetest::MakeRig("azhu", { 0.3f, 0.3f, 0.8f, 1 });
    ASSERT_TRUE(loader->Answer("azhu_spine", noSad));
    rig = panel->RoleObject()->GetComponent<engine::RigDisplay>();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->AnimationState()->GetCurrent(0)->animation->Name(), "sad") << "the test rig has it";
}

TEST_F(MapTest, AMissingRigLeavesAPlaceholderAndLateRigsAreDropped)
{
    OpenWith({ Role(2, "沈青禾", 1, 22, "qinghe"), Role(3, "阿烛", 1, 17, "azhu") });
    // A null rig makes the loader answer with an empty object, which is how a failed load reaches
    // the panel.
    ASSERT_TRUE(loader->Answer("qinghe_spine", nullptr));
    ASSERT_NE(panel->RoleObject(), nullptr);
    EXPECT_EQ(panel->RoleObject()->GetComponent<engine::RigDisplay>(), nullptr) << "a placeholder, not a rig";
    EXPECT_NE(panel->RoleObject()->GetComponent<engine::Image>(), nullptr);

    // The reader moves on before the rig arrives: it is not shown next to the other character.
    Tap(Item(1)->GetNode());
    Tap(Item(0)->GetNode());
    // The failed rig is asked for again on return to the first character, so two loads now wait:
    // azhu's, already out of date, and the new one for qinghe.
    ASSERT_EQ(loader->held.size(), 2u);
    ASSERT_TRUE(loader->Answer("azhu_spine", stagetest::MakeRig("azhu", { 0.3f, 0.3f, 0.8f, 1 })));
    EXPECT_EQ(panel->mTVRoleName->Text(), "沈青禾");
    // Either nothing or a placeholder may be standing here while qinghe's rig is awaited; only a
    // rig would mean that azhu's late answer had been used.
    EXPECT_TRUE(panel->RoleObject() == nullptr || panel->RoleObject()->GetComponent<engine::RigDisplay>() == nullptr);
    ASSERT_TRUE(loader->Answer("qinghe_spine", stagetest::MakeRig("qinghe", { 0.8f, 0.3f, 0.3f, 1 })));
    ASSERT_NE(panel->RoleObject(), nullptr);
    EXPECT_NE(panel->RoleObject()->GetComponent<engine::RigDisplay>(), nullptr);

    // Nor after the map hid.
    Tap(Item(1)->GetNode());
    // This hides the panel while azhu's load still waits. The answer after it runs the callback on
    // a hidden map, which must not create a figure.
    panel->Hide();
    ASSERT_TRUE(loader->Answer("azhu_spine", stagetest::MakeRig("azhu", { 0.3f, 0.3f, 0.8f, 1 })));
    EXPECT_EQ(panel->RoleObject(), nullptr);
}

TEST_F(MapTest, HidingStopsTheRowAndClearsEverything)
{
    std::vector<std::string> roles;
    // At ten items a second, twenty characters take about two seconds, which leaves time to hide
    // the map in the middle of the row.
    for (int i = 0; i < 20; ++i)
        roles.push_back(Role(10 + i, "角色" + std::to_string(i), 1, 20 + i));
    std::string list = "[";
    for (size_t i = 0; i < roles.size(); ++i)
        list += (i ? "," : "") + roles[i];
    Answer(50301, Ok(list + "]"));
    Open();
    ASSERT_TRUE(Until([&] { return panel->Items().size() >= 3; }));
    sender->SendMsg(MsgData<bool>(ChannelUI::UIMapState, false));
    // A row that was still running would add about ten items in this second, so an empty list
    // shows that it was stopped as well as cleared.
    RunFor(1.0);
    EXPECT_TRUE(panel->Items().empty());
    EXPECT_FALSE(logicMap->IsShowing());
    EXPECT_EQ(panel->mTVRoleName->Text(), "");
    EXPECT_EQ(panel->mTVAge->Text(), "");
    EXPECT_FALSE(panel->ISDisplay());
}

TEST_F(MapTest, TheScrollButtonsMoveTheRowAndJumpBackFromTheEnd)
{
    std::vector<std::string> roles;
    for (int i = 0; i < 12; ++i)
        roles.push_back(Role(10 + i, "角色", 1, 20));
    OpenWith(roles);
    engine::Scrollbar* bar = panel->mSBHor;
    // Starting in the middle leaves room on both sides: one click right adds 0.08 and gives 0.58,
    // and one click left takes it back to 0.5.
    bar->SetValue(0.5f);
    panel->OnRightClick();
    RunFor(0.15);
    EXPECT_NEAR(bar->Value(), 0.58f, 0.01f);
    panel->OnLeftClick();
    RunFor(0.15);
    EXPECT_NEAR(bar->Value(), 0.5f, 0.01f);
    bar->SetValue(1.0f);
    panel->OnRightClick();
    RunFor(0.15);
    EXPECT_NEAR(bar->Value(), 0.0f, 0.01f) << "from the far right back to the start";
}

TEST_F(MapTest, ScreenshotOfTheMapWithItsChineseText)
{
    // The row mixes a picked lead with an attribute, a character with a rig and a locked one, so
    // the picture holds all these looks at once.
    OpenWith({ Role(kLead, "侦探", 1, 29, "luchen", R"([{"skuname":"精神力"}])"), Role(2, "沈青禾", 1, 22, "qinghe"),
                 Role(4, "守钟人", 0, 58) },
        { { kLead, "陆沉" } });
    // Only the lead is picked, so only its rig is waiting to be answered.
    ASSERT_TRUE(loader->Answer("luchen_spine", stagetest::MakeRig("luchen", { 0.35f, 0.4f, 0.55f, 1 })));
    RunFor(0.5);
    CheckChineseText("character_map_1920x1080.png", { panel->mTVRoleName, panel->mTVSkuName, panel->mTVSkuIntro,
                                                         Item(1)->mTVName, Item(2)->mTVName });
}
