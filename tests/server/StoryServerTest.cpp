// The real storyserver on loopback, driven as the client drives it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "net/payload/AesEncryptUtil.h"
#include "net/payload/RequestSign.h"
#include "server/ServerRecords.h"
#include "story/StoryRecords.h"
#include "tests/server/ApiClient.h"
#include "tests/server/ServerProcess.h"

using namespace servertest;
using server::JStartReadAnswer;

namespace {

// Shared by the accounts the tests create. It is also the text searched for in the raw database
// file, so it must be distinctive enough not to turn up there by chance.
constexpr const char* kPassword = "rainy-night-42";

// One running server serves the whole suite, because starting the program for each test would be
// slow. Its database therefore keeps everything earlier tests stored, and tests stay apart by
// using account names of their own.
class StoryServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sServer = new ServerProcess();
        // The folder, its content and the setting must all be in place before Start, because
        // settings are edited only before the server runs.
        std::filesystem::create_directories(sServer->Dir() + "/res/pkg");
        // Sixteen bytes whose values show their offset, so a range request that starts at 10 must
        // return abcdef.
        std::ofstream(sServer->Dir() + "/res/pkg/content.bin") << "0123456789abcdef";
        // This file lies one level above the served folder. It really exists, so a 404 for it
        // later means the path was refused and not that nothing was there.
        std::ofstream(sServer->Dir() + "/secret.txt") << "outside";
        sServer->SetSetting("resourcedir", sServer->Dir() + "/res");
        ASSERT_TRUE(sServer->Start(ServerProcess::FixtureStory()));
    }
    static void TearDownTestSuite()
    {
        delete sServer;
        sServer = nullptr;
    }

    // A reader of its own per test, so tests never see each other's state.
    ApiClient NewReader()
    {
        // The counter is static, so it runs on across tests in this process: reader1, reader2 and
        // so on. A plain member would restart with each fixture object and ask for a name already
        // taken.
        static std::atomic<int> n { 0 };
        std::string name = "reader" + std::to_string(++n);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(sServer->AddUser(name, kPassword));
        ApiClient client = Client();
        EXPECT_TRUE(client.Login(name, kPassword, sServer->PublicKey()).Ok());
        return client;
    }
    ApiClient Client() { return ApiClient(sServer->Port(), sServer->AppKey(), sServer->PayloadKey()); }

    // Reports the reading position with command 50253. The position travels encrypted inside
    // storeinfo, while cfirst goes in the clear.
    static ApiClient::Reply Sync(ApiClient& c, int chapterid, int conid, int cfirst = 0)
    {
        JReqStoreInfo info;
        info.novelid = 3782;
        info.chapterid = chapterid;
        info.conid = conid;
        return c.Call(50253, { { "cfirst", std::to_string(cfirst) }, { "storeinfo", c.EncryptRecord(info) } });
    }
    // Commits a choice at a node. The option ids are one comma-separated text, so a test can send
    // several, as in 1,2. The root chapter is fixed at 100 and the branch at 0, which suits the
    // main-line nodes used here.
    static ApiClient::Reply Commit(ApiClient& c, int chapterid, int conid, const std::string& opids, int conindex = 0)
    {
        return c.Call(50261, { { "rootchapterid", "100" }, { "chapterid", std::to_string(chapterid) }, { "conid", std::to_string(conid) },
                                 { "opid", opids }, { "conindex", std::to_string(conindex) }, { "branchid", "0" } });
    }
    // Asks what follows the given chapter. The answer can be another chapter, a position in the
    // middle of one, or an ending with chapter id 0.
    static ApiClient::Reply Next(ApiClient& c, int chapterid, int branchid = 0)
    {
        ReqNextChapter req { chapterid, branchid, "0" };
        return c.Call(50205, { { "data", c.EncryptRecord(req) } });
    }
    // Confirms a reward or a share, after which the server lets the gated command through. Callers
    // mostly pass the record as a braced list, so the order of its fields matters. The first
    // number must match the gated command: 5 before a revive, 6 before a save slot, 3 before a
    // hint, 10 before the side story.
    static ApiClient::Reply Confirm(ApiClient& c, server::ReqSureShareInfo info)
    {
        return c.Call(60111, { { "data", c.EncryptRecord(info) } });
    }
    // Reads the position by continuing the story, so it is not a pure query: for a reader who has
    // not begun, the same command starts the reading.
    static int Position(ApiClient& c)
    {
        return c.Call(50101, { { "replay", "0" } }).Data<JStartRead>().showinfo.conid;
    }

    // Static because googletest builds a new fixture object for each test while the server must
    // outlive them all.
    static ServerProcess* sServer;
};
ServerProcess* StoryServerTest::sServer = nullptr;

TEST_F(StoryServerTest, LoginNeedsAnExistingAccountAndTheRightPassword)
{
    ApiClient c = Client();
    EXPECT_EQ(c.Login("nobody", kPassword, sServer->PublicKey()).Code(), 2001);
    // The same call again: had the first attempt created the account with this password, this one
    // would succeed.
    EXPECT_EQ(c.Login("nobody", kPassword, sServer->PublicKey()).Code(), 2001) << "a failed login must not create the account";
    ASSERT_TRUE(sServer->AddUser("carol", kPassword));
    EXPECT_FALSE(sServer->AddUser("carol", "another-password")) << "names are unique";
    EXPECT_EQ(c.Login("carol", "wrong-password", sServer->PublicKey()).Code(), 2001);
    // The blanks around the name are dropped before the lookup, and the name in the answer further
    // down comes back without them.
    auto ok = c.Login(" carol ", kPassword, sServer->PublicKey());
    ASSERT_TRUE(ok.Ok()) << ok.body;
    EXPECT_GT(c.uid, 0);
    EXPECT_EQ(c.token.size(), 32u);
    EXPECT_EQ(ok.Data<server::JUserInfo>().username, "carol");

    // A password that is not RSA text of the server's key.
    auto garbage = c.Call(10003, { { "username", "carol" }, { "pwd", "bm90IHJzYQ==" }, { "debug", "0" } });
    // Text that cannot be decrypted has a code of its own, apart from the 2001 for a wrong
    // password.
    EXPECT_EQ(garbage.Code(), 1006);
    EXPECT_EQ(c.Call(10010, { { "type", "1" }, { "openid", "t" }, { "userid", "9" } }).Code(), 2002);

    // The raw bytes of the file are searched instead of the tables, so the check does not depend
    // on which column might hold the password or token.
    std::ifstream db(sServer->DatabasePath(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(db)), {});
    EXPECT_EQ(bytes.find(kPassword), std::string::npos) << "the password must never be stored";
    EXPECT_EQ(bytes.find(c.token), std::string::npos) << "tokens are stored as digests only";
}

