// The character stage on a headless bus: nodes' characters arrive by
// message 19 as the reading controller sends them, with rigs from a
// stand-in chapter cache, and the stage is looked at after the frames that
// play its fades, moves and animations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Node.h"
#include "engine/rig/RigDisplay.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "framework/MsgIds.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "reading/UIRead.h"
#include "reading/UISpinePanel.h"
#include "tests/framework/PanelTest.h"
#include "tests/reading/UISpinePanelTestRigs.h"

using namespace engine;
using stagetest::Role;
using stagetest::Roader;

namespace {

// These tests play the part of the reading controller: Show, Clear and StopSay send the stage its
// messages, and the helpers read back where each character stands, how large and bright it is and
// what it plays. A message changes the list of characters at once, while fades, moves and
// animations need frames, so most checks follow a RunFor. Rigs come from the cache in the fixture,
// and a test takes one out to make it seem to be loading and puts it back to let it arrive. A
// character's place in the list sets where it stands, and its front value sets its highlight.
constexpr int kLin = 11, kSu = 12, kWei = 13;

class Sender : public LogicBase { };

class UISpinePanelTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // The reading state is static and outlives a test, so it is set here and again in
        // TearDown. Left on Fast, it would keep the stage empty in later tests.
        UIRead::mReadState = eReadingState::Normal;
        UISpinePanel::RegisterDefaultPrefab();
        Node* node = Prefabs::Instantiate(UISpinePanel::PREFAB, canvasNode);
        ASSERT_NE(node, nullptr);
        stage = node->GetComponent<UISpinePanel>();
        ASSERT_NE(stage, nullptr);
        sender = Node::Create("Sender")->AddComponent<Sender>();
        for (int id : { kLin, kSu, kWei })
            cache.rigs[std::to_string(id)] = stagetest::MakeRig("role" + std::to_string(id), { 0.8f, 0.2f, 0.2f, 1 });
        RunFrames(1);
    }
    void TearDown() override
    {
        UIRead::mReadState = eReadingState::Normal;
        PanelTest::TearDown();
    }

    // A role in `to` stands on the stage, while `say` names the one who talks. Left out, it is a
    // default role and nobody talks.
    void Show(std::vector<JRoleInfo> to, JRoleInfo say = {})
    {
        auto msg = std::make_shared<MsgUISpine>(ChannelUI::UISpine);
        msg->RoleData.to = std::move(to);
        msg->RoleData.say = std::move(say);
        sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    }
    // A node with neither characters nor a speaker. The stage empties by fading, so callers run
    // some time before they count on it being empty.
    void Clear() { sender->SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<MsgUISpine>(ChannelUI::UISpine))); }
    void StopSay(int id, const std::string& emoji)
    {
        // The stop uses its own channel and carries only the speaker's id and the expression of
        // the line.
        auto msg = std::make_shared<MsgUISpine>(ChannelUI::UISpineStopSay);
        msg->SayRoleID = id;
        msg->Emoji = emoji;
        sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    }

    // Null when the character is not in the map. Where, Size and Playing use the result without a
    // check, so call them only for a character that is there. One that is fading out still counts
    // until its fade ends.
    RigDisplay* Rig(int id) const
    {
        auto it = stage->mRoleMap.find(id);
        return it == stage->mRoleMap.end() ? nullptr : it->second.Skeleton;
    }
    Vec2 Where(int id) const { return Rig(id)->GetNode()->Rect().anchoredPosition; }
    float Size(int id) const { return Rig(id)->GetNode()->Rect().localScale.x; }
    std::string Playing(int id) const
    {
        // Expressions and talking both play on track 0. An empty string means that nothing is
        // playing there.
        auto* current = Rig(id)->AnimationState()->GetCurrent(0);
        return current ? current->AnimationName() : "";
    }
    // Rig instances under the stage, leaving ones included.
    int RigNodes() const
    {
        std::vector<RigDisplay*> rigs;
        stage->GetNode()->GetComponentsInChildren(rigs);
        int n = 0;
        // A destroyed node can stay in the tree until its frame is over, so those already marked
        // are not counted.
        for (auto* r : rigs)
            n += !r->GetNode()->IsPendingDestroy();
        return n;
    }
    static void ExpectColor(const RigDisplay* rig, Color expected, const char* what)
    {
        Color c = rig->GetColor();
        EXPECT_NEAR(c.r, expected.r, 1e-3) << what;
        EXPECT_NEAR(c.g, expected.g, 1e-3) << what;
        EXPECT_NEAR(c.b, expected.b, 1e-3) << what;
        EXPECT_NEAR(c.a, expected.a, 1e-3) << what;
    }

    static constexpr Vec2 kLeft { -400, -500 }, kCentre { 0, -500 }, kRight { 400, -500 };
    static constexpr Color kFront = Color::White(), kBack = UISpinePanel::BACK_TINT;

    UISpinePanel* stage = nullptr;
    Sender* sender = nullptr;
    stagetest::RigCache cache;
};

} // namespace

