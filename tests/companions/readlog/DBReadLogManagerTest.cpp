// The read-log store on a real SQLite file: the table as devices have it,
// the round trip of awkward texts, the bookmark for a partial delete, and a
// database that cannot be used.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "companions/readlog/DBReadLogManager.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "framework/MsgRecords.h"
#include "startup/GlobalGameConfig.h"
#include "story/ContentRecords.h"
#include "story/GamePrefs.h"
#include "tests/testkit/BusWatcher.h"

namespace {

// Runs DBReadLogManager on a SQLite file in a temporary directory and talks to it by messages:
// Save, Fetch and Delete each send one, and a fetch is answered through the callback it carries.
// SignIn sets the reader in GlobalGameConfig, which decides whose rows the following messages
// touch. A fetch without texts leaves a row id in GamePrefs and a partial delete uses it, so the
// order of those calls matters. Restarts are played by destroying the store's node and calling
// Store again on the same file.
class Sender : public ResBase { };

class DBReadLogManagerTest : public testkit::BusTest {
protected:
    // The data path and the preferences must be ready before Store is called: the database file is
    // created in that directory and the bookmark is kept in the preferences.
    void SetUp() override
    {
        BusTest::SetUp();
        engine::Paths::SetPersistentDataPath(dir.Path());
        ASSERT_TRUE(engine::Preferences::Instance().Open(dir.File("prefs.json")).Ok());
        GlobalGameConfig::Instance().Reset();
        SignIn(7);
        sender = engine::Node::Create("Sender")->AddComponent<Sender>();
    }
    // Path, preferences and configuration are process-wide, so they are put back here; otherwise
    // the next test would start with this reader and a directory that is gone.
    void TearDown() override
    {
        engine::Preferences::Instance().Close();
        GlobalGameConfig::Instance().Reset();
        engine::Paths::Reset();
        BusTest::TearDown();
    }
    // emplace builds a new UserInfo, so switching readers carries nothing over from the previous
    // one.
    void SignIn(int uid) { GlobalGameConfig::Instance().mConfigData.UserInfo.emplace().uid = uid; }
    DBReadLogManager* Store()
    {
        auto* store = engine::Node::Create("DBReadLogManager")->AddComponent<DBReadLogManager>();
        RunFrames(1);
        return store;
    }
    // The index is derived from the id, 101 giving 1, which the round-trip test finds again as
    // conindex.
    void Save(int conid, std::string text = "一句话。", std::string name = "")
    {
        auto msg = MsgData<JConInfo>::Create(ChannelRes::SaveLog, {});
        msg->data.conid = conid;
        msg->data.chapterid = 11;
        msg->data.type = 1;
        msg->data.index = conid % 100;
        msg->data.branchid = 2;
        msg->data.roleid = 5;
        msg->data.cont = std::move(text);
        msg->data.roledata.say.name = std::move(name);
        sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    }
    std::vector<JReadLog> Fetch(const std::string& needCont)
    {
        std::vector<JReadLog> got;
        // An empty list alone could mean a refusal or no answer at all, so the flag tells them
        // apart. The callback captures locals by reference and therefore has to run before SendMsg
        // returns.
        bool called = false;
        auto msg = std::make_shared<MsgAction<std::vector<JReadLog>>>(ChannelRes::GetSqlLogList);
        msg->data = needCont;
        msg->Func = [&](std::vector<JReadLog> list) {
            called = true;
            got = std::move(list);
        };
        sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
        EXPECT_TRUE(called) << "the callback always runs";
        return got;
    }
    void Delete(bool all) { sender->SendMsg(std::static_pointer_cast<MsgBase>(MsgData<bool>::Create(ChannelRes::DelLog, all))); }
    std::vector<int> Ids(const std::vector<JReadLog>& list) const
    {
        std::vector<int> out;
        for (auto& l : list)
            out.push_back(l.conid);
        return out;
    }
    // Reads the table's definition over a second connection, independent of the store's own. The
    // column text belongs to the statement, so it is copied into sql before finalize, and the
    // statement is finalized before the close because sqlite3_close refuses while one is open.
    std::string Schema()
    {
        sqlite3* db = nullptr;
        sqlite3_open(dir.File(DBReadLogManager::DB_NAME).c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        std::string sql;
        if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name='ReadLog'", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            sql = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return sql;
    }

    testkit::TempDir dir;
    Sender* sender = nullptr;
};

using V = std::vector<int>;

} // namespace

TEST_F(DBReadLogManagerTest, AFreshInstallGetsTheTableAsDevicesHaveIt)
{
    auto* store = Store();
    EXPECT_TRUE(std::filesystem::exists(dir.File("qzn-db.db")));
    EXPECT_EQ(store->mDb->LastCommand(), DBReadLogManager::CREATE_TABLE_TEXT);
    EXPECT_TRUE(store->CreateReadLogTable()) << "the real result, and a second creation changes nothing";
    // SQLite keeps the text of a CREATE TABLE statement but normalises its beginning, dropping IF
    // NOT EXISTS. The expected text gets the same change; after that prefix every character has to
    // match, including spacing.
    EXPECT_EQ(Schema(), std::string(DBReadLogManager::CREATE_TABLE_TEXT).substr(std::string("CREATE TABLE IF NOT EXISTS ").size()).insert(0, "CREATE TABLE "));
    EXPECT_EQ(store->mDb->getCount("ReadLog"), 0);
    EXPECT_TRUE(Fetch("false").empty());
    EXPECT_EQ(GamePrefs::GetLogLastRowId(), "") << "nothing fetched, nothing recorded";
}

TEST_F(DBReadLogManagerTest, TextsRoundTripAndANodeSavedTwiceKeepsOneRowAtTheEnd)
{
    Store();
    // The quotes, the closing parenthesis and the comment dashes would end or alter a statement
    // pasted together from strings. The text survives only if it is bound as a value.
    const std::string awkward = "他说：'别去'); DROP TABLE ReadLog; --\"{split}";
    Save(101, awkward, "O'Neil");
    Save(102);
    Save(103);
    Save(101, "第二次。", "沈青禾");
    auto rows = Fetch("TRUE");
    // Saving 101 again removes its first row and adds a new one, so it moves from the front to
    // behind 103 instead of being updated in place.
    EXPECT_EQ(Ids(rows), (V { 102, 103, 101 }));
    EXPECT_EQ(rows.back().cont, "第二次。");
    EXPECT_EQ(rows.back().rolename, "沈青禾");
    EXPECT_EQ(rows.back().uid, 7);
    // Save sets neither uid nor novelid; the store adds them to the row.
    EXPECT_EQ(rows.back().novelid, 3782);
    EXPECT_EQ(rows.back().rootchapterid, 0);
    EXPECT_EQ(rows.back().conindex, 1);
    EXPECT_EQ(rows.back().branchid, 2);
    EXPECT_EQ(GamePrefs::GetLogLastRowId(), "") << "fetching with texts records nothing";

    Save(104, awkward, "O'Neil");
    rows = Fetch("true");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.back().cont, awkward);
    EXPECT_EQ(rows.back().rolename, "O'Neil");
    rows = Fetch("false");
    EXPECT_TRUE(rows.back().cont.empty()) << "no texts when none are asked for";
    // The bookmark is the row id of the last entry returned, here that of 104, and it is written
    // only by a fetch without texts.
    EXPECT_EQ(GamePrefs::GetLogLastRowId(), std::to_string(rows.back().rowid));
}

