/*
 * Checks the catalogue and chapter records: decrypting and parsing their text, finding entries by
 * id, building local save paths and writing requests. FormJson has two uses, a plain call giving
 * one map object and a templated call giving a list of records, and both decide from the text
 * whether to decrypt first. The payload key and the StoryConfig path source are shared static
 * state, so the tests set them before use and reset them afterwards.
 */
#include <gtest/gtest.h>

#include "net/payload/AesEncryptUtil.h"
#include "story/StoryRecords.h"
#include "tests/story/StoryTestSupport.h"

using storytest::BothForms;

namespace {
// Two roles share id 7 to show which one wins, and the branch's chapterid 30 differs from its
// branchid 2 to show which of them the lookup uses.
const char* kMaps = R"({
  "role": [{"roleid": 7, "name": "林", "spinecover": "lin_spine"}, {"roleid": 7, "name": "second"}],
  "chapter": [{"chapterid": 3, "title": "第一章", "confile": "c/3.json", "issession": 1, "index": 1}],
  "branch": [{"chapterid": 30, "branchid": 2, "prechapterid": 3}],
  "replies": [{"conid": 500, "pconid": 12, "cont": "回复"}],
  "lines": [{"lineid": 1, "rootchapters": 4, "shareinfo": {"type": 1, "img": "a.png"}}]
})";

// Every test on this fixture starts with the same payload key, even after a test that changed it.
// The alias below only gives the tests their suite name.
class PayloadKey : public ::testing::Test {
protected:
    void SetUp() override { AesEncryptUtil::SetPayloadKey("abcdefgh12345678"); }
    void TearDown() override { AesEncryptUtil::SetPayloadKey(""); }
};
using JGameDataMapsTest = PayloadKey;
}

TEST_F(JGameDataMapsTest, ReadsEncryptedMapAndLooksUp)
{
    auto cipher = AesEncryptUtil::Encrypt(kMaps);
    ASSERT_TRUE(cipher.Ok());
    auto maps = JGameDataMaps::FormJson(cipher.Value());
    ASSERT_TRUE(maps.Ok()) << maps.Error();
    // The decrypted map is written back to JSON and read again, so one loop checks the writer as
    // well as the lookups.
    for (auto& [form, m] : BothForms<JGameDataMaps>(engine::json::Write(maps.Value()))) {
        SCOPED_TRACE(form);
        // Asserted, not expected, because the next line dereferences the pointer.
        ASSERT_NE(m.GetCharacterMapByID(7), nullptr);
        EXPECT_EQ(m.GetCharacterMapByID(7)->name, "林"); // the first match
        EXPECT_EQ(m.GetChapterMapByID(3)->title, "第一章");
        EXPECT_EQ(m.GetBranchMapByID(2)->chapterid, 30);
        EXPECT_EQ(m.GetReplyConByID(500)->pconid, 12);
        EXPECT_EQ(m.GetLineMapByID(1)->shareinfo.img, "a.png");
        EXPECT_TRUE(m.GetLineMapByID(1)->shareinfo.IsNotNull());
        // Zero, a negative id and an unused id all give a null pointer, so callers must test the
        // result before using it.
        for (int id : { 0, -1, 99 }) {
            EXPECT_EQ(m.GetCharacterMapByID(id), nullptr) << id;
            EXPECT_EQ(m.GetChapterMapByID(id), nullptr) << id;
            EXPECT_EQ(m.GetBranchMapByID(id), nullptr) << id;
            EXPECT_EQ(m.GetReplyConByID(id), nullptr) << id;
            EXPECT_EQ(m.GetLineMapByID(id), nullptr) << id;
        }
        EXPECT_TRUE(m.IsNotNull());
        EXPECT_FALSE(m.isNull());
        // Lookups hand out the shared record itself.
        m.GetReplyConByID(500)->bginfo.bgid = 77;
        EXPECT_EQ(m.replies[0].bginfo.bgid, 77);
    }
}