TEST_F(UISpinePanelTest, CharactersKeepTheirInstanceAndMoveWhenTheCastChanges)
{
    // First of two stands left and second stands right. Front 1 gives full colour and scale 1.2,
    // front 0 the dimmed tint and 1.15.
    Show({ Role(kLin, cache, 1), Role(kSu, cache, 0) });
    RunFor(0.5);
    ASSERT_TRUE(Rig(kLin) && Rig(kSu));
    EXPECT_EQ(Where(kLin), kLeft);
    EXPECT_EQ(Where(kSu), kRight);
    ExpectColor(Rig(kLin), kFront, "in front: full colour");
    ExpectColor(Rig(kSu), kBack, "behind: dimmed");
    EXPECT_FLOAT_EQ(Size(kLin), 1.2f);
    EXPECT_FLOAT_EQ(Size(kSu), 1.15f);

    // Kept to compare addresses later: a character that was removed and made again would look the
    // same but be another instance.
    RigDisplay* su = Rig(kSu);
    Show({ Role(kSu, cache, 0) });
    RunFrames(1);
    ASSERT_NE(Rig(kLin), nullptr) << "a leaving character fades before it goes";
    RunFor(0.3);
    EXPECT_EQ(Rig(kLin), nullptr);
    EXPECT_EQ(Rig(kSu), su) << "the staying character keeps its instance";
    EXPECT_EQ(Where(kSu), kCentre) << "alone, from right to centre";
    ExpectColor(su, kFront, "alone: full colour");
    EXPECT_FLOAT_EQ(Size(kSu), 1.2f);
    EXPECT_EQ(RigNodes(), 1);
}

TEST_F(UISpinePanelTest, TheFrontCharacterChangesAndStaysRightAfterStandingAlone)
{
    Show({ Role(kLin, cache, 1), Role(kSu, cache, 0) });
    RunFor(0.5);
    // The order is unchanged, so both keep their places and only the highlight changes hands.
    Show({ Role(kLin, cache, 0), Role(kSu, cache, 1) });
    RunFor(0.5);
    ExpectColor(Rig(kLin), kBack, "moved to the back");
    ExpectColor(Rig(kSu), kFront, "came to the front");
    EXPECT_FLOAT_EQ(Size(kLin), 1.15f);
    EXPECT_FLOAT_EQ(Size(kSu), 1.2f);

    // Alone it is shown in front; behind someone again, it must dim again,
    // although its `front` is the same as two nodes ago.
    Show({ Role(kLin, cache, 0) });
    // Its front value is still 0 here. Standing alone is what makes it bright, so the stage cannot
    // judge the current look from the last front value.
    RunFor(0.5);
    ExpectColor(Rig(kLin), kFront, "alone");
    Show({ Role(kLin, cache, 0), Role(kSu, cache, 1) });
    RunFor(0.5);
    ExpectColor(Rig(kLin), kBack, "behind again");
    EXPECT_FLOAT_EQ(Size(kLin), 1.15f);
    EXPECT_EQ(Where(kLin), kLeft);
}

TEST_F(UISpinePanelTest, ACharacterComesIntoViewWhateverItsFrontValue)
{
    // -1 is also the stage's own mark for "not highlighted yet".
    Show({ Role(kLin, cache, -1), Role(kSu, cache, 1) });
    RunFor(0.5);
    ExpectColor(Rig(kLin), kBack, "an odd front value is shown behind");

    // Called back while fading out with the same value it left with.
    Show({ Role(kSu, cache, 1) });
    // Part of the way through the fade-out, so the character is half transparent when the next
    // node calls it back.
    RunFrames(3);
    // Its front value is the same as before it left. If the stage skipped the highlight because
    // the value had not changed, the character would stay half faded.
    Show({ Role(kLin, cache, -1), Role(kSu, cache, 1) });
    RunFor(0.5);
    ExpectColor(Rig(kLin), kBack, "back in view");
}

