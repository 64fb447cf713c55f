/*
 * Checks the request builders of NetCommands, first by reading the messages they build without
 * sending anything, then by sending some of them through the fixture's sender to its HTTP server.
 * The catalogue test compares command number, back id, repeat flag, address and parameter names;
 * the next ones read plain values and decrypt the encrypted ones. A sending test scripts the
 * server's answer, calls Send and lets RunUntilIdle finish before it looks at what the callbacks
 * stored. Server addresses and keys are process-wide, so they must be in place before a builder
 * that depends on them runs.
 */
#include "net/commands/NetCommands.h"

#include <gtest/gtest.h>

#include "net/payload/RsaUtils.h"
#include "tests/net/NetFixture.h"

namespace {

// Keeps the order of BusiInfo, so a comparison with the result fixes the order of the parameters
// and not just their presence.
std::vector<std::string> Keys(const MsgNetHttp& m)
{
    std::vector<std::string> keys;
    for (auto& [k, v] : m.BusiInfo)
        keys.push_back(k);
    return keys;
}

// Returns the first entry with this key. The marker for a missing key keeps "not sent" apart from
// "sent with an empty value".
std::string Value(const MsgNetHttp& m, const std::string& key)
{
    for (auto& [k, v] : m.BusiInfo)
        if (k == key)
            return v;
    return "<absent>";
}

// Gives each test the two server addresses and running components on top of the network fixture.
class NetCommandsTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // Both addresses lead to the same server under different path prefixes, so the path of a
        // received request shows which one was used.
        SYSTEM_DEFINE::ServerUrlInfo = JServerUrl { server.Url("/login"), server.Url("/game"), {} };
        StartComponents();
    }
    // Decrypts with the process-wide payload key. A failure comes back as text, so the comparison
    // in the test fails and prints the reason. A missing parameter ends there too, because
    // "<absent>" is not valid Base64.
    std::string Plain(const MsgNetHttp& m, const std::string& key)
    {
        auto plain = AesEncryptUtil::Decrypt(Value(m, key));
        return plain ? plain.Value() : "<not encrypted: " + plain.Error() + ">";
    }
};