TEST_F(DBReadLogManagerTest, DeletingRemovesOnlyThisReadersRowsUpToTheBookmark)
{
    Store();
    // The other reader's row goes in first, so its row id is lower than the bookmark recorded
    // later and only the check on the reader can protect it.
    SignIn(8);
    Save(901);
    SignIn(7);
    // With no bookmark a partial delete must do nothing; treating the missing value as no limit
    // would empty the log.
    Delete(false);
    Save(101);
    Save(102);
    EXPECT_EQ(Ids(Fetch("true")), (V { 101, 102 })) << "nothing recorded: a partial delete deletes nothing";
    // Called for its side effect, the bookmark. On the fresh file 901 has row 1, 101 and 102 have
    // rows 2 and 3, so 3 is recorded; 103 then gets row 4 and outlives the partial delete.
    Ids(Fetch("false"));
    Save(103);
    Delete(false);
    EXPECT_EQ(Ids(Fetch("true")), (V { 103 })) << "up to the last row handed out";
    SignIn(8);
    EXPECT_EQ(Ids(Fetch("true")), (V { 901 })) << "another reader's rows stay";
    SignIn(7);
    // A full delete ignores the bookmark, so 103 goes too, but it is still limited to the reader
    // signed in.
    Delete(true);
    EXPECT_TRUE(Fetch("true").empty());
    SignIn(8);
    EXPECT_EQ(Ids(Fetch("true")), (V { 901 }));
}