TEST_F(StoryServerTest, RepeatedWrongPasswordsLockTheNameForAWhile)
{
    // No other test uses this name, so the lock left on it at the end gets in nobody's way.
    ASSERT_TRUE(sServer->AddUser("dave", kPassword));
    ApiClient c = Client();
    // All five failures must still get the ordinary message. The lock shows from the sixth attempt
    // on, which is the one with the right password.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.Login("dave", "wrong-password", sServer->PublicKey()).envelope.msg, "账号或密码错误");
    auto locked = c.Login("dave", kPassword, sServer->PublicKey());
    // The code is the same as for a wrong password, so only the message tells the reader to wait.
    EXPECT_EQ(locked.Code(), 2001);
    EXPECT_EQ(locked.envelope.msg, "尝试次数过多，请稍后再试") << "even the right password waits";
}

TEST_F(StoryServerTest, CommandsNeedTheTokenOfTheirUid)
{
    ApiClient alice = NewReader();
    ApiClient bob = NewReader();
    ApiClient anonymous = Client();
    EXPECT_TRUE(anonymous.Call(1000, { { "resversion", "0" }, { "datversion", "0" } }).Ok()) << "the version check comes before login";
    EXPECT_EQ(anonymous.Call(50100).Code(), 1005);

    // Both halves are genuine, a real uid and a real token, so a server that checked them
    // separately would let this through. Only the pairing is wrong.
    ApiClient forged = Client();
    forged.uid = bob.uid;
    forged.token = alice.token;
    EXPECT_EQ(forged.Call(50100).Code(), 1005) << "alice's token does not open bob's account";
    // The refused attempt must not cost alice her own session.
    EXPECT_TRUE(alice.Call(50100).Ok());
}

TEST_F(StoryServerTest, VersionCheckAndNovelCarryTheStorySettings)
{
    ApiClient c = NewReader();
    auto check = c.Call(1000, { { "resversion", "3" }, { "datversion", "4" } });
    ASSERT_TRUE(check.Ok()) << check.body;
    auto update = check.Data<server::CheckUpdate>();
    EXPECT_EQ(update.config.copyright, "测试版权");
    EXPECT_EQ(update.config.dlcid, 9001);
    // The bound has thirteen digits. A time in seconds has ten and would fail here, so the check
    // catches a wrong unit as well as a missing time.
    EXPECT_GT(std::stoll(update.config.time), 1700000000000LL) << "server time in milliseconds";

    auto novel = c.Call(50100).Data<JNovelInfo>();
    EXPECT_EQ(novel.title, "雨夜来客");
    EXPECT_EQ(novel.clues, 3);
    EXPECT_EQ(novel.isreading, 0);
    // Starting to read is what turns the flag from 0 to 1; asking for the novel alone, as above,
    // does not.
    c.Call(50101, { { "replay", "0" } });
    EXPECT_EQ(c.Call(50100).Data<JNovelInfo>().isreading, 1);
}

TEST_F(StoryServerTest, StartReadingThenContinueWhereTheReaderLeft)
{
    ApiClient c = NewReader();
    auto fresh = c.Call(50101, { { "replay", "0" } });
    ASSERT_TRUE(fresh.Ok()) << fresh.body;
    // The raw body is searched because storeinfo is a plain member of the parsed record, which
    // could not show whether the field was sent or merely left at its default.
    EXPECT_EQ(fresh.body.find("\"storeinfo\":{"), std::string::npos) << "a fresh start carries no save";
    auto start = fresh.Data<JStartRead>();
    EXPECT_EQ(start.chapterinfo.chapterid, 101);
    EXPECT_EQ(start.chapterinfo.confile, "chapters/101.json");
    EXPECT_EQ(start.rootchapterinfo.chapterid, 100);
    EXPECT_EQ(start.rootchapterinfo.title, "第一卷 雨夜来客");
    // Node 0 stands for the beginning of the chapter, here and after a replay.
    EXPECT_EQ(start.showinfo.conid, 0);

    ASSERT_TRUE(Sync(c, 101, 10103).Ok());
    auto again = c.Call(50101, { { "replay", "0" } }).Data<JStartRead>();
    EXPECT_EQ(again.chapterinfo.chapterid, 101);
    EXPECT_EQ(again.showinfo.conid, 10103);
    // A continued reading fills storeinfo with the chapter but leaves storeid at 0. A positive
    // storeid appears only when a real slot was loaded, as the save test shows.
    EXPECT_EQ(again.storeinfo.storeid, 0) << "the position is not a save slot";
    EXPECT_EQ(again.storeinfo.chapterid, 101);

    // With replay set to 1 the stored node 10103 is ignored and the reader is back at the start.
    auto replay = c.Call(50101, { { "replay", "1" } }).Data<JStartRead>();
    EXPECT_EQ(replay.showinfo.conid, 0);

    EXPECT_EQ(Sync(c, 101, 99999).Code(), 1009) << "a node the chapter does not have";
    EXPECT_EQ(Sync(c, 777, 1).Code(), 1009) << "a chapter the story does not have";
}

TEST_F(StoryServerTest, ChoicePlaysRepliesChangesAttributesAndOpensTheBranch)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    auto reply = Commit(c, 101, 10103, "1", 2);
    ASSERT_TRUE(reply.Ok()) << reply.body;
    auto result = reply.Data<JOptionResult>();
    EXPECT_EQ(result.replyconids, std::vector<int>({ 20001 }));
    // The sizes are asserted before indexing, since reading element 0 of an empty vector is
    // undefined behaviour.
    ASSERT_EQ(result.skulist.size(), 1u);
    EXPECT_EQ(result.skulist[0].skuname, "好感");
    EXPECT_EQ(result.skulist[0].rolename, "老周");
    EXPECT_EQ(result.skulist[0].op, 0);
    EXPECT_EQ(result.skulist[0].num, 5);
    // Chapter 0 means the choice leads nowhere by itself and reading goes on in place. Compare the
    // deadly choice, which returns the death chapter here.
    EXPECT_EQ(result.chapterinfo.chapterid, 0);

    EXPECT_EQ(Commit(c, 101, 10103, "3").Code(), 1001) << "an option the node does not offer";
    EXPECT_EQ(Commit(c, 101, 10103, "1,2").Code(), 1001) << "a single choice takes one option";
    // Asked after the two refused commits, so it also shows that a refusal leaves the recorded
    // option 1 as it was.
    EXPECT_EQ(c.Call(50260, { { "rootchapterid", "100" }, { "chapterid", "101" }, { "conid", "10103" } }).Data<std::vector<int>>(),
        std::vector<int>({ 1 }));

    // The branch opens at node 10105, after the choice at 10103. The server must remember the
    // earlier choice, because this call does not mention it.
    auto branch = c.Call(50262, { { "chapterid", "101" }, { "conid", "10105" } });
    ASSERT_TRUE(branch.Ok()) << branch.body;
    EXPECT_EQ(branch.Data<JStartRead>().chapterinfo.chapterid, 201);
    EXPECT_EQ(branch.Data<JStartRead>().chapterinfo.branchid, 1);

    auto read = c.Call(50525).Data<JUserReadData>();
    ASSERT_EQ(read.checkoption.size(), 1u);
    EXPECT_EQ(read.checkoption[0].conid, 10103);
    // The choice was committed with branchid 0, yet it is reported with branch 1, the one it
    // opens.
    EXPECT_EQ(read.checkoption[0].branchid, 1);
    EXPECT_EQ(read.checkoption[0].reply_conids, std::vector<int>({ 20001 }));
    ASSERT_EQ(read.checkbranch.size(), 1u);
    EXPECT_EQ(read.checkbranch[0].branchid, 1);

    // The branch's end rejoins the main line in the middle of chapter 102.
    auto rejoin = Next(c, 201, 1).Data<JStartRead>();
    EXPECT_EQ(rejoin.chapterinfo.chapterid, 102);
    EXPECT_EQ(rejoin.showinfo.conid, 10202);
    EXPECT_EQ(rejoin.resulttype, 1);

    auto attrs = c.Call(50203).Data<server::JAttrInfo>();
    // The reader's own attributes and those tied to a role come in separate lists. The chosen
    // option moved only the role's value, so the reader's own is still 50, the value the revive
    // test also expects at the chapter's start.
    ASSERT_EQ(attrs.mysku.size(), 1u);
    ASSERT_EQ(attrs.relasku.size(), 1u);
    EXPECT_EQ(attrs.relasku[0].goodfeel.skuvalue, 15);
    EXPECT_EQ(attrs.mysku[0].skuvalue, 50);
}