TEST_F(NetCommandsTest, BuildersFollowTheCatalogue)
{
    // One row of the catalogue: a built message and what it must contain, with the keys in sending
    // order. The name only labels failures.
    struct Case {
        const char* name;
        // Shared ownership keeps the message alive after the temporary builder in the row's
        // expression is gone.
        std::shared_ptr<MsgNetHttp> msg;
        int cmd;
        uint16_t back;
        bool retry;
        std::string url;
        std::vector<std::string> keys;
    };
    // The 10010 row expects exactly six parameters for a user filled in this way, and none of them
    // is a nickname.
    PUserInfo noNick;
    noNick.uid = "u1";
    noNick.token = "t";
    noNick.type = 2;
    noNick.timestamp = "99";
    noNick.username = "n";
    noNick.sdk = "steam";
    JReqStoreInfo store;
    store.title = "存档";
    // Only login gets the initialiser; game stays empty. Game commands are built with an empty
    // ServerUrl, and the address is filled in on the way out: the MapList request in the sending
    // test arrives at /game/api/v2.
    const std::string game, login = server.Url("/login/api/v2");
    for (const auto& c : std::vector<Case> {
             { "1000", NetCommands::VersionCheck("http://c1", "3", "4").Ptr(), 1000, 0, false, "http://c1/api/v2", { "resversion", "datversion" } },
             { "1301", NetCommands::ErrorReport("boom").Ptr(), 1301, 0, false, game, { "errordata" } },
             { "10010", NetCommands::PlatformLogin(noNick).Ptr(), 10010, 6003, false, login, { "type", "openid", "userid", "timestamp", "username", "sdk" } },
             { "10020", NetCommands::DeleteAccount().Ptr(), 10020, 0, false, game, {} },
             { "50010", NetCommands::UnReadMsg().Ptr(), 50010, 6025, false, game, {} },
             { "50100", NetCommands::NovelInfo().Ptr(), 50100, 0, false, game, {} },
             { "50101", NetCommands::StartRead(true).Ptr(), 50101, 6006, false, game, { "replay" } },
             { "50101 line", NetCommands::StartReadLine(false, 2).Ptr(), 50101, 0, false, game, { "replay" } },
             { "50190", NetCommands::DialyList().Ptr(), 50190, 6037, false, game, {} },
             { "50203", NetCommands::AttrInfo().Ptr(), 50203, 6036, false, game, {} },
             { "50205", NetCommands::NextChapter(11, 12).Ptr(), 50205, 0, false, game, { "data" } },
             { "50250", NetCommands::StoreList().Ptr(), 50250, 0, false, game, {} },
             { "50251", NetCommands::SaveStore(store).Ptr(), 50251, 6023, false, game, { "storeinfo" } },
             { "50252", NetCommands::ReadStore(5).Ptr(), 50252, 6022, false, game, { "storeid" } },
             { "50253", NetCommands::SyncProgress(true, store).Ptr(), 50253, 0, false, game, { "cfirst", "storeinfo" } },
             { "50254", NetCommands::RetryChapter(8).Ptr(), 50254, 47, false, game, { "chapterid" } },
             { "50260", NetCommands::RetryOption(1, 2, 3).Ptr(), 50260, 0, true, game, { "rootchapterid", "chapterid", "conid" } },
             { "50261", NetCommands::CommitOption(1, 2, 3, { 9, 7, 8 }, 4, 5).Ptr(), 50261, 6012, false, game,
                 { "rootchapterid", "chapterid", "conid", "opid", "conindex", "branchid" } },
             { "50262", NetCommands::CheckBranch(1, 2).Ptr(), 50262, 0, false, game, { "chapterid", "conid" } },
             { "50264", NetCommands::AttrCheck(1, 2).Ptr(), 50264, 6019, false, game, { "chapterid", "conid" } },
             { "50265", NetCommands::SetRoleName(1, 2, "华生", 3).Ptr(), 50265, 6015, false, game, { "chapterid", "conid", "name", "roleid" } },
             { "50271", NetCommands::CheckReaone(1, 2).Ptr(), 50271, 0, false, game, { "chapterid", "conid" } },
             { "50301", NetCommands::MapList().Ptr(), 50301, 6035, false, game, {} },
             { "50312", NetCommands::ReplaceRoleName(1, 2, 3, 4, 5, 6).Ptr(), 50312, 0, true, game,
                 { "chapterid", "type", "rootchapterid", "branchid", "roleid", "conid" } },
             { "50314", NetCommands::UnlockRole({ 4, 5 }, 1, 2, 3, 6, 7).Ptr(), 50314, 6017, true, game,
                 { "roleid", "conid", "rootchapterid", "chapterid", "branchid", "conindex" } },
             { "50315", NetCommands::UnlockRoleDesc(1, 2).Ptr(), 50315, 6018, false, game, { "roleid", "conid" } },
             { "50500", NetCommands::CollectDebris(1, 2, 3, 4).Ptr(), 50500, 0, false, game, { "chapterid", "clueid", "roleid", "conid" } },
             { "50501", NetCommands::StartAnalysis({ 3, 1 }, 2, 4).Ptr(), 50501, 6028, false, game, { "clueids", "chapterid", "conid" } },
             { "50510", NetCommands::DebrisList(1, 2).Ptr(), 50510, 6029, false, game, { "chapterid", "conid" } },
             { "50511", NetCommands::ReasonNoteList().Ptr(), 50511, 6024, false, game, { "page", "pagesize" } },
             { "50525", NetCommands::UserReadData().Ptr(), 50525, 0, false, game, {} },
             { "60110", NetCommands::Revive(1, 2).Ptr(), 60110, 46, false, game, { "data" } },
             { "60111", NetCommands::SureShare({}).Ptr(), 60111, 0, true, game, { "data" } },
             { "60112", NetCommands::UnlockStore(1, 2).Ptr(), 60112, 0, false, game, { "data" } },
             { "60120", NetCommands::ReasonTip(1, 2).Ptr(), 60120, 0, false, game, { "data", "chapterid", "conid", "actype" } },
             { "60121", NetCommands::AskTip(1, 2, 3).Ptr(), 60121, 0, false, game, { "data", "chapterid", "conid", "branchid", "actype" } },
         }) {
        // All builders use the same message id; the command itself is told apart by CommInfos.cmd.
        EXPECT_EQ(c.msg->MsgId, ChannelNet::Cmd) << c.name;
        EXPECT_EQ(c.msg->CommInfos.cmd, c.cmd) << c.name;
        EXPECT_EQ(c.msg->BackId, c.back) << c.name;
        EXPECT_EQ(c.msg->RequestRepeatWhenError, c.retry) << c.name;
        // The count is 3 in every row, also where the repeat flag is off, so the count alone does
        // not mark a command as repeatable.
        EXPECT_EQ(c.msg->AllRetryCount, 3) << c.name;
        EXPECT_EQ(c.msg->ServerUrl, c.url) << c.name;
        EXPECT_EQ(Keys(*c.msg), c.keys) << c.name;
    }
}

