// The reading controller's triggers of the progress synchroniser: the real
// controller and synchroniser against a scripted server.
#include <gtest/gtest.h>

#include "companions/store/AsyncProgressHelper.h"
#include "engine/core/Time.h"
#include "net/payload/AesEncryptUtil.h"
#include "story/StoreRecords.h"
#include "tests/reading/ReadFixture.h"

using namespace readtest;

namespace {

// Attaches a real AsyncProgressHelper to the reading controller and checks which events make it
// save, and which node. SetUp builds one chapter of four nodes, the third a choice with a reply
// attached to it. A test starts reading, taps forward with ReadTo, causes an event and compares
// the conids decrypted from the requests, in the order they were sent. The helper is attached
// before StartRead, because starting is what gives it a provider.
class ReadingSyncTest : public ReadTest {
protected:
    void SetUp() override
    {
        ReadTest::SetUp();
        helper = readNode->AddComponent<AsyncProgressHelper>();
        read->SetProgressSync(helper, helper->AliveToken());
        RunFrames(1);

        JConInfo choice = Node(3, eConType::Dialogue1, "选吧");
        choice.optype = 1;
        JOption option;
        option.opid = 7;
        option.title = "先去书房";
        choice.optionlist.push_back(option);
        JChapterinfo chapter = Chapter(1, "c1.json");
        chapter.branchid = 4;
        // The mark that lets node 1, the first of the chapter, go out with cfirst 1.
        chapter.issession = 1;
        AddChapter(chapter, { Node(1, eConType::Aside0, "一"), Node(2, eConType::Aside0, "二"), choice, Node(4, eConType::Aside0, "四") });
        JConInfo reply = Node(301, eConType::Reply201, "回答");
        // Ties the reply to the choice. When 301 is on screen this is the node that gets saved, as
        // a reply is not a place of its own in the chapter.
        reply.pconid = 3;
        AddReply(reply);
    }

    std::vector<JReqStoreInfo> Synced() const
    {
        std::vector<JReqStoreInfo> out;
        for (auto& s : Seen(50253)) {
            auto plain = AesEncryptUtil::Decrypt(s.Param("storeinfo"));
            auto record = engine::json::Parse<JReqStoreInfo>(plain ? plain.Value() : "{}");
            // A record that cannot be read becomes a default one instead of being skipped, so
            // positions here stay in step with those in Seen(50253).
            out.push_back(record ? record.Value() : JReqStoreInfo {});
        }
        return out;
    }
    std::vector<int> SyncedConids() const
    {
        std::vector<int> ids;
        for (auto& s : Synced())
            ids.push_back(s.conid);
        return ids;
    }
    void Settle() { ASSERT_TRUE(RunUntilIdle()); }
    // Taps once per node and waits for it to appear before tapping again. The ASSERT leaves only
    // this helper, not the calling test, so the caller's own checks still run after a failure.
    void ReadTo(size_t shown)
    {
        while (ShownCount() < shown) {
            size_t before = ShownCount();
            Tap();
            ASSERT_TRUE(UntilShown(before + 1));
        }
    }