TEST_F(StoryServerTest, NoBranchWithoutTheChoiceThatOpensIt)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    // The same call as in the test above, with no choice made before it. The answer is a success
    // with chapter 0 and not an error, since reaching a fork without a branch is ordinary reading.
    auto branch = c.Call(50262, { { "chapterid", "101" }, { "conid", "10105" } });
    ASSERT_TRUE(branch.Ok());
    EXPECT_EQ(branch.Data<JStartRead>().chapterinfo.chapterid, 0);
}

TEST_F(StoryServerTest, DeadlyChoiceEndsInDeathAndTheRevivePassesTheAdvertisementGate)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    auto result = Commit(c, 101, 10103, "2").Data<JOptionResult>();
    // The function at() throws on an empty list, which googletest reports as a failure, so no
    // separate size check is needed.
    EXPECT_EQ(result.skulist.at(0).op, 1);
    EXPECT_EQ(result.skulist.at(0).skuvalue, 0);
    EXPECT_EQ(result.chapterinfo.chapterid, 901) << "the spirit fell to zero";

    // The death chapter is finished like any other, with its branch 9. There is no chapter after
    // it, so the answer has id 0, and type 4 with a title describes the death.
    auto death = Next(c, 901, 9).Data<JStartRead>();
    EXPECT_EQ(death.chapterinfo.chapterid, 0);
    EXPECT_EQ(death.type, 4);
    EXPECT_EQ(death.finishtitle, "你倒在了冰冷的雨里");

    // These are the numbers just passed to Next, with the branch before the chapter this time.
    server::ReqReviveInfo revive { 9, 901, 1 };
    // The first request is answered with success but only describes the gate. Nothing is revived
    // until a confirmation arrives and the same record is sent again.
    auto gated = c.Call(60110, { { "data", c.EncryptRecord(revive) } });
    ASSERT_TRUE(gated.Ok()) << gated.body;
    // The payinfo field is optional. Falling back to an empty record avoids dereferencing a
    // missing value and leaves the verdict to the expectations below.
    auto pay = gated.Data<JStartReadAnswer>().payinfo.value_or(server::JPayInfo {});
    EXPECT_EQ(pay.showad, 1);
    EXPECT_EQ(pay.isbuy, 0);

    ASSERT_TRUE(Confirm(c, { 5, 1, 901, 9, 0, 0, 0, 0 }).Ok());
    auto revived = c.Call(60110, { { "data", c.EncryptRecord(revive) } }).Data<JStartReadAnswer>();
    // The reader returns to the node of the fatal choice, not to the beginning of the chapter, and
    // can choose again.
    EXPECT_EQ(revived.chapterinfo.chapterid, 101);
    EXPECT_EQ(revived.showinfo.conid, 10103);
    EXPECT_EQ(c.Call(50203).Data<server::JAttrInfo>().mysku.at(0).skuvalue, 50) << "back to the chapter's start values";
    EXPECT_EQ(c.Call(60110, { { "data", c.EncryptRecord(revive) } }).Code(), 1010) << "one revive per death";
}

TEST_F(StoryServerTest, AttributeCheckAppliesOnce)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    // Both rounds must report 55. If the second request applied the effect again, the value would
    // have moved on from there.
    for (int i = 0; i < 2; ++i) {
        auto r = c.Call(50264, { { "chapterid", "101" }, { "conid", "10104" } }).Data<JOptionResult>();
        ASSERT_EQ(r.skulist.size(), 1u);
        EXPECT_EQ(r.skulist[0].skuvalue, 55);
    }
}

TEST_F(StoryServerTest, SaveAndLoadRestoreThePosition)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    auto slots = c.Call(50250).Data<std::vector<JStoreinfo>>();
    // A new account has two slots. They are listed even while empty, numbered from 1, and a
    // storeid of 0 marks an empty one.
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].index, 1);
    EXPECT_EQ(slots[0].storeid, 0);

    JReqStoreInfo save;
    save.title = "书房之前";
    save.novelid = 3782;
    save.chapterid = 101;
    save.conid = 10102;
    save.conindex = 1;
    save.index = 1;
    save.cont = "侦探先生，我的哥哥失踪了。";
    auto saved = c.Call(50251, { { "storeinfo", c.EncryptRecord(save) } });
    ASSERT_TRUE(saved.Ok()) << saved.body;
    auto slot = saved.Data<JStoreinfo>();
    // The server hands out the id on saving. It is needed later both to load the slot and to
    // overwrite it.
    EXPECT_GT(slot.storeid, 0);
    EXPECT_EQ(slot.title, "书房之前");
    EXPECT_EQ(slot.coninfo.conid, 10102);
    EXPECT_EQ(slot.coninfo.bginfo.bgfile, "bg/office.png") << "the background carried over a \"follow\" node";

    // The record still has no storeid, while slot 1 is now filled. The refusal keeps a client with
    // an outdated view from replacing a save unknowingly.
    EXPECT_EQ(c.Call(50251, { { "storeinfo", c.EncryptRecord(save) } }).Code(), 1010) << "overwriting needs the slot's storeid";
    save.index = 3;
    EXPECT_EQ(c.Call(50251, { { "storeinfo", c.EncryptRecord(save) } }).Code(), 1010) << "slot 3 is not unlocked";

    // Both calls change the state after the save, one a recorded choice and one the position, so
    // that loading has something to undo.
    Commit(c, 101, 10103, "1");
    Sync(c, 101, 10106);
    auto loaded = c.Call(50252, { { "storeid", std::to_string(slot.storeid) } });
    ASSERT_TRUE(loaded.Ok()) << loaded.body;
    auto start = loaded.Data<JStartRead>();
    EXPECT_EQ(start.chapterinfo.chapterid, 101);
    EXPECT_EQ(start.showinfo.conid, 10102);
    EXPECT_EQ(start.storeinfo.storeid, slot.storeid);
    // Loading must change the stored position too, not just the answer, so the next start
    // continues from the save.
    EXPECT_EQ(Position(c), 10102);
    EXPECT_TRUE(c.Call(50525).Data<JUserReadData>().checkoption.empty()) << "the choice made after saving is undone";
    // The slot survives being loaded and can be used again.
    EXPECT_EQ(c.Call(50250).Data<std::vector<JStoreinfo>>().at(0).storeid, slot.storeid);
}