// Fixes how lists, booleans and built-in defaults are written as parameter text.
TEST_F(NetCommandsTest, ParameterValues)
{
    // The list is joined with commas in the order given, without sorting: { 9, 7, 8 } becomes
    // 9,7,8.
    EXPECT_EQ(Value(NetCommands::CommitOption(1, 2, 3, { 9, 7, 8 }, 4, 5).Msg(), "opid"), "9,7,8");
    EXPECT_EQ(Value(NetCommands::UnlockRole({ 4, 5 }, 1, 2, 3, 6, 7).Msg(), "roleid"), "4,5");
    // Unlike opid and roleid, clueids is written as a JSON array, so an empty list still gives []
    // and not an empty text.
    EXPECT_EQ(Value(NetCommands::StartAnalysis({ 3, 1 }, 2, 4).Msg(), "clueids"), "[3,1]");
    EXPECT_EQ(Value(NetCommands::StartAnalysis({}, 2, 4).Msg(), "clueids"), "[]");
    // The builder takes no arguments, so page 1 and a page size of 99 are its own constants.
    auto notes = NetCommands::ReasonNoteList();
    EXPECT_EQ(Value(notes.Msg(), "page"), "1");
    EXPECT_EQ(Value(notes.Msg(), "pagesize"), "99");
    EXPECT_EQ(Value(NetCommands::StartRead(true).Msg(), "replay"), "1");
    EXPECT_EQ(Value(NetCommands::StartRead(false).Msg(), "replay"), "0");
    // The line number travels in the common fields and not in BusiInfo, which is why the catalogue
    // row for this builder lists replay alone.
    EXPECT_EQ(NetCommands::StartReadLine(false, 2).Msg().CommInfos.lineid, 2);
    EXPECT_EQ(Value(NetCommands::SyncProgress(false, {}).Msg(), "cfirst"), "0");
    // The action type is sent twice: here in plain text and, as the next test shows, inside the
    // encrypted data record.
    auto tip = NetCommands::ReasonTip(7, 8);
    EXPECT_EQ(Value(tip.Msg(), "actype"), "1");
    EXPECT_EQ(Value(NetCommands::VersionCheck("http://c", "3", "0").Msg(), "datversion"), "0");
}