    AsyncProgressHelper* helper = nullptr;
};

TEST_F(ReadingSyncTest, TheFirstNodeOfASectionIsSavedAtOnceWithCfirst)
{
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    Settle();
    ASSERT_EQ(SyncedConids(), std::vector<int> { 1 });
    auto seen = Seen(50253);
    EXPECT_EQ(seen[0].Param("cfirst"), "1");
    EXPECT_EQ(Synced()[0].chapterid, 1);
    EXPECT_EQ(Synced()[0].branchid, 4);
    EXPECT_TRUE(helper->HasProvider());

    // Taps alone save nothing until a timer or another trigger.
    ReadTo(2);
    Settle();
    EXPECT_EQ(Seen(50253).size(), 1u);
    // Just over the timer's 60 s. Node 2 goes out then, with cfirst 0 as it is not the section's
    // first.
    RunFor(61.0);
    Settle();
    ASSERT_EQ(SyncedConids(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ(Seen(50253)[1].Param("cfirst"), "0");
}

TEST_F(ReadingSyncTest, AnAcceptedChoiceSavesTheOptionNodeASecondLater)
{
    JOptionResult result;
    result.replyconids = { 301 };
    // The answer is scripted before the choice is made, so the commit finds it; it names 301 as
    // the reply to show.
    Script(50261, { Ok(engine::json::Write(result)) });
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    ReadTo(3);
    Settle();
    Commit({ 7 });
    // Three nodes of the chapter and the reply make four shown.
    ASSERT_TRUE(UntilShown(4));
    EXPECT_EQ(LastShownConid(), 301) << "the reply is shown";
    // Waits for open requests only. The one-second delay has not run out, so the list still holds
    // just node 1, and the taps through 2 and 3 have saved nothing.
    Settle();
    ASSERT_EQ(SyncedConids(), std::vector<int> { 1 }) << "not before the delay";
    RunFor(1.1);
    Settle();
    EXPECT_EQ(SyncedConids(), (std::vector<int> { 1, 3 })) << "a reply is saved as the option node it answers";
}

TEST_F(ReadingSyncTest, SystemMenuPauseAndQuitSaveThePlace)
{
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    Settle();
    ReadTo(2);
    // The menu's trigger is subject to the three-second check, so the save of node 1 has to lie
    // further back than that.
    RunFor(3.5);
    sender->SendMsg(MsgData<eReadTopMenuType>(ChannelLogic::TopMenuClick, eReadTopMenuType::TYPE_SYSTEM));
    Settle();
    ASSERT_EQ(SyncedConids(), (std::vector<int> { 1, 2 })) << "the system menu";

    // The pause right after: sent without the time check.
    ReadTo(3);
    engine::Engine::Instance().SetApplicationPaused(true);
    Settle();
    ASSERT_EQ(SyncedConids(), (std::vector<int> { 1, 2, 3 })) << "the pause";
    EXPECT_TRUE(log.Contains("阅读暂停，开始同步存档"));
    // The pause records its time too, so a checked trigger soon after it is dropped.
    EXPECT_NEAR(helper->PreAsyncTime(), engine::Time::realtimeSinceStartup, 1.0);

    // Quitting saves too; the pause and the quit at one node send it once.
    Script(50261, { Ok("{}") });
    Commit({ 7 });
    ASSERT_TRUE(UntilShown(4));
    read->OnApplicationQuit();
    // The second quit finds node 4 already sent or on its way and adds no request.
    read->OnApplicationQuit();
    Settle();
    EXPECT_EQ(SyncedConids(), (std::vector<int> { 1, 2, 3, 4 })) << "the quit";
    // The reading time reported with the quit reads as the reader reads times.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "#read_duration");
    EXPECT_EQ(events.back().values["#duration"], events.back().values["#time"] + "秒");
}

TEST_F(ReadingSyncTest, LeavingReadingStopsTheSynchroniser)
{
    StartRead(1);
    ASSERT_TRUE(UntilShown(1));
    Settle();
    ReadTo(2);
    read->Hide();
    // Checked without running a frame: hiding drops the provider within the call itself.
    EXPECT_FALSE(helper->HasProvider());
    // More than two timer periods, with the reader on the unsaved node 2, so a timer still running
    // would have something to send.
    RunFor(130.0);
    engine::Engine::Instance().SetApplicationPaused(true);
    Settle();
    EXPECT_EQ(SyncedConids(), std::vector<int> { 1 });
    EXPECT_FALSE(log.Contains("阅读暂停，开始同步存档")) << "no line claims a synchronisation that was not sent";

    // Not shown: a pause sends nothing either.
    StartRead(1);
    // The count of shown nodes goes on across the restart: two from the first run and node 1 again
    // make three.
    ASSERT_TRUE(UntilShown(3));
    Settle();
    EXPECT_EQ(SyncedConids(), (std::vector<int> { 1, 1 })) << "a new start forgets the last node";
    view.displayed = false;
    // Moves the reader to an unsaved node, since node 1 would be held back as a repeat whether the
    // view is shown or not.
    ReadTo(4);
    engine::Engine::Instance().SetApplicationPaused(true);
    Settle();
    EXPECT_EQ(SyncedConids(), (std::vector<int> { 1, 1 }));
}

} // namespace