TEST_F(StoryServerTest, LongSaveTitlesAndTextsKeepWholeCharacters)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    JReqStoreInfo save;
    save.novelid = 3782;
    save.chapterid = 101;
    save.conid = 10102;
    save.index = 1;
    // Byte limits of 96 (title) and 4096 (text) that fall inside a
    // three-byte character.
    save.title = "a";
    // The title comes to 1 + 33 * 3 = 100 bytes. Within 96 there is room for 1 + 31 * 3 = 94,
    // because one more character would end at byte 97.
    for (int i = 0; i < 33; ++i)
        save.title += "雾";
    save.cont = "ab";
    // The text grows to 2 + 1400 * 3 = 4202 bytes, past the limit. The longest cut on a character
    // boundary is 2 + 1364 * 3 = 4094, since the next character would end at 4097.
    while (save.cont.size() < 4200)
        save.cont += "钟";
    auto saved = c.Call(50251, { { "storeinfo", c.EncryptRecord(save) } });
    ASSERT_TRUE(saved.Ok()) << saved.body;
    auto slot = saved.Data<JStoreinfo>();
    EXPECT_EQ(slot.title, save.title.substr(0, 94)) << "\"a\" and 31 whole characters";
    const std::string& cont = slot.coninfo.cont;
    EXPECT_EQ(cont.size(), 4094u) << "\"ab\" and whole characters only";
    EXPECT_EQ(cont, save.cont.substr(0, cont.size()));
    // The list must show the shortened title as well, so the cut applies to what is stored and not
    // only to the reply.
    EXPECT_EQ(c.Call(50250).Data<std::vector<JStoreinfo>>().at(0).title, slot.title);
}

TEST_F(StoryServerTest, OneReaderCannotLoadAnothersSave)
{
    ApiClient alice = NewReader();
    ApiClient bob = NewReader();
    alice.Call(50101, { { "replay", "0" } });
    JReqStoreInfo save;
    save.title = "alice";
    save.chapterid = 101;
    save.conid = 10101;
    save.index = 1;
    auto slot = alice.Call(50251, { { "storeinfo", alice.EncryptRecord(save) } }).Data<JStoreinfo>();
    ASSERT_GT(slot.storeid, 0);
    // The code is the one used for things that do not exist, so bob does not learn that the id
    // belongs to somebody.
    EXPECT_EQ(bob.Call(50252, { { "storeid", std::to_string(slot.storeid) } }).Code(), 1009);
    EXPECT_EQ(bob.Call(50250).Data<std::vector<JStoreinfo>>().at(0).storeid, 0);
}

TEST_F(StoryServerTest, ExtraSlotNeedsTheRewardAndStopsAtTheMaximum)
{
    ApiClient c = NewReader();
    server::ReqUnlockStore unlock { 1, 0 };
    // As with the revive, the first request only reports the gate, and the slot is added when the
    // same record is sent after the confirmation.
    auto gated = c.Call(60112, { { "data", c.EncryptRecord(unlock) } }).Data<server::JUnlockStoreInfo>();
    EXPECT_EQ(gated.payinfo.showad, 1);
    ASSERT_TRUE(Confirm(c, { 6, 1, 0, 0, 0, 0, 0, 0 }).Ok());
    ASSERT_TRUE(Confirm(c, { 6, 1, 0, 0, 0, 0, 0, 0 }).Ok()) << "a retried confirmation";
    auto added = c.Call(60112, { { "data", c.EncryptRecord(unlock) } }).Data<server::JUnlockStoreInfo>();
    EXPECT_EQ(added.payinfo.isbuy, 1);
    EXPECT_EQ(added.storeinfo.index, 3);
    EXPECT_EQ(c.Call(50250).Data<std::vector<JStoreinfo>>().size(), 3u);
    // Two confirmations were sent, but a fourth slot is still refused. Neither the retry nor a
    // repeated request takes the reader past three.
    EXPECT_EQ(c.Call(60112, { { "data", c.EncryptRecord(unlock) } }).Code(), 1010);
}

TEST_F(StoryServerTest, CluesDeductionsAndTheReasoningHint)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    auto collect = [&](int clue) {
        return c.Call(50500, { { "chapterid", "101" }, { "clueid", std::to_string(clue) }, { "roleid", "2" }, { "conid", "10102" } });
    };
    ASSERT_TRUE(collect(501).Ok());
    ASSERT_TRUE(collect(502).Ok());
    EXPECT_EQ(collect(999).Code(), 1009);
    // Collecting a clue makes it unread, and the refused id 999 does not count.
    EXPECT_EQ(c.Call(50010).Data<JUnRead>().clue_num, 2);
    auto list = c.Call(50510, { { "chapterid", "101" }, { "conid", "10108" } }).Data<std::vector<JClueInfo>>();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].cont, "哥哥失踪前一晚去过书房。");
    EXPECT_EQ(list[0].isread, 0);
    // Listing the clues is what marks them read. The first answer still shows 0, this second one
    // shows 1, and the unread count below has dropped to 0.
    EXPECT_EQ(c.Call(50510, { { "chapterid", "101" }, { "conid", "10108" } }).Data<std::vector<JClueInfo>>()[0].isread, 1);
    EXPECT_EQ(c.Call(50010).Data<JUnRead>().clue_num, 0);

    auto analyse = [&](const std::string& ids) { return c.Call(50501, { { "clueids", ids }, { "chapterid", "101" }, { "conid", "10108" } }); };
    EXPECT_EQ(c.Call(50271, { { "chapterid", "101" }, { "conid", "10108" } }).Data<JAnyResult>().finish, 0);
    // A wrong deduction is a valid move in the story, so the envelope is a success and the failure
    // is told by anaid 0 and the title.
    auto wrong = analyse("[502,501]");
    ASSERT_TRUE(wrong.Ok());
    EXPECT_EQ(wrong.Data<JClueAnalysis>().anaid, 0) << "the order counts";
    EXPECT_EQ(wrong.Data<JClueAnalysis>().title, "推理失败");
    // Three refusals with two meanings: 1010 for a well-formed list the reader is not entitled to
    // use, and 1001 for a list with too few clues or without its brackets.
    EXPECT_EQ(analyse("[501,503]").Code(), 1010) << "503 was never collected";
    EXPECT_EQ(analyse("[501]").Code(), 1001);
    EXPECT_EQ(analyse("501,502").Code(), 1001);
    auto right = analyse("[501,502]").Data<JClueAnalysis>();
    EXPECT_EQ(right.anaid, 601);
    EXPECT_EQ(right.isright, 1);
    EXPECT_EQ(c.Call(50271, { { "chapterid", "101" }, { "conid", "10108" } }).Data<JAnyResult>().finish, 1);
    auto notes = c.Call(50511, { { "page", "1" }, { "pagesize", "99" } }).Data<server::JListReasonNote>();
    // Only the successful deduction leaves a note; the failed and refused ones before it add
    // nothing.
    ASSERT_EQ(notes.list.size(), 1u);
    EXPECT_EQ(notes.list[0].title, "密室");

    server::ReqReasonTip tip { 101, 10108, 1 };
    // The chapter and node are sent twice, in the encrypted record and in the clear. The last
    // check of this test sends 102 in the clear against 101 in the record and is refused.
    auto hint = [&] {
        return c.Call(60120, { { "data", c.EncryptRecord(tip) }, { "chapterid", "101" }, { "conid", "10108" }, { "actype", "1" } });
    };
    auto gated = hint().Data<server::JTipInfo>();
    EXPECT_EQ(gated.payinfo.showad, 1);
    EXPECT_TRUE(gated.ids.empty());
    ASSERT_TRUE(Confirm(c, { 3, 1, 101, 0, 10108, 0, 0, 0 }).Ok());
    // The hint gives the clues in the order the deduction accepts, as the order counts.
    EXPECT_EQ(hint().Data<server::JTipInfo>().ids, std::vector<int>({ 501, 502 }));
    EXPECT_EQ(c.Call(60120, { { "data", c.EncryptRecord(tip) }, { "chapterid", "102" }, { "conid", "10108" }, { "actype", "1" } }).Code(), 1006)
        << "the clear parameters must agree with the encrypted record";
}