TEST_F(DBReadLogManagerTest, TheBookmarkIsTheLastRowHandedOutAlsoAfterARestart)
{
    auto* store = Store();
    Save(101);
    Save(102);
    // The old component is destroyed and a frame run before the next Store, so that two stores do
    // not work on the same file.
    engine::Node::Destroy(store->GetNode());
    RunFrames(1);
    // After a restart nothing was inserted on the new connection; the
    // bookmark is still the last row handed out.
    store = Store();
    Fetch("false");
    // SQLite's last insert row id is 0 on a connection that has inserted nothing, so the bookmark
    // has to come from the fetched rows. 102 is the second row, hence 2.
    EXPECT_EQ(GamePrefs::GetLogLastRowId(), "2");
    Save(103);
    Delete(false);
    // Rows 1 and 2 lie within the bookmark and go; 103, in row 3, stays.
    EXPECT_EQ(Ids(Fetch("true")), (V { 103 }));
}

TEST_F(DBReadLogManagerTest, APayloadThatIsNeitherTrueNorFalseIsAnsweredEmpty)
{
    Store();
    Save(101);
    // The word is matched whole: upper case is accepted in the round-trip test, but a trailing
    // blank is not trimmed and 1 does not stand for true. Fetch also checks that the callback runs
    // for each refused value.
    for (const char* bad : { "", "yes", "1", "true " }) {
        EXPECT_TRUE(Fetch(bad).empty()) << bad;
    }
    EXPECT_TRUE(log.Contains("读取阅读日志的参数不是true或false"));
    EXPECT_EQ(GamePrefs::GetLogLastRowId(), "");
}

TEST_F(DBReadLogManagerTest, AFileThatIsNotADatabaseOrIsReadOnlyIsLoggedAndTheClientGoesOn)
{
    {
        // The inner block closes the stream, so the text is on disk before the store opens the
        // file.
        std::ofstream out(dir.File("qzn-db.db"), std::ios::binary);
        out << "this is not a database, only some text that fills more than a header would need......................";
    }
    auto* store = Store();
    // SQLite reads the file's header only when a statement needs it, so opening alone does not
    // reveal the bad content. The failure shows in the first statement, and each later one has to
    // cope with it as well.
    EXPECT_FALSE(store->CreateReadLogTable());
    Save(101);
    EXPECT_TRUE(Fetch("true").empty());
    Delete(true);
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "执行sql语句"));
    engine::Node::Destroy(store->GetNode());
    RunFrames(1);

    // A read-only file: reading works, writing is refused and logged.
    std::filesystem::remove(dir.File("qzn-db.db"));
    // A valid file with one row is made first and its store is gone before the permissions change,
    // so the read-only store finds a table to read.
    store = Store();
    Save(101);
    engine::Node::Destroy(store->GetNode());
    RunFrames(1);
    std::filesystem::permissions(dir.File("qzn-db.db"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    // The unreadable file above logged the same text, so the log is emptied to make the next check
    // prove the refused write.
    log.Clear();
    store = Store();
    Save(102);
    if (::geteuid() != 0) { // the superuser writes read-only files all the same
        EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "执行sql语句"));
    }
    // Not compared with exact ids, since for the superuser 102 is stored as well; row 101 is there
    // in both cases.
    EXPECT_FALSE(Fetch("true").empty());
}

TEST_F(DBReadLogManagerTest, NamesThatAreNotIdentifiersAreRefused)
{
    auto* store = Store();
    // Table names, column names and operators cannot be bound as parameters, so they are checked
    // before the statement is built. A refused insert reports 0 rows.
    EXPECT_EQ(store->mDb->InsertIntoSingle("ReadLog; DROP TABLE ReadLog", "uid", int64_t(1)), 0);
    EXPECT_FALSE(store->mDb->SelectWhere("ReadLog", { "uid" }, { "= 1 OR 1=1 --" }, { int64_t(1) }));
    // These names are valid; the result is 0 because the table is still empty. The next three
    // calls show the normal path, each affecting the one row with conid 5.
    EXPECT_EQ(store->mDb->UpdateInto("ReadLog", { "cont" }, { std::string("x") }, "uid", int64_t(7)), 0);
    EXPECT_EQ(store->mDb->InsertIntoSpecific("ReadLog", { "uid", "novelid", "conid" }, { int64_t(7), int64_t(3782), int64_t(5) }), 1);
    EXPECT_EQ(store->mDb->UpdateInto("ReadLog", { "cont" }, { std::string("it's") }, "conid", int64_t(5)), 1);
    EXPECT_EQ(store->mDb->Delete("ReadLog", { "conid" }, { int64_t(5) }), 1);
    EXPECT_EQ(store->mDb->getCount("ReadLog"), 0);
}
