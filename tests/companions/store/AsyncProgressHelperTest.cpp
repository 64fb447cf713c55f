// The progress synchroniser's trigger rules, on the simulated clock against a
// scripted server on loopback.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "companions/store/AsyncProgressHelper.h"
#include "engine/core/Time.h"
#include "engine/json/Json.h"
#include "net/payload/AesEncryptUtil.h"
#include "story/StoreRecords.h"
#include "tests/net/NetFixture.h"

namespace {

// Checks when AsyncProgressHelper sends the reader's place and when it holds it back. Start hands
// it a provider that reads bean at the moment of the call, so a test moves the reader by changing
// bean and then fires a trigger: a direct call, a delayed one or the repeating timer. The scripted
// server answers with mAnswer, Syncs picks the synchronisation requests out of those received and
// Sent decrypts one. Settle belongs between a trigger and the check of its result, because the
// answer decides which node counts as last sent.
class AsyncProgressHelperTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        server.On([this](const httplib::Request&, httplib::Response& res) {
            // The server answers on a thread of its own while a test may be replacing the text
            // through Answer, so both sides take the lock.
            std::lock_guard lock(mMutex);
            res.set_content(mAnswer, "application/json");
        });
        helper = engine::Node::Create("Async")->AddComponent<AsyncProgressHelper>();
        StartComponents();
        bean.chapterid = 7;
        bean.branchid = 2;
        // The default place is one past the section's first node, so cfirst is 0 unless a test
        // moves the reader back to 100.
        bean.firstConid = 100;
        bean.conid = 101;
    }

    void Answer(std::string body)
    {
        std::lock_guard lock(mMutex);
        mAnswer = std::move(body);
    }
    void Start()
    {
        // The lambda is evaluated for each attempt and returns a copy of bean, so later changes
        // need no new Start. An empty optional stands for a reader without a place.
        helper->StartAsync([this]() -> std::optional<AsyncBean> { return provided ? std::optional(bean) : std::nullopt; });
    }
    std::vector<testkit::ScriptedServer::Seen> Syncs() const
    {
        std::vector<testkit::ScriptedServer::Seen> out;
        for (auto& s : server.Requests())
            if (s.Param("cmd") == "50253")
                out.push_back(s);
        return out;
    }
    size_t SyncCount() const { return Syncs().size(); }
    // Waits for every request to be answered.
    void Settle() { ASSERT_TRUE(RunUntilIdle()); }
    // A record that cannot be decrypted or parsed fails the test but still yields a default one,
    // so the caller's comparisons go on without touching a missing value. An index beyond the
    // requests throws from at().
    JReqStoreInfo Sent(size_t i) const
    {
        auto plain = AesEncryptUtil::Decrypt(Syncs().at(i).Param("storeinfo"));
        EXPECT_TRUE(plain) << plain.Error();
        auto record = engine::json::Parse<JReqStoreInfo>(plain ? plain.Value() : "{}");
        EXPECT_TRUE(record) << record.Error();
        return record ? record.Value() : JReqStoreInfo {};
    }

    AsyncProgressHelper* helper = nullptr;
    AsyncBean bean;
    bool provided = true;

private:
    std::mutex mMutex;
    std::string mAnswer = R"({"code":1,"msg":"","data":{}})";
};

TEST_F(AsyncProgressHelperTest, SendsThePlaceEncryptedAndLogsOnlyWhatItSends)
{
    Start();
    helper->StartToAsync(false);
    Settle();
    ASSERT_EQ(SyncCount(), 1u);
    JReqStoreInfo sent = Sent(0);
    EXPECT_EQ(sent.novelid, 3782);
    EXPECT_EQ(sent.chapterid, 7);
    EXPECT_EQ(sent.conid, 101);
    EXPECT_EQ(sent.branchid, 2);
    // Only the place is filled in; title, text, index and slot id keep their empty values in this
    // kind of save.
    EXPECT_EQ(sent.title, "");
    EXPECT_EQ(sent.cont, "");
    EXPECT_EQ(sent.index, 0);
    EXPECT_EQ(sent.storeid, 0);
    EXPECT_EQ(Syncs()[0].Param("cfirst"), "0");
    EXPECT_EQ(helper->PreAsyncConID(), 101);
    EXPECT_EQ(log.Count("开始同步存档,cfirst:False, conid:101"), 1);

    // The same node again: nothing is sent and nothing claims it was.
    helper->StartToAsync(false);
    // DOSendAsync is called directly as well, to show that the check for a repeated node covers
    // this entry too and not just StartToAsync.
    helper->DOSendAsync();
    Settle();
    EXPECT_EQ(SyncCount(), 1u);
    EXPECT_EQ(log.Count("开始同步存档"), 1);
}