TEST_F(StoryServerTest, QuestioningIsJudgedAtTheChapterEnd)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    ASSERT_EQ(Next(c, 101).Data<JStartRead>().chapterinfo.chapterid, 102);
    // Moving on is judged against the stored chapter, so a repeated request cannot carry the
    // reader forward twice.
    EXPECT_EQ(Next(c, 101).Code(), 1010) << "the reader is no longer in chapter 101";

    server::ReqAskInfo ask { 102, 10202, 0, 1 };
    auto tip = c.Call(60121, { { "data", c.EncryptRecord(ask) }, { "chapterid", "102" }, { "conid", "10202" }, { "branchid", "0" }, { "actype", "1" } });
    ASSERT_TRUE(tip.Ok()) << tip.body;
    // The hint names a wrong answer, 13, which is the one committed next. The right one, 12, is
    // not in the list.
    EXPECT_EQ(tip.Data<server::JTipInfo>().ids, std::vector<int>({ 13 })) << "every wrong answer but one";

    auto wrong = Commit(c, 102, 10202, "13", 1).Data<JOptionResult>();
    EXPECT_EQ(wrong.answertype, 0);
    EXPECT_EQ(wrong.replyconids, std::vector<int>({ 20012 }));
    // A wrong answer is not punished when it is committed. It counts at the chapter's end, where
    // type 2 reports the failure in place of a next chapter.
    auto failed = Next(c, 102).Data<JStartRead>();
    EXPECT_EQ(failed.chapterinfo.chapterid, 0);
    EXPECT_EQ(failed.type, 2);

    // After the failure the reader is still in chapter 102 and can answer the same node again. The
    // new answer replaces the wrong one, so the second attempt to finish reaches the ending.
    EXPECT_EQ(Commit(c, 102, 10202, "12", 1).Data<JOptionResult>().answertype, 1);
    auto ending = Next(c, 102).Data<JStartRead>();
    EXPECT_EQ(ending.chapterinfo.chapterid, 0);
    EXPECT_EQ(ending.finishtype, 3);
    EXPECT_EQ(ending.finishtitle, "真相大白");
    EXPECT_EQ(ending.eggchapterinfo.chapterid, 950);

    auto reread = c.Call(50254, { { "chapterid", "102" } }).Data<JStartRead>();
    EXPECT_EQ(reread.chapterinfo.chapterid, 102);
    EXPECT_EQ(reread.chapterinfo.iscomplete, 1);
    // Chapter 201 exists in the story, so the code is 1010 for something not open to this reader
    // and not 1009 for something unknown.
    EXPECT_EQ(c.Call(50254, { { "chapterid", "201" } }).Code(), 1010) << "never read";
}

TEST_F(StoryServerTest, NamesUnlocksDiaryAndMap)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    // The blanks around the chosen name are dropped, as with account names.
    auto named = c.Call(50265, { { "chapterid", "101" }, { "conid", "10106" }, { "name", " 炽念 " }, { "roleid", "1" } });
    ASSERT_TRUE(named.Ok()) << named.body;
    EXPECT_EQ(named.Data<std::vector<JRoleName>>().at(0).rolename, "炽念");
    EXPECT_EQ(c.Call(50265, { { "chapterid", "101" }, { "conid", "10106" }, { "name", "一二三四五六七八九" }, { "roleid", "1" } }).Code(), 1001);

    auto revealed = c.Call(50312, { { "chapterid", "101" }, { "type", "101" }, { "rootchapterid", "100" }, { "branchid", "0" },
                                      { "roleid", "2" }, { "conid", "10107" } })
                        .Data<std::vector<JRoleName>>();
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0].rolename, "林小雨");
    // The revealed name is remembered: a later start delivers it again in its list of opened
    // roles.
    EXPECT_EQ(c.Call(50101, { { "replay", "0" } }).Data<JStartRead>().openrolelist.size(), 1u);

    auto unlocked = c.Call(50314, { { "roleid", "2,2,3,77" }, { "conid", "10102" }, { "rootchapterid", "100" }, { "chapterid", "101" },
                                      { "branchid", "0" }, { "conindex", "1" } });
    // The duplicate 2 and the unknown role 77 are skipped without failing the call, and the answer
    // holds just the roles that were unlocked.
    EXPECT_EQ(unlocked.Data<std::vector<int>>(), std::vector<int>({ 2, 3 }));
    EXPECT_EQ(c.Call(50010).Data<JUnRead>().role_num, 2);
    auto map = c.Call(50301).Data<std::vector<JRoleInfo>>();
    // The map lists locked roles too, so its size is 3 though only two are open. Fetching it also
    // clears the unread role count.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].unlock, 0);
    EXPECT_EQ(map[1].unlock, 1);
    EXPECT_EQ(c.Call(50010).Data<JUnRead>().role_num, 0);

    auto diary = c.Call(50190).Data<std::vector<server::JParentDialyInfo>>();
    ASSERT_EQ(diary.size(), 1u);
    ASSERT_EQ(diary[0].sublist.size(), 1u);
    EXPECT_EQ(diary[0].sublist[0].title, "雨夜来客");
    EXPECT_EQ(diary[0].index, 1);
}