// Compares whole JSON texts after decryption, so a renamed, reordered or retyped field fails here,
// such as a number that turns into a string.
TEST_F(NetCommandsTest, EncryptedRecordsCarryTheirFieldsInOrder)
{
    ReqSureShareInfo share;
    share.type = eSureShareType::TYPE_SHARE_UNLOCK_DLC;
    share.actype = eActionType::TYPE_SHARE;
    share.lineid = 2;
    JReqStoreInfo store;
    store.title = "t";
    store.chapterid = 5;
    store.novelid = 1;
    // NextChapter takes chapter then branch. The time is written as a quoted string, the two ids
    // as numbers.
    EXPECT_EQ(Plain(NetCommands::NextChapter(11, 12).Msg(), "data"), R"({"chapterid":11,"branchid":12,"time":")" + std::to_string(now) + R"("})");
    // Revive takes its arguments the other way round from NextChapter: the first is the branch,
    // the second the chapter. Both are integers, so the compiler cannot catch a swap.
    EXPECT_EQ(Plain(NetCommands::Revive(3, 4).Msg(), "data"), R"({"branchid":3,"chapterid":4,"actype":1})");
    // Enums are written as their numbers, here 10 and 2, and fields that were never set are
    // written as 0 instead of being left out.
    EXPECT_EQ(Plain(NetCommands::SureShare(share).Msg(), "data"),
        R"({"type":10,"actype":2,"chapterid":0,"branchid":0,"conid":0,"opid":0,"index":0,"lineid":2})");
    EXPECT_EQ(Plain(NetCommands::UnlockStore(1, 3).Msg(), "data"), R"({"actype":1,"index":3})");
    EXPECT_EQ(Plain(NetCommands::ReasonTip(7, 8).Msg(), "data"), R"({"chapterid":7,"conid":8,"actype":1})");
    EXPECT_EQ(Plain(NetCommands::AskTip(7, 8, 9).Msg(), "data"), R"({"chapterid":7,"conid":8,"branchid":9,"actype":1})");
    // SaveStore encrypts the record just as it is, including its novelid of 1.
    EXPECT_EQ(Plain(NetCommands::SaveStore(store).Msg(), "storeinfo"), engine::json::Write(store));
    // SyncProgress puts its own novel id into the record: the 1 set above goes out as 3782, while
    // chapterid 5 stays.
    std::string synced = Plain(NetCommands::SyncProgress(true, store).Msg(), "storeinfo");
    EXPECT_NE(synced.find(R"("novelid":3782,"chapterid":5)"), std::string::npos) << synced;
}

// Covers both outcomes of the password step: with a key the trimmed password is encrypted, without
// one the parameter is missing.
TEST_F(NetCommandsTest, AccountLoginEncryptsTheTrimmedPassword)
{
    // The test makes its own key pair because only the holder of the private half can check what
    // was encrypted.
    auto keys = RsaUtils::GenerateKeySet(1024);
    ASSERT_TRUE(keys) << keys.Error();
    RsaUtils::SetPublicKey(keys->publicKey);
    auto login = NetCommands::AccountLogin("  reader ", " secret\t");
    EXPECT_EQ(Keys(login.Msg()), (std::vector<std::string> { "username", "pwd", "debug" }));
    EXPECT_EQ(Value(login.Msg(), "username"), "reader");
    EXPECT_EQ(Value(login.Msg(), "debug"), "0");
    // The cipher text differs from run to run through random padding, so the test decrypts it
    // instead of comparing it.
    auto plain = RsaUtils::Decrypt(Value(login.Msg(), "pwd"), keys->privateKey);
    ASSERT_TRUE(plain) << plain.Error();
    EXPECT_EQ(plain.Value(), "secret");

    // Without a usable public key the builder still returns a message, but it leaves out pwd and
    // logs an error. The password is not sent in plain text instead.
    RsaUtils::SetPublicKey("");
    auto noKey = NetCommands::AccountLogin("reader", "secret");
    EXPECT_EQ(Keys(noKey.Msg()), (std::vector<std::string> { "username", "debug" }));
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "加密密码失败"));
}