TEST_F(JGameDataMapsTest, FileTextRules)
{
    // Text beginning with "[" is never decrypted; other text always is.
    AesEncryptUtil::SetPayloadKey("");
    // Needs no encryption, because the text begins with "[".
    auto plain = JGameDataMaps::FormJson<JConInfo>(R"([{"conid":1},{"conid":2}])");
    ASSERT_TRUE(plain.Ok()) << plain.Error();
    EXPECT_EQ(plain->size(), 2u);
    EXPECT_FALSE(JGameDataMaps::FormJson<JConInfo>(AesEncryptUtil::Encrypt("[]", AesEncryptUtil::GetHash("abcdefgh12345678"))).Ok());

    AesEncryptUtil::SetPayloadKey("abcdefgh12345678");
    // Encrypt with one argument uses the payload key and returns a result to unwrap; with a key
    // from GetHash as second argument, as in the rows below, it returns the text directly.
    auto encrypted = JGameDataMaps::FormJson<JConInfo>(AesEncryptUtil::Encrypt(R"([{"conid":5}])").Value());
    ASSERT_TRUE(encrypted.Ok()) << encrypted.Error();
    EXPECT_EQ(encrypted->at(0).conid, 5);

    // The reason is a piece of text the error must contain, which shows at which stage reading
    // stopped.
    struct Case {
        std::string text;
        const char* why;
    };
    // The rows fail at successive stages. Empty text is reported as bad JSON, and unencrypted text
    // not starting with "[" fails as Base64. The fourth row decrypts but holds a cut-off array,
    // the fifth was encrypted under another key, and the last decrypts to valid JSON that is an
    // object where a list is required.
    for (const auto& c : std::vector<Case> {
             { "", "JSON" },
             { "{\"role\":[]}", "Base64" },
             { "not encrypted at all", "Base64" },
             { AesEncryptUtil::Encrypt("[1,2", AesEncryptUtil::GetHash("abcdefgh12345678")), "JSON" },
             { AesEncryptUtil::Encrypt("[]", AesEncryptUtil::GetHash("wrongwrongwrong1")), "payload" },
             { AesEncryptUtil::Encrypt(R"({"conid":1})", AesEncryptUtil::GetHash("abcdefgh12345678")), "array" },
         }) {
        auto r = JGameDataMaps::FormJson<JConInfo>(c.text);
        ASSERT_FALSE(r.Ok()) << c.text;
        EXPECT_NE(r.Error().find(c.why), std::string::npos) << r.Error();
    }
    EXPECT_FALSE(JGameDataMaps::FormJson("").Ok());
    // Skips decryption because of its "[" and is then refused for its shape.
    EXPECT_FALSE(JGameDataMaps::FormJson("[]").Ok()); // a map is an object
    // An empty object reads without error yet counts as null, so a caller has to check both Ok and
    // isNull.
    auto emptyMap = JGameDataMaps::FormJson(AesEncryptUtil::Encrypt("{}").Value());
    ASSERT_TRUE(emptyMap.Ok());
    EXPECT_TRUE(emptyMap->isNull());
    EXPECT_FALSE(emptyMap->IsNotNull());
}

// The wrapper's own member name, target, must not appear in the output. What it writes starts with
// "[", so FormJson reads it back without a payload key and the test needs no fixture.
TEST(JMapDataBaseTest, WritesTheBareArray)
{
    JMapDataBase<JOption> wrapper;
    wrapper.target = { { 1, "甲", 0 }, { 2, "乙", 0 } };
    EXPECT_EQ(wrapper.ToJson(), R"([{"opid":1,"title":"甲","type":0},{"opid":2,"title":"乙","type":0}])");
    auto back = JGameDataMaps::FormJson<JOption>(wrapper.ToJson());
    ASSERT_TRUE(back.Ok());
    EXPECT_EQ(back->at(1).title, "乙");
}

TEST(ChapterRecordsTest, ChapterFieldsAndDerived)
{
    // SavePath puts this directory before confile; the trailing slash is part of the source's
    // answer.
    StoryConfig::SetFilesCachePathSource([] { return std::string("/data/CS/FilesCache/"); });
    const char* json = R"({"chapterid":3,"novelid":3782,"branchid":2,"rootchapterid":1,"sessionids":"1,2","title":"夜",
        "index":1,"issession":1,"index_cn":"一","fatime":"昨夜","next_chapterid":4,"iscomplete":1,"isegg":0,
        "prechapterid":2,"confile":"chapters/3.txt"})";
    for (const auto& [form, c] : BothForms<JChapterinfo>(json)) {
        SCOPED_TRACE(form);
        EXPECT_EQ(c.novelid, 3782);
        EXPECT_EQ(c.sessionids, "1,2");
        EXPECT_EQ(c.index_cn, "一");
        EXPECT_EQ(c.next_chapterid, 4);
        EXPECT_EQ(c.prechapterid, 2);
        EXPECT_TRUE(c.isNotNull());
        EXPECT_TRUE(c.IsSessionOne());
        EXPECT_EQ(c.SavePath(), "/data/CS/FilesCache/chapters/3.txt");
    }
    JChapterinfo escaping;
    // A path that climbs out, an absolute path and an empty one all give the bare cache directory.
    // In "a/../../b" the first ".." only cancels "a", and the second one leaves the directory. The
    // result then names no file, which callers must expect.
    for (const char* confile : { "../../etc/passwd", "/etc/passwd", "a/../../b", "" }) {
        escaping.confile = confile;
        EXPECT_EQ(escaping.SavePath(), "/data/CS/FilesCache/") << confile;
    }
    StoryConfig::SetFilesCachePathSource(nullptr);
}