TEST_F(StoryServerTest, SideStoryOpensAfterTheShare)
{
    ApiClient c = NewReader();
    // The line is not a parameter of the call. It is set on the client and applies to the requests
    // that follow, so it must be set back to 0 for the main line.
    c.lineid = 9001;
    EXPECT_EQ(c.Call(50101, { { "replay", "1" } }).Code(), 30200);
    // The empty braces initialise the whole record, so the fields not assigned below have defined
    // values.
    server::ReqSureShareInfo share {};
    share.type = 10;
    share.actype = 2;
    share.lineid = 9001;
    ASSERT_TRUE(Confirm(c, share).Ok());
    // The side line begins at chapter 102, while the main line, asked for next, still begins at
    // 101.
    EXPECT_EQ(c.Call(50101, { { "replay", "1" } }).Data<JStartRead>().chapterinfo.chapterid, 102);
    c.lineid = 0;
    EXPECT_EQ(c.Call(50101, { { "replay", "0" } }).Data<JStartRead>().chapterinfo.chapterid, 101) << "lines keep their own positions";
}

TEST_F(StoryServerTest, ForgedStaleAndReplayedRequestsAreRefusedAndChangeNothing)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    Sync(c, 101, 10102);
    JReqStoreInfo move;
    move.chapterid = 101;
    move.conid = 10105;
    // The body is valid and points at node 10105, while the reader stands at 10102. If a refused
    // request were carried out after all, Position would show it.
    std::string body = RequestSign::FormEncode({ { "cfirst", "0" }, { "storeinfo", c.EncryptRecord(move) } });
    // Hand-made requests carry times a little in the past, so they never share
    // a millisecond (and so a signature) with the client's own calls.
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count() - 5000;

    struct Case {
        const char* what;
        int64_t time;
        bool forge;
        int code;
    };
    for (auto [what, time, forge, code] : std::initializer_list<Case> {
             { "forged signature", now, true, 1002 },
             { "ten minutes old", now - 600000, false, 1003 },
             { "ten minutes ahead", now + 600000, false, 1003 },
         }) {
        // Times in this table are milliseconds, so 600000 is ten minutes. The forged case has an
        // acceptable time, which leaves the signature as its only fault.
        auto [query, sign] = c.SignedQuery(50253, time);
        // Swapping one character for a different one keeps the length, so the signature still
        // looks well-formed and fails only on comparison.
        if (forge)
            sign[0] = sign[0] == 'a' ? 'b' : 'a';
        auto reply = c.Send(query, sign, body);
        EXPECT_EQ(reply.Code(), code) << what;
        EXPECT_FALSE(reply.envelope.msg.empty()) << what;
    }
    // The signature covers the uid: moving it to another account breaks it.
    auto [query, sign] = c.SignedQuery(50253, now + 1);
    std::string otherUid = query;
    // The search text includes the ampersand, so it cannot match inside a longer key ending in
    // uid. The offset 5 skips it and leaves just the number to replace.
    otherUid.replace(otherUid.find("&uid=") + 5, std::to_string(c.uid).size(), std::to_string(c.uid + 1));
    EXPECT_EQ(c.Send(otherUid, sign, body).Code(), 1002);
    EXPECT_EQ(Position(c), 10102);

    // A time not used above gives a new signature, so the first sending is accepted and moves the
    // reader to 10105.
    auto [q2, s2] = c.SignedQuery(50253, now + 2);
    EXPECT_TRUE(c.Send(q2, s2, body).Ok());
    EXPECT_EQ(Position(c), 10105);
    // Puts the reader back first. Otherwise a replay that was carried out would leave the position
    // at 10105 and go unnoticed.
    Sync(c, 101, 10102);
    EXPECT_EQ(c.Send(q2, s2, body).Code(), 1004) << "the same signature twice";
    EXPECT_EQ(Position(c), 10102);
}

namespace {
using Pairs = std::vector<std::string>; // "key=value" texts as they travel

// Splits at each ampersand and decodes nothing, so the pairs can be joined again byte for byte.
// For a=1&b=2 the first piece ends at 3 and the next starts at 4; there the search finds nothing
// and the end is capped at the length, 7. Empty text gives one empty piece.
Pairs SplitPairs(const std::string& text)
{
    Pairs out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find('&', start), text.size());
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The pairs are already encoded, so they are joined as they are; encoding them here would do it
// twice.
std::string JoinPairs(const Pairs& pairs)
{
    std::string out;
    for (const auto& p : pairs)
        out += (out.empty() ? "" : "&") + p;
    return out;
}

// Matches the key together with its equals sign at the start of the pair, so dropping sc leaves a
// key such as scx alone. A key that is absent changes nothing.
void Drop(Pairs& pairs, const std::string& key)
{
    std::erase_if(pairs, [&](const std::string& p) { return p.rfind(key + "=", 0) == 0; });
}
}