TEST_F(AsyncProgressHelperTest, FirstNodeOfASectionSendsCfirst)
{
    struct Case {
        int issession, conid;
        const char* cfirst;
    };
    int n = 0;
    // Both conditions are needed for cfirst: the chapter is marked as a session and the node
    // equals firstConid, which is 100. The second case breaks one of them, the third the other.
    for (auto c : { Case { 1, 100, "1" }, Case { 1, 101, "0" }, Case { 0, 100, "0" } }) {
        bean.issession = c.issession;
        bean.conid = c.conid;
        Start(); // forgets the last node, so the same node may go again
        helper->StartToAsync(false);
        Settle();
        ASSERT_EQ(SyncCount(), static_cast<size_t>(++n));
        EXPECT_EQ(Syncs().back().Param("cfirst"), c.cfirst) << c.issession << " " << c.conid;
    }
}

TEST_F(AsyncProgressHelperTest, TheTimeCheckDropsASecondTriggerWithinThreeSeconds)
{
    Start();
    // The very first attempt passes the check, even though it comes right after Start.
    helper->StartToAsync(true);
    Settle();
    ASSERT_EQ(SyncCount(), 1u);
    bean.conid = 102;
    RunFor(1.0);
    helper->StartToAsync(true);
    Settle();
    EXPECT_EQ(SyncCount(), 1u) << "within 3 s of the last attempt";
    // Without the check the moved reader is saved at once.
    helper->StartToAsync(false);
    Settle();
    ASSERT_EQ(SyncCount(), 2u);
    EXPECT_EQ(Sent(1).conid, 102);
    // That attempt counts as the last one for the check too.
    bean.conid = 103;
    // Now about 3 s have passed since the first send but only 2 s since the second. The trigger is
    // dropped because the unchecked send renewed the time as well.
    RunFor(2.0);
    helper->StartToAsync(true);
    Settle();
    EXPECT_EQ(SyncCount(), 2u);
    // With the 2 s before, this makes 5.1 s since the last send, well past the limit.
    RunFor(3.1);
    helper->StartToAsync(true);
    Settle();
    ASSERT_EQ(SyncCount(), 3u);
    EXPECT_EQ(Sent(2).conid, 103);
    // The owner's pause writes the time of the attempt itself.
    bean.conid = 104;
    helper->SetPreAsyncTime(engine::Time::realtimeSinceStartup);
    helper->StartToAsync(true);
    Settle();
    EXPECT_EQ(SyncCount(), 3u);
}

TEST_F(AsyncProgressHelperTest, EverySixtySecondsWhileTheReaderMoves)
{
    Start();
    // One second short of the period; the next 1.5 s bring the total to 60.5 s and the timer fires
    // once.
    RunFor(59.0);
    Settle();
    EXPECT_EQ(SyncCount(), 0u);
    RunFor(1.5);
    Settle();
    ASSERT_EQ(SyncCount(), 1u);
    // Standing still: the timer fires but the node is not sent twice.
    RunFor(61.0);
    Settle();
    EXPECT_EQ(SyncCount(), 1u);
    bean.conid = 150;
    // The timer goes on after a firing that sent nothing: 61 and 60.5 s make 121.5 s since the
    // last success, room for two periods, and the second one finds node 150.
    RunFor(60.5);
    Settle();
    ASSERT_EQ(SyncCount(), 2u);
    EXPECT_EQ(Sent(1).conid, 150);
}

TEST_F(AsyncProgressHelperTest, ASuccessRestartsTheTimer)
{
    Start();
    RunFor(40.0);
    helper->StartToAsync(false);
    Settle();
    ASSERT_EQ(SyncCount(), 1u);
    bean.conid = 160;
    RunFor(25.0); // 65 s after the start, but only 25 s after the last success
    Settle();
    EXPECT_EQ(SyncCount(), 1u);
    // 25 and 36 s make 61 s since the success, so the restarted timer has just fired.
    RunFor(36.0);
    Settle();
    EXPECT_EQ(SyncCount(), 2u);
}