TEST(ChapterRecordsTest, StartReadWithNestedRecords)
{
    const char* json = R"({"showinfo":{"conid":12},"chapterinfo":{"chapterid":3},"openrolelist":[{"roleid":7,"rolename":"阿林"}],
        "storeinfo":{"storeid":2,"serieslist":[{"opid":1,"conindex":2,"answertype":1}],"renamerole":[{"roleid":7}],
        "unlockrole":[7,8],"coninfo":{"conid":12,"cont":"x"}},"type":4,"score":1.5,"finishtype":2,"finishtitle":"终"})";
    for (const auto& [form, s] : BothForms<JStartRead>(json)) {
        SCOPED_TRACE(form);
        EXPECT_TRUE(s.showinfo.IsNotEmpty());
        EXPECT_EQ(s.chapterinfo.chapterid, 3);
        EXPECT_FALSE(s.rootchapterinfo.isNotNull()); // absent: defaults
        EXPECT_EQ(s.openrolelist.at(0).rolename, "阿林");
        EXPECT_TRUE(s.storeinfo.isNotEmpty());
        EXPECT_EQ(s.storeinfo.serieslist.at(0).answertype, 1);
        EXPECT_EQ(s.storeinfo.unlockrole, (std::vector<int> { 7, 8 }));
        EXPECT_EQ(s.storeinfo.coninfo.cont, "x");
        // Enum fields hold the plain number from the JSON and Is compares it with the enumerator:
        // here 4 is the dead branch and, below, finishtype 2 the branch ending.
        EXPECT_TRUE(Is(s.type, eBranchType::BRANCH_DEAD));
        EXPECT_FLOAT_EQ(s.score, 1.5f);
        EXPECT_TRUE(Is(s.finishtype, eFinishType::FINISH_TYPE_BRANCH));
        // The JSON has no such member, so the flag keeps its default.
        EXPECT_FALSE(s.IsReadStore);
    }
    EXPECT_TRUE(JShowinfo {}.IsEmpty());
}

TEST(ChapterRecordsTest, SaveRequestKeepsItsFieldOrder)
{
    JReqStoreInfo req;
    req.novelid = 3782;
    req.skyid = -2;
    // The whole text is compared, so both the order of the fields and the writing of unset ones,
    // as 0 or "", are fixed here.
    EXPECT_EQ(engine::json::Write(req), R"({"title":"","novelid":3782,"chapterid":0,"conid":0,"conindex":0,"branchid":0,"index":0,"storeid":0,"bgid":0,"skyid":-2,"bgmid":0,"cont":""})");
}

TEST(ChapterRecordsTest, NovelAndSmallRecords)
{
    const char* json = R"({"novelid":3782,"title":"谜案","clues":12,"rootchapters":5,"leadrole":{"roleid":7,"rolename":"林"},
        "shareinfo":{"url":"https://x"},"pub_chapters":3,"chapter_index":2})";
    for (const auto& [form, n] : BothForms<JNovelInfo>(json)) {
        SCOPED_TRACE(form);
        EXPECT_EQ(n.clues, 12);
        EXPECT_EQ(n.rootchapters, 5);
        EXPECT_EQ(n.leadrole.rolename, "林");
        // An address alone is enough for the share record to count as present.
        EXPECT_TRUE(n.shareinfo.IsNotNull());
        EXPECT_EQ(n.pub_chapters, 3);
    }
    for (const auto& [form, d] : BothForms<JUserReadData>(R"({"checkoption":[{"conid":1,"reply_conids":[5,6]}],"checkbranch":[{"branchid":2}]})")) {
        SCOPED_TRACE(form);
        EXPECT_EQ(d.checkoption.at(0).reply_conids, (std::vector<int> { 5, 6 }));
        EXPECT_EQ(d.checkbranch.at(0).branchid, 2);
    }
    // Adding the three, 1 + 2 + 3, checks them in one line; a member left unread would lower the
    // sum.
    for (const auto& [form, u] : BothForms<JUnRead>(R"({"clue_num":1,"sku_num":2,"role_num":3})"))
        EXPECT_EQ(u.clue_num + u.sku_num + u.role_num, 6) << form;
    EXPECT_TRUE(JClueAnalysis {}.isNull());
}