TEST_F(UISpinePanelTest, ACharacterListedTwiceIsOneInstanceWhereItsLastEntryPutsIt)
{
    // Two entries make two places, and the second one is on the right. The later entry also has
    // front 0, which replaces the 1 of the first.
    Show({ Role(kLin, cache, 1), Role(kLin, cache, 0) });
    RunFor(0.5);
    EXPECT_EQ(stage->mRoleMap.size(), 1u);
    EXPECT_EQ(RigNodes(), 1);
    EXPECT_EQ(Where(kLin), kRight);
    ExpectColor(Rig(kLin), kBack, "the last entry's highlight wins");

    // The same while its rig is still loading: one instance when it comes.
    Clear();
    RunFor(0.5);
    auto rig = cache.rigs[std::to_string(kWei)];
    // Without its rig in the cache both entries have to wait, and together they must still end in
    // a single instance.
    cache.rigs.erase(std::to_string(kWei));
    Show({ Role(kWei, cache, 1), Role(kWei, cache, 0) });
    RunFrames(2);
    EXPECT_EQ(Rig(kWei), nullptr);
    cache.rigs[std::to_string(kWei)] = rig;
    RunFor(0.5);
    EXPECT_EQ(RigNodes(), 1);
    EXPECT_EQ(Where(kWei), kRight);
}

TEST_F(UISpinePanelTest, PositionsByCount)
{
    struct Case {
        int count;
        std::vector<Vec2> where;
    };
    // From three characters on the places are left, centre and right, and a fourth shares the
    // right one with the third.
    for (const auto& c : std::initializer_list<Case> { { 1, { kCentre } }, { 2, { kLeft, kRight } },
             { 3, { kLeft, kCentre, kRight } }, { 4, { kLeft, kCentre, kRight, kRight } } }) {
        SCOPED_TRACE(c.count);
        // Emptying the stage between the cases makes every character enter anew, so no place
        // depends on the case before.
        Clear();
        RunFor(0.5);
        std::vector<JRoleInfo> to;
        for (int i = 0; i < c.count; ++i) {
            // Ids from 100 up are new characters, clear of the three that the fixture names. All
            // of them borrow the same rig.
            int id = 100 + i;
            cache.rigs[std::to_string(id)] = cache.rigs[std::to_string(kLin)];
            to.push_back(Role(id, cache, i == 0));
        }
        Show(to);
        RunFor(0.5);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(Where(100 + i), c.where[size_t(i)]) << i;
    }
    // The raised character stands higher wherever it stands.
    EXPECT_EQ(UISpinePanel::StandPoint(UISpinePanel::RAISED_ROLE_ID, eRoleDirection::TYPE_LEFT), (Vec2 { -400, -400 }));
}

TEST_F(UISpinePanelTest, AHiddenCharacterCountsForThePlacesButIsNotShown)
{
    Show({ Role(kWei, cache, 1) });
    RunFor(0.5);
    ASSERT_NE(Rig(kWei), nullptr);

    JRoleInfo hidden = Role(kWei, cache);
    // A typeid_ of -1 marks an entry as not shown. It has the id of the character on the stage,
    // which therefore has to leave although it is still listed.
    hidden.typeid_ = -1;
    Show({ Role(kLin, cache, 1), hidden, Role(kSu, cache) });
    RunFor(0.5);
    EXPECT_EQ(Rig(kWei), nullptr) << "listed as not shown, it leaves the stage";
    EXPECT_EQ(Where(kLin), kLeft);
    EXPECT_EQ(Where(kSu), kRight) << "third of three";
}

TEST_F(UISpinePanelTest, PassersByAlternateSidesPerDifferentPasserBy)
{
    cache.rigs["201"] = cache.rigs["202"] = cache.rigs[std::to_string(kLin)];
    struct Step {
        int id;
        Vec2 where;
    };
    // The first passer-by turns the side from left to right.
    for (auto [id, where] : std::initializer_list<Step> { { 201, kRight }, { 201, kRight }, { 202, kLeft }, { 201, kRight } }) {
        Show({ Roader(id, cache) });
        RunFor(0.5);
        ASSERT_NE(Rig(id), nullptr);
        EXPECT_EQ(Where(id), where) << id;
    }
    // Among others a passer-by stands by its place in the list, but still turns the side.
    Show({ Role(kLin, cache, 1), Roader(202, cache) });
    RunFor(0.5);
    EXPECT_EQ(Where(202), kRight);
    Show({ Roader(201, cache) });
    RunFor(0.5);
    EXPECT_EQ(Where(201), kRight);
}