TEST_F(AsyncProgressHelperTest, TheDelayedTriggerWaitsItsSeconds)
{
    Start();
    helper->StartStartToAsyncDelay(1, false);
    RunFor(0.9);
    EXPECT_EQ(SyncCount(), 0u);
    // 0.9 and 0.2 s make 1.1 s, just over the delay of one second.
    RunFor(0.2);
    Settle();
    EXPECT_EQ(SyncCount(), 1u);
    // Stopping reading cancels a pending one.
    bean.conid = 170;
    helper->StartStartToAsyncDelay(1, false);
    // The node is new and would be sent, so only the cancelled delay explains that the count stays
    // at one.
    helper->StopAsync();
    RunFor(2.0);
    Settle();
    EXPECT_EQ(SyncCount(), 1u);
}

TEST_F(AsyncProgressHelperTest, NothingIsSentWithoutAPlace)
{
    // Fired before any Start, when there is no provider to ask.
    helper->StartToAsync(false);
    struct Case {
        bool provided;
        int chapterid, conid;
    };
    // The first case has a provider that returns nothing; the others have a place whose chapter or
    // node is not positive. Each one is tried through both entry points.
    for (auto c : { Case { false, 7, 101 }, Case { true, 0, 101 }, Case { true, 7, 0 }, Case { true, -1, -1 } }) {
        provided = c.provided;
        bean.chapterid = c.chapterid;
        bean.conid = c.conid;
        Start();
        helper->StartToAsync(false);
        helper->DOSendAsync();
    }
    helper->StopAsync();
    provided = true;
    bean.chapterid = 7;
    bean.conid = 101;
    // The place is valid again here, but StopAsync has dropped the provider, so there is nothing
    // to read it from.
    helper->DOSendAsync();
    EXPECT_FALSE(helper->HasProvider());
    // Long enough for two timer periods, so a timer left running after StopAsync would show.
    RunFor(130.0);
    Settle();
    EXPECT_EQ(SyncCount(), 0u);
    EXPECT_EQ(log.Count("开始同步存档"), 0);
}

TEST_F(AsyncProgressHelperTest, AFailureIsLoggedAndTheNodeGoesAgainAtTheNextTrigger)
{
    Answer(R"({"code":0,"msg":"同步位置的章节或节点不存在"})");
    Start();
    helper->StartToAsync(false);
    Settle();
    ASSERT_EQ(SyncCount(), 1u);
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "同步存档失败：同步位置的章节或节点不存在"));
    // The node is remembered only on success. Keeping it after a failure would make the next
    // trigger take it for already saved, and the place would be lost.
    EXPECT_EQ(helper->PreAsyncConID(), 0);
    // Far below the timer's 60 s, so a request in this span could only be an automatic retry.
    RunFor(5.0);
    Settle();
    EXPECT_EQ(SyncCount(), 1u) << "no retry on its own";
    Answer(R"({"code":1,"msg":"","data":{}})");
    helper->StartToAsync(false);
    Settle();
    EXPECT_EQ(SyncCount(), 2u);
    EXPECT_EQ(helper->PreAsyncConID(), 101);
}

TEST_F(AsyncProgressHelperTest, ANodeOnItsWayIsNotSentTwiceAndALateAnswerChangesNothing)
{
    Start();
    helper->StartToAsync(false);
    // PreAsyncConID cannot stop this call, as it is set by the answer. A request under way has to
    // block its own node as well.
    helper->StartToAsync(false); // before the first answer
    Settle();
    EXPECT_EQ(SyncCount(), 1u);

    // A new chapter starts while the answer for the old one travels.
    bean.conid = 180;
    helper->StartToAsync(false);
    bean.chapterid = 8;
    bean.conid = 200;
    // Start runs before Settle, while the request for 180 is still open. If that answer were
    // accepted, 180 would become the new chapter's last node.
    Start();
    Settle();
    EXPECT_EQ(helper->PreAsyncConID(), 0) << "the old chapter's answer is not this chapter's last node";
}

} // namespace