// Follows typed answers through the sender, then compares how two commands behave without a
// network.
TEST_F(NetCommandsTest, CatalogueSendsEachWayAndReadsTheRightAnswer)
{
    // The answer depends on the command because RetryOption reads data as a list of integers,
    // while the other commands here get an object.
    server.On([](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("cmd") == "50260")
            res.set_content(R"({"code":1,"data":[4,2]})", "application/json");
        else
            res.set_content(R"({"code":1,"msg":"","data":{}})", "application/json");
    });
    std::vector<int> options;
    // The callback writes to a local variable by reference, which works because RunUntilIdle
    // finishes the request before the test returns.
    NetCommands::RetryOption(1, 2, 3).OnSuccess([&](ResponseInfo<std::vector<int>>& r) { options = *r.data; }).Send(sender);
    // The loading display exists as soon as Send returns, before any frame has run, and is gone
    // once the answer has been handled.
    EXPECT_NE(sender->mUILoading, nullptr);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(options, (std::vector<int> { 4, 2 }));
    EXPECT_EQ(sender->mUILoading, nullptr);

    // Direct sends skip the network check; the others stop at it.
    NetEnvironment::Instance().Reachability = [] { return eNetReachability::NotReachable; };
    // Requests from the first half are already in the server's list, so the check below counts
    // from here.
    size_t before = server.Count();
    NetCommands::MapList().Send(sender);
    NetCommands::StoreList().Send(sender);
    ASSERT_TRUE(RunUntilIdle());
    auto seen = server.Requests();
    // Exactly one of the two got through, and its number 50301 shows that it was MapList.
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().Param("cmd"), "50301");
    EXPECT_EQ(seen.back().path, "/game/api/v2");
}

// Shows the repeat flag at work: three attempts in a row fail, and the caller hears of it once.
TEST_F(NetCommandsTest, RewardConfirmationFailingThreeTimesReportsOnce)
{
    // The scripted answer stays in force, so each attempt meets the same 502.
    server.Reply("", 502);
    int fails = 0, results = 0, successes = 0;
    ReqSureShareInfo info;
    info.type = eSureShareType::TYPE_DEAD;
    info.actype = eActionType::TYPE_AD;
    NetCommands::SureShare(info)
        .OnSuccess([&](ResponseInfo<EmptyCls>&) { ++successes; })
        .OnFail([&](const std::string& msg, int code, bool isError) {
            ++fails;
            EXPECT_TRUE(isError);
            // The callback gets code 0 with isError set; the HTTP status 502 is not passed on as
            // the code.
            EXPECT_EQ(code, 0);
        })
        .OnResult([&] { ++results; })
        .Send(sender);
    ASSERT_TRUE(RunUntilIdle());
    // Three is the total number of requests, the first one included. OnFail and OnResult each run
    // once after the last attempt, not once per attempt.
    EXPECT_EQ(server.Count(), 3u);
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(successes, 0);
}

// The same answer, code 1 without a data field, is sent to two commands with different rules for
// success.
TEST_F(NetCommandsTest, RewardConfirmationNeedsOnlyCodeOne)
{
    server.Reply(R"({"code":1,"msg":"ok"})");
    int successes = 0, fails = 0;
    NetCommands::SureShare({}).OnSuccess([&](ResponseInfo<EmptyCls>&) { ++successes; }).OnFail([&](const std::string&) { ++fails; }).Send(sender);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(fails, 0);

    // The all-success commands refuse the same answer.
    NetCommands::NovelInfo().OnSuccess([&](ResponseInfo<JNovelInfo>&) { ++successes; }).OnFail([&](const std::string&) { ++fails; }).Send(sender);
    ASSERT_TRUE(RunUntilIdle());
    // The counters run on from the first half: successes staying at 1 means that NovelInfo added
    // none, and its single failure is the 1 in fails.
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(fails, 1);
}

} // namespace