TEST_F(UISpinePanelTest, TheSpeakerTalksUntilTheLineIsOver)
{
    struct Case {
        const char* emoji;
        const char* speaking;
        const char* after;
    };
    // The talking animation is the expression's name with "_1" added, when the rig has one. Each
    // row gives what plays during the line and what plays after the stop.
    for (auto [emoji, speaking, after] : std::initializer_list<Case> {
             { "normal", "normal_1", "normal" },
             { "sad", "sad", "sad" },          // no speaking variant: the plain expression
             { "laugh", "normal", "normal" },  // unknown: the rig's first animation; the stop has no "laugh"
             { "", "normal", "normal" } }) {
        SCOPED_TRACE(emoji);
        Clear();
        RunFor(0.5);
        // The same role is both listed and named as the speaker. Being listed alone does not make
        // a character talk, as the other one shows.
        JRoleInfo lin = Role(kLin, cache, 1, emoji);
        Show({ lin, Role(kSu, cache, 0, "sad") }, lin);
        // Talking begins slightly after the message has been handled, so the frames must run
        // before the animation is read.
        RunFrames(2);
        EXPECT_EQ(Playing(kLin), speaking);
        EXPECT_EQ(Playing(kSu), "sad") << "the others do not talk";
        StopSay(kLin, emoji);
        RunFrames(1);
        EXPECT_EQ(Playing(kLin), after);
    }

    // The speaker alone, when the node lists nobody.
    Clear();
    RunFor(0.5);
    // With an empty list the speaker is put on the stage by itself and gets the centre, as a
    // single character does.
    Show({}, Role(kWei, cache, 0));
    RunFrames(2);
    ASSERT_NE(Rig(kWei), nullptr);
    EXPECT_EQ(Where(kWei), kCentre);
    EXPECT_EQ(Playing(kWei), "normal_1");
    // Read before the stop on purpose: the blend from talking to the plain expression is not there
    // yet, and it is the stop that sets it.
    float mix = Rig(kWei)->AnimationState()->Data().GetMix("normal_1", "normal");
    StopSay(kWei, "normal");
    RunFrames(1);
    EXPECT_EQ(mix, 0.0f);
    EXPECT_FLOAT_EQ(Rig(kWei)->AnimationState()->Data().GetMix("normal_1", "normal"), UISpinePanel::MIX_DURATION);
}

TEST_F(UISpinePanelTest, AStopChangesNothingItDoesNotConcern)
{
    JRoleInfo lin = Role(kLin, cache, 1);
    Show({ lin }, lin);
    RunFrames(2);
    ASSERT_EQ(Playing(kLin), "normal_1");
    struct Case {
        int id;
        const char* emoji;
    };
    // In turn: a character not on the stage, an expression the rig does not have, an empty
    // expression, and id 0. None of them may end the talking of the one who speaks.
    for (auto [id, emoji] : std::initializer_list<Case> { { kSu, "normal" }, { kLin, "laugh" }, { kLin, "" }, { 0, "normal" } }) {
        StopSay(id, emoji);
        RunFrames(1);
        EXPECT_EQ(Playing(kLin), "normal_1") << id << " " << emoji;
        EXPECT_EQ(Rig(kSu), nullptr) << "a stop shows nobody";
    }
}

TEST_F(UISpinePanelTest, AStopInTheSameFrameAsItsNodeEndsTheTalking)
{
    // A line with no text is over at once: the stop comes before the
    // speaking animation was due to start.
    JRoleInfo lin = Role(kLin, cache, 1);
    Show({ lin }, lin);
    // Sent before a single frame has run, so the stop has to cancel a start that is still pending.
    StopSay(kLin, "normal");
    // Long enough for a start that was not cancelled to show itself as "normal_1".
    RunFor(0.5);
    EXPECT_EQ(Playing(kLin), "normal");
}