TEST_F(StoryServerTest, MalformedRequestsAreRefusedWithTheirCommandEchoedAndStoreNothing)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    Sync(c, 101, 10102);
    JReqStoreInfo move;
    move.novelid = 3782;
    move.chapterid = 101;
    move.conid = 10105;
    // Encodes the record under the one-letter key x and cuts off the two characters x=, which
    // leaves just the encoded value to place behind the real key.
    const std::string storeinfo = "storeinfo=" + RequestSign::FormEncode({ { "x", c.EncryptRecord(move) } }).substr(2);
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count() - 5000;

    struct Case {
        std::string what;
        // Runs after the query was signed. Missing or extra query keys are nevertheless expected
        // to give 1001 and not 1002, so the form of a request is judged before its signature.
        std::function<void(Pairs& query, std::string& sign, Pairs& body)> spoil;
        int code;
        int64_t age = 0; // how far the request's time lies in the past
    };
    std::vector<Case> cases = {
        { "unknown query key", [](Pairs& q, std::string&, Pairs&) { q.push_back("admin=1"); }, 1001 },
        { "eight keys missing, reversed, body reversed",
            [](Pairs& q, std::string&, Pairs& b) {
                // The remaining keys are also put in reverse order, which is allowed in itself;
                // the missing keys are what gets the request refused.
                for (auto key : { "novelid", "lineid", "ot", "model", "sys", "chl", "sc", "vc" })
                    Drop(q, key);
                std::reverse(q.begin(), q.end());
                std::reverse(b.begin(), b.end());
            },
            1001 },
        { "declared body parameter missing", [](Pairs&, std::string&, Pairs& b) { Drop(b, "storeinfo"); }, 1001 },
        { "undeclared body parameter", [](Pairs&, std::string&, Pairs& b) { b.push_back("x=1"); }, 1001 },
        { "bad signature", [](Pairs&, std::string& sign, Pairs&) { sign[0] = sign[0] == 'a' ? 'b' : 'a'; }, 1002 },
        { "stale time", [](Pairs&, std::string&, Pairs&) {}, 1003, 600000 },
        { "oversized body", [](Pairs&, std::string&, Pairs& b) { b.push_back("pad=" + std::string(70000, 'x')); }, 1007 },
    };
    // Each key of the query is required, empty values included.
    for (const auto& pair : SplitPairs(c.SignedQuery(50253, now).first)) {
        std::string key = pair.substr(0, pair.find('='));
        // The key is captured by value, because the lambda runs in the loop below, when this
        // variable no longer exists.
        cases.push_back({ "without " + key, [key](Pairs& q, std::string&, Pairs&) { Drop(q, key); }, 1001 });
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        // Each case goes back one more millisecond and so gets a signature of its own; with a
        // shared one, later cases could be refused as replays. The stale case, at index 5, is sent
        // with now - 5 - 600000.
        auto [query, sign] = c.SignedQuery(50253, now - static_cast<int64_t>(i) - k.age);
        Pairs q = SplitPairs(query);
        Pairs body = { "cfirst=0", storeinfo };
        k.spoil(q, sign, body);
        auto reply = c.Send(JoinPairs(q), sign, JoinPairs(body));
        EXPECT_EQ(reply.status, 200) << k.what;
        EXPECT_EQ(reply.Code(), k.code) << k.what << ": " << reply.body;
        EXPECT_FALSE(reply.envelope.msg.empty()) << k.what;
        // The command is echoed even in refusals, so a client can match the answer to its request.
        // Only when the query has no cmd is there nothing to echo, and 0 stands in its place.
        EXPECT_EQ(reply.envelope.cmd, k.what == "without cmd" ? 0 : 50253) << k.what << ": the command is echoed";
    }
    // A replay: the same signature once more, this time with a good body.
    auto [query, sign] = c.SignedQuery(50253, now - 1000);
    // This request fails for its missing storeinfo, but its signature is used up all the same. The
    // corrected body on the next line is therefore a replay, and a client must sign again after a
    // refusal.
    EXPECT_EQ(c.Send(query, sign, "cfirst=0").Code(), 1001);
    auto replayed = c.Send(query, sign, "cfirst=0&" + storeinfo);
    EXPECT_EQ(replayed.Code(), 1004);
    EXPECT_EQ(replayed.envelope.cmd, 50253);
    EXPECT_EQ(Position(c), 10102) << "no refused request moved the reader";

    // What the protocol allows stays accepted: keys and body in another order.
    auto [allowed, allowedSign] = c.SignedQuery(50253, now - 2000);
    Pairs q = SplitPairs(allowed);
    std::reverse(q.begin(), q.end());
    // Both the query and the body are reordered, and the signature made for the original order
    // still holds.
    auto accepted = c.Send(JoinPairs(q), allowedSign, storeinfo + "&cfirst=0");
    EXPECT_TRUE(accepted.Ok()) << accepted.body;
    EXPECT_EQ(accepted.envelope.cmd, 50253);
    EXPECT_EQ(Position(c), 10105);
}

TEST_F(StoryServerTest, BadInputGetsAClearEnvelope)
{
    ApiClient c = NewReader();
    c.Call(50101, { { "replay", "0" } });
    Sync(c, 101, 10102);
    struct Case {
        const char* what;
        int cmd;
        ApiClient::Params params;
        int code;
    };
    // Larger than the server accepts, but small enough to be read and answered normally. The
    // 400000 bytes sent further down are stopped earlier, by the transport.
    std::string tooBig(70000, 'x');
    for (const auto& [what, cmd, params, code] : std::vector<Case> {
             { "missing parameter", 50262, { { "chapterid", "101" } }, 1001 },
             { "extra parameter", 50262, { { "chapterid", "101" }, { "conid", "10105" }, { "x", "1" } }, 1001 },
             { "text for a number", 50262, { { "chapterid", "abc" }, { "conid", "10105" } }, 1001 },
             { "number out of range", 50262, { { "chapterid", "99999999999" }, { "conid", "10105" } }, 1001 },
             { "garbage data", 50205, { { "data", "!!not base64!!" } }, 1006 },
             { "data under another key", 50205, { { "data", AesEncryptUtil::Encrypt("{\"chapterid\":101}", AesEncryptUtil::GetHash("AAAAAAAAAAAAAAAA")) } }, 1006 },
             { "data that is not JSON", 50205, { { "data", c.Encrypt("chapter 101") } }, 1006 },
             { "garbage save", 50251, { { "storeinfo", "AAAA" } }, 1006 },
             { "unknown command", 50999, {}, 1008 },
             { "oversized body", 1301, { { "errordata", tooBig } }, 1007 },
         }) {
        // These go through the client's own call, so the query and signature are in order and the
        // code comes from the command or its parameters alone.
        auto reply = c.Call(cmd, params);
        // Refusals are told in the envelope; the HTTP status stays 200.
        EXPECT_EQ(reply.status, 200) << what;
        EXPECT_EQ(reply.Code(), code) << what << ": " << reply.body;
        EXPECT_FALSE(reply.envelope.msg.empty()) << what;
    }
    auto huge = c.Call(1301, { { "errordata", std::string(400000, 'y') } });
    EXPECT_EQ(huge.Code(), 1007) << "cut off by the transport, still an envelope: " << huge.status << " " << huge.body;
    EXPECT_EQ(Position(c), 10102) << "nothing was lost";

    auto [query, sign] = c.SignedQuery(50100, 0);
    // The second cmd has the same value as the first and is refused even so, since repetition
    // itself is the fault. The form is checked first, so the signature, made without the addition,
    // plays no part.
    EXPECT_EQ(c.Send(query + "&cmd=50100", sign, "").Code(), 1001) << "a repeated query parameter";
    EXPECT_EQ(c.Send("cmd=50100&pl=1", "x", "").Code(), 1001) << "a query without its common parameters";
}

TEST_F(StoryServerTest, BootstrapFileAndStaticContent)
{
    ApiClient c = Client();
    int status = 0;
    // Fetched without a login, because a client needs this file to learn where the server is. The
    // query part is ignored when the file is looked up.
    std::string text = c.Get("/res/" + sServer->BootstrapFile() + "?v=123", {}, &status);
    ASSERT_EQ(status, 200);
    // The file is served encrypted under the hash of the payload key, so the test decrypts it as a
    // client would.
    auto plain = AesEncryptUtil::Decrypt(text, AesEncryptUtil::GetHash(sServer->PayloadKey()));
    ASSERT_TRUE(plain) << plain.Error();
    auto directory = engine::json::Parse<server::JServerUrl>(plain.Value());
    ASSERT_TRUE(directory);
    // The port is chosen anew for each run, so the address in the file must come from the running
    // server's settings.
    EXPECT_EQ(directory->game, "http://127.0.0.1:" + std::to_string(sServer->Port()));
    EXPECT_EQ(directory->clist.size(), 1u);

    // From offset 10 to the end of sixteen bytes leaves six, and status 206 marks the answer as
    // partial.
    EXPECT_EQ(c.Get("/res/pkg/content.bin", "bytes=10-", &status), "abcdef");
    EXPECT_EQ(status, 206);
    EXPECT_EQ(c.Get("/res/pkg/content.bin", {}, &status), "0123456789abcdef");
    c.Get("/res/../secret.txt", {}, &status);
    EXPECT_EQ(status, 404);
    // The same path with its dots percent-encoded, to show that the path is judged after decoding.
    c.Get("/res/%2e%2e/secret.txt", {}, &status);
    EXPECT_EQ(status, 404);
    c.Get("/res/rules.json", {}, &status);
    EXPECT_EQ(status, 404) << "the rules never leave the server";
}

} // namespace