TEST_F(UISpinePanelTest, SkinsAreSetAndAnUnknownSkinIsOnlyLogged)
{
    JRoleInfo lin = Role(kLin, cache, 1);
    lin.skin = "coat";
    Show({ lin });
    RunFrames(1);
    EXPECT_EQ(Rig(kLin)->Skeleton()->SkinName(), "coat");
    // The character is already on the stage, so the skin is tried on the instance it keeps. The
    // rig has no such skin, and the failure is logged while "coat" stays on.
    lin.skin = "mourning";
    Show({ lin });
    RunFrames(1);
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "设置皮肤失败"));
    EXPECT_EQ(Rig(kLin)->Skeleton()->SkinName(), "coat");
    lin.skin.clear();
    Show({ lin });
    RunFrames(1);
    EXPECT_EQ(Rig(kLin)->Skeleton()->SkinName(), "coat") << "no skin keeps the one it has";
}

TEST_F(UISpinePanelTest, ARigStillLoadingJoinsWhenItArrivesUnlessALaterNodeCame)
{
    auto suRig = cache.rigs[std::to_string(kSu)];
    // The role looks its rig up when the stage asks for it and not when the role is made. Taking
    // the rig out of the cache therefore keeps the character waiting, and putting it back later
    // lets it arrive.
    cache.rigs.erase(std::to_string(kSu));
    JRoleInfo su = Role(kSu, cache, 0);
    Show({ Role(kLin, cache, 1), su }, su);
    RunFor(0.5);
    ASSERT_NE(Rig(kLin), nullptr) << "the others do not wait";
    EXPECT_EQ(Where(kLin), kLeft);
    EXPECT_EQ(Rig(kSu), nullptr);
    // Only the character without its rig is waiting. The other is already in its place as first of
    // two.
    EXPECT_EQ(stage->WaitingCount(), 1u);

    // The line ends before the rig comes: it arrives not talking, in its place.
    StopSay(kSu, "normal");
    cache.rigs[std::to_string(kSu)] = suRig;
    RunFor(0.5);
    ASSERT_NE(Rig(kSu), nullptr);
    EXPECT_EQ(Where(kSu), kRight);
    ExpectColor(Rig(kSu), kBack, "behind");
    // The stop came while there was no instance to apply it to, so the stage has to remember it.
    // Otherwise the character would arrive talking, with nothing left to end it.
    EXPECT_EQ(Playing(kSu), "normal");
    EXPECT_EQ(stage->WaitingCount(), 0u);

    // A later node wins over one whose rig is still loading.
    auto weiRig = cache.rigs[std::to_string(kWei)];
    cache.rigs.erase(std::to_string(kWei));
    Show({ Role(kWei, cache, 1) });
    RunFrames(3);
    // Replaces the node whose character is still waiting. Its rig then turns up in the cache but
    // no longer belongs to the current node.
    Show({ Role(kLin, cache, 1) });
    cache.rigs[std::to_string(kWei)] = weiRig;
    RunFor(0.5);
    EXPECT_EQ(Rig(kWei), nullptr) << "the replaced node's character never comes";
    EXPECT_EQ(Where(kLin), kCentre);
    EXPECT_EQ(RigNodes(), 1);
    // Giving up on the waiting character leaves a log line with its id.
    EXPECT_TRUE(log.Contains("roleid=" + std::to_string(kWei)));
}

TEST_F(UISpinePanelTest, ARigThatNeverLoadsLeavesTheOthersAlone)
{
    // One role has an id with no rig in the cache, and the other has no function to ask for a rig
    // at all. Neither may hold up the character between them.
    JRoleInfo ghost = Role(77, cache, 1);
    JRoleInfo noProvider = Role(78, cache, 0);
    noProvider.FuncTargetSpine = nullptr;
    Show({ ghost, Role(kLin, cache, 0), noProvider });
    RunFor(2);
    EXPECT_EQ(stage->mRoleMap.size(), 1u);
    // The places are counted from the list and not from the rigs that came, so the only visible
    // character stands in the centre as second of three.
    EXPECT_EQ(Where(kLin), kCentre) << "second of three";
    // Being the only one in view is not the same as being alone: three are listed, so front 0
    // still dims it.
    ExpectColor(Rig(kLin), kBack, "behind the missing front character");
    Clear();
    RunFor(0.5);
    EXPECT_TRUE(stage->mRoleMap.empty());
    // Clearing also ends the wait for rigs that never came.
    EXPECT_EQ(stage->WaitingCount(), 0u);
}