namespace {

TEST_F(StoryServerTest, OneReadersConcurrentRequestsAllLand)
{
    ApiClient first = NewReader();
    first.Call(50101, { { "replay", "0" } });
    std::vector<std::thread> threads;
    std::atomic<int> ok { 0 };
    for (int clue : { 501, 502, 503 }) {
        threads.emplace_back([&, clue] {
            // Each thread has a client of its own that borrows the uid and token, so the threads
            // share the account on the server but no client object.
            ApiClient c = Client();
            c.uid = first.uid;
            c.token = first.token;
            // Collecting the same clue again succeeds, so all 3 * 5 = 15 calls count as Ok
            // although only three clues are stored.
            for (int i = 0; i < 5; ++i)
                ok += c.Call(50500, { { "chapterid", "101" }, { "clueid", std::to_string(clue) }, { "roleid", "0" }, { "conid", "10102" } }).Ok();
        });
    }
    // The joins must come before the checks, because the threads use first and ok by reference.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), 15);
    EXPECT_EQ(first.Call(50510, { { "chapterid", "101" }, { "conid", "10102" } }).Data<std::vector<JClueInfo>>().size(), 3u)
        << "no collection lost to an interleaved write";
}

TEST(StoryServerTlsTest, ServesTheApiOverHttps)
{
    // A server of its own, since the certificate settings must be made before the start and the
    // shared one speaks plain HTTP.
    ServerProcess server;
    std::string key = server.Dir() + "/tls-key.pem", cert = server.Dir() + "/tls-cert.pem";
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + key + " -out " + cert
        + " -days 1 -subj /CN=127.0.0.1 >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    server.SetSetting("tlscert", cert);
    server.SetSetting("tlskey", key);
    ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));

    httplib::SSLClient https("127.0.0.1", server.Port());
    // The certificate is self-signed, so it serves as its own authority for the client.
    https.set_ca_cert_path(cert.c_str());
    https.enable_server_certificate_verification(true);
    // Used only to build and sign the query; the request itself goes out through the TLS client
    // above.
    ApiClient signer(server.Port(), server.AppKey(), server.PayloadKey());
    auto [query, sign] = signer.SignedQuery(1000, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    auto res = https.Post(("/api/v2?" + query).c_str(), { { "C-Sign", sign } }, "resversion=0&datversion=0", "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("\"code\":1"), std::string::npos) << res->body;

    httplib::Client plain("127.0.0.1", server.Port());
    // The server may keep waiting for a TLS handshake that never comes, so the timeouts bound the
    // test's own wait.
    plain.set_connection_timeout(2);
    plain.set_read_timeout(2);
    auto refused = plain.Post(("/api/v2?" + query).c_str(), { { "C-Sign", sign } }, "resversion=0&datversion=0", "application/x-www-form-urlencoded");
    // Either no answer at all or a status other than 200 will do, as the way the connection fails
    // is left open.
    EXPECT_TRUE(!refused || refused->status != 200) << "plain HTTP is not answered on a TLS port";
}

} // namespace

// A second server on a port already served must fail to start, not share
// the port and take part of the first one's connections.
TEST_F(StoryServerTest, ASecondServerCannotTakeABusyPort)
{
    testkit::TempDir dir;
    // The timeout ends the program after ten seconds in case it does start, and then exits with
    // 124, which the checks below tell apart from a failure of the server's own. The separate
    // database leaves the busy port as the only thing in dispute.
    std::string command = "timeout 10 " + ServerProcess::Binary() + " --settings " + sServer->Dir() + "/server.json --story "
        + ServerProcess::FixtureStory() + " --db " + dir.File("other.sqlite") + " --listen 127.0.0.1:" + std::to_string(sServer->Port())
        + " > " + dir.File("out.txt") + " 2>&1";
    int rc = std::system(command.c_str());
    // The exit status is meaningful only if the shell ended normally, so this comes first.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_NE(WEXITSTATUS(rc), 0);
    EXPECT_NE(WEXITSTATUS(rc), 124) << "the second server ran until it was stopped";
    std::ifstream out(dir.File("out.txt"));
    std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("listening on"), std::string::npos) << text;
    EXPECT_NE(text.find("Address already in use"), std::string::npos) << "the system's reason: " << text;
}

TEST_F(StoryServerTest, DeletingTheAccountRemovesTheReaderAndNothingElse)
{
    // A second reader with state of their own, to show at the end that the deletion was limited to
    // one account.
    ApiClient other = NewReader();
    other.Call(50101, { { "replay", "0" } });
    static std::atomic<int> n { 0 };
    std::string name = "leaving" + std::to_string(++n);
    ASSERT_TRUE(sServer->AddUser(name, kPassword));
    ApiClient c = Client();
    ASSERT_TRUE(c.Login(name, kPassword, sServer->PublicKey()).Ok());
    c.Call(50101, { { "replay", "0" } });
    JReqStoreInfo save;
    save.title = "走之前";
    save.chapterid = 101;
    save.conid = 10101;
    save.index = 1;
    ASSERT_TRUE(c.Call(50251, { { "storeinfo", c.EncryptRecord(save) } }).Ok());

    // Tried before the real deletion, so the successful call below also shows that this attempt
    // left the account in place.
    auto forged = Client();
    forged.uid = c.uid;
    forged.token = "not-the-token";
    EXPECT_EQ(forged.Call(10020).Code(), 1005) << "only the account's own token deletes it";

    auto deleted = c.Call(10020);
    ASSERT_TRUE(deleted.Ok()) << deleted.body;
    EXPECT_EQ(c.Call(50250).Code(), 1005) << "the token went with the account";
    EXPECT_EQ(Client().Login(name, kPassword, sServer->PublicKey()).Code(), 2001) << "the name cannot log in any more";
    // Creating the name again succeeds only if the old account is really gone, because names are
    // unique. The checks after it make sure that neither the reading state nor the save is
    // inherited through the name.
    ASSERT_TRUE(sServer->AddUser(name, kPassword)) << "the name is free again";
    ApiClient again = Client();
    ASSERT_TRUE(again.Login(name, kPassword, sServer->PublicKey()).Ok());
    EXPECT_EQ(again.Call(50100).Data<JNovelInfo>().isreading, 0) << "a new account starts afresh";
    EXPECT_EQ(again.Call(50250).Data<std::vector<JStoreinfo>>().at(0).storeid, 0) << "no slot carried over";
    EXPECT_EQ(other.Call(50100).Data<JNovelInfo>().isreading, 1) << "another reader keeps their state";
}