TEST_F(UISpinePanelTest, ACharacterListedAgainWhileLeavingStaysVisible)
{
    Show({ Role(kLin, cache, 1), Role(kSu, cache, 0) });
    RunFor(0.5);
    // Kept to show that the character comes back as the same instance and not as a new one beside
    // the fading one.
    RigDisplay* lin = Rig(kLin);
    Show({ Role(kSu, cache, 1) });
    RunFrames(3); // part way through the fade-out
    Show({ Role(kLin, cache, 1), Role(kSu, cache, 0) });
    RunFor(0.5);
    ASSERT_EQ(Rig(kLin), lin);
    // The fade-out would have ended by destroying the node. Calling the character back has to
    // cancel that end as well as restore the colour.
    EXPECT_FALSE(lin->GetNode()->IsPendingDestroy());
    ExpectColor(lin, kFront, "back to full colour");
    EXPECT_EQ(RigNodes(), 2);
}

TEST_F(UISpinePanelTest, AbsentCharactersClearTheStageWithAFade)
{
    Show({ Role(kLin, cache, 1), Role(kSu, cache, 0) });
    RunFor(0.5);
    Clear();
    RunFrames(4);
    // Both stay in the map while they fade, and leave it only when the fade is over.
    ASSERT_EQ(stage->mRoleMap.size(), 2u);
    EXPECT_LT(Rig(kLin)->GetColor().a, 1.0f) << "fading";
    RunFor(0.3);
    EXPECT_TRUE(stage->mRoleMap.empty());
    // The map is empty before the nodes are, so one more frame runs before they are counted.
    RunFrames(1);
    EXPECT_EQ(RigNodes(), 0);
}

TEST_F(UISpinePanelTest, FastReadingShowsNoCharacters)
{
    Show({ Role(kLin, cache, 1), Role(kSu, cache, 0) });
    RunFor(0.5);
    UIRead::mReadState = eReadingState::Fast;
    Show({ Role(kLin, cache, 1), Role(kSu, cache, 0) });
    // Checked without running a frame: fast reading takes the characters off while the message is
    // handled, with no fade.
    EXPECT_TRUE(stage->mRoleMap.empty()) << "all leave at once";
    RunFor(0.5);
    EXPECT_EQ(RigNodes(), 0);

    // A character still waiting for its rig does not come in fast reading either.
    UIRead::mReadState = eReadingState::Normal;
    // The rig is missing when the node comes in normal reading and arrives only after the state
    // has changed to Fast, so the state must be looked at again on arrival.
    cache.rigs.erase(std::to_string(kWei));
    Show({ Role(kWei, cache, 1) });
    RunFrames(1);
    UIRead::mReadState = eReadingState::Fast;
    cache.rigs[std::to_string(kWei)] = stagetest::MakeRig("wei", { 0.2f, 0.2f, 0.8f, 1 });
    RunFor(0.5);
    EXPECT_TRUE(stage->mRoleMap.empty());
}

TEST_F(UISpinePanelTest, OnTheReadingScreenTheStageStandsBetweenBackgroundAndText)
{
    // This stage is a second one, made by the reading screen's own set-up. The fixture's stage,
    // which stands directly on the canvas, is not used here.
    UIRead::RegisterDefaultPrefab();
    Node* readNode = Prefabs::Instantiate(UIRead::PREFAB, canvasNode);
    ASSERT_NE(readNode, nullptr);
    auto* read = readNode->GetComponent<UIRead>();
    UISpinePanel* onScreen = UISpinePanel::CreateOnReadScreen(read);
    ASSERT_NE(onScreen, nullptr);
    Node* node = onScreen->GetNode();
    EXPECT_EQ(node->Parent(), readNode);
    // The place among the siblings decides what covers what: the stage comes directly after the
    // background and before both the text panel and the tap button, so it hides neither of them.
    EXPECT_EQ(node->SiblingIndex(), read->mIVBack->GetNode()->SiblingIndex() + 1);
    EXPECT_LT(node->SiblingIndex(), read->mPanelCont->SiblingIndex());
    EXPECT_LT(node->SiblingIndex(), read->mBtnNext->GetNode()->SiblingIndex()) << "taps reach the screen's tap area";
}
