/*
 * Checks how story records are read from JSON and what they derive from their fields: the text
 * variant shown, the null tests, the rig path and the list of files a node needs. The field and
 * default tests parse one text through BothForms and expect the same values from each form it
 * yields, with the form's label in the trace. SpinePath and CacheInfo also depend on a catalogue
 * installed through StoryConfig, which is shared by the process; the tests that install one take
 * it away again at the end.
 */
#include <gtest/gtest.h>

#include "story/ExtUtils.h"
#include "story/StoryRecords.h"
#include "tests/story/StoryTestSupport.h"

using storytest::BothForms;
using storytest::Harmonious;

namespace {
// Shared by the field, cache and copy tests. Its oddities are deliberate inputs: an empty sound,
// two differing backgrounds, a role without a rig, a member the record does not know, and no
// skyinfo at all.
const char* kNode = R"({
  "conid": 12, "chapterid": 3, "branchid": 0, "pconid": -1, "index": 4,
  "cont": "{big}刀{/big}在书房", "cont2": "", "optype": 1, "optime": 15, "type": 1, "roleid": 7,
  "roledata": {"say": {"roleid": 7, "name": "林", "emoji": "smile", "typeid": -1, "front": 1,
                       "skulist": [{"skuname": "勇气", "op": 1, "num": 2, "skuper": 0.5, "goodfeel": {"skuid": 9}}]},
               "to": [{"roleid": 8}, {"roleid": 9, "spinecover": "x_spine"}], "clo": [{"roleid": 8, "cloimg": "http://h/a.png"}]},
  "bginfo": {"bgfile": "bg/study.png", "bgfile2": "bg/study2.png", "bgid": 5},
  "bgmfile": "music/night.mp3", "sounds": ["s1.wav", ""], "voices": ["v1.mp3"],
  "optionlist": [{"opid": 100, "title": "先去书房", "type": 0}, {"opid": 101, "title": "留下"}],
  "effect": {"over": 2, "addon": [1, 4]}, "rootchapterid": 1,
  "unknownMember": {"deep": [1, 2, {"x": null}]}
})";
}

TEST(ContentRecordsTest, ReadsEveryFieldByName)
{
    for (const auto& [form, c] : BothForms<JConInfo>(kNode)) {
        SCOPED_TRACE(form);
        EXPECT_EQ(c.conid, 12);
        EXPECT_EQ(c.pconid, -1);
        EXPECT_EQ(c.index, 4);
        EXPECT_EQ(c.optime, 15);
        EXPECT_TRUE(Is(c.type, eConType::Dialogue1));
        EXPECT_EQ(c.roleid, 7);
        EXPECT_EQ(c.roledata.say.name, "林");
        // The field has a trailing underscore because typeid is a C++ keyword; the JSON member is
        // still plain "typeid".
        EXPECT_EQ(c.roledata.say.typeid_, -1);
        EXPECT_EQ(c.roledata.say.front, 1);
        ASSERT_EQ(c.roledata.say.skulist.size(), 1u);
        EXPECT_EQ(c.roledata.say.skulist[0].op, 1);
        EXPECT_FLOAT_EQ(c.roledata.say.skulist[0].skuper, 0.5f);
        EXPECT_EQ(c.roledata.say.skulist[0].goodfeel.skuid, 9);
        // kNode gives no intro, so this is the record's default, which is a text and not an empty
        // string.
        EXPECT_EQ(c.roledata.say.intro, "暂无简介");
        ASSERT_EQ(c.roledata.to.size(), 2u);
        EXPECT_EQ(c.roledata.to[1].spinecover, "x_spine");
        EXPECT_EQ(c.roledata.clo.at(0).cloimg, "http://h/a.png");
        EXPECT_EQ(c.bginfo.bgid, 5);
        EXPECT_EQ(c.bgmfile, "music/night.mp3");
        // Reading keeps the empty entry and its position; it is CacheInfo that leaves it out.
        EXPECT_EQ(c.sounds, (std::vector<std::string> { "s1.wav", "" }));
        EXPECT_EQ(c.voices.size(), 1u);
        ASSERT_EQ(c.optionlist.size(), 2u);
        EXPECT_EQ(c.optionlist[0].title, "先去书房");
        EXPECT_EQ(c.effect.over, 2);
        EXPECT_EQ(c.effect.addon, (std::vector<int> { 1, 4 }));
        EXPECT_EQ(c.skyinfo.skyid, -2); // absent nested record: its defaults
        EXPECT_EQ(c.rootchapterid, 1);
        EXPECT_TRUE(c.HasOption());
        EXPECT_TRUE(c.IsNotNull());
    }
}

TEST(ContentRecordsTest, AbsentAndWrongMembersGiveDefaults)
{
    // Three kinds of bad input: nothing present, members of the wrong type, and numbers too large
    // for the field. 99999999999 fits in 64 bits but not in an int, and must give 0, not its
    // truncated low bits.
    for (const char* json : { "{}", R"({"conid":"x","roledata":7,"sounds":{"a":1},"skyinfo":null,"optionlist":[1,"x"]})",
             R"({"conid":1e300,"index":99999999999,"optype":-1})" }) {
        for (const auto& [form, c] : BothForms<JConInfo>(json)) {
            SCOPED_TRACE(std::string(json) + " " + form);
            EXPECT_EQ(c.conid, 0);
            EXPECT_EQ(c.index, 0);
            EXPECT_EQ(c.skyinfo.skyid, -2);
            EXPECT_EQ(c.roledata.say.roleid, 0);
            EXPECT_EQ(c.roledata.say.intro, "暂无简介");
            EXPECT_TRUE(c.sounds.empty());
            EXPECT_FALSE(c.HasOption());
            EXPECT_FALSE(c.IsNotNull());
            EXPECT_FALSE(c.roledata.IsNotNull());
        }
    }
    // A wrong type is forgiven for a member but not for the outermost value: an array where the
    // record should be is an error.
    EXPECT_FALSE(engine::json::Parse<JConInfo>("[1,2]").Ok());
    // An integer beyond 64 bits is not JSON the reader takes: a clear error, not a wrapped value.
    EXPECT_FALSE(engine::json::Parse<JConInfo>(R"({"index":99999999999999999999})").Ok());
    EXPECT_FALSE(engine::json::Parse<JConInfo>(R"({"conid":1)").Ok());
}

// The second variant is used only when the flag is off and cont2 is not empty; otherwise the first
// is. Setters follow the same choice, so a write lands in the field that is being shown and leaves
// the other alone.
TEST(ContentRecordsTest, TextVariantsFollowTheHarmoniousFlag)
{
    struct Case {
        bool harmonious;
        const char* cont;
        const char* cont2;
        const char* shown;
        const char* contAfterWrite;
        const char* cont2AfterWrite;
    };
    for (const auto& c : std::initializer_list<Case> {
             { true, "main", "alt", "main", "new", "alt" },
             { false, "main", "alt", "alt", "main", "new" },
             { false, "main", "", "main", "new", "" },
             { true, "main", "", "main", "new", "" },
         }) {
        // Set before the node is touched, since the getters and setters below all depend on it.
        Harmonious flag(c.harmonious);
        std::string json = std::string(R"({"cont":")") + c.cont + R"(","cont2":")" + c.cont2 + R"(","bginfo":{"bgfile":")" + c.cont
            + R"(","bgfile2":")" + c.cont2 + R"("}})";
        // Bound by non-const reference because the setters change the node, unlike in the
        // read-only loops.
        for (auto& [form, node] : BothForms<JConInfo>(json)) {
            SCOPED_TRACE(form + " harmonious=" + std::to_string(c.harmonious) + " cont2=" + c.cont2);
            EXPECT_EQ(node.Cont(), c.shown);
            EXPECT_EQ(node.bginfo.BgFile(), c.shown);
            node.SetCont("new");
            node.bginfo.SetBgFile("new");
            EXPECT_EQ(node.cont, c.contAfterWrite);
            EXPECT_EQ(node.cont2, c.cont2AfterWrite);
            EXPECT_EQ(node.bginfo.bgfile, c.contAfterWrite);
            EXPECT_EQ(node.bginfo.bgfile2, c.cont2AfterWrite);
            // Holds for all four rows. With the flag off and cont2 empty, for example, SetCont
            // writes cont, cont2 stays empty, and Cont therefore still picks cont.
            EXPECT_EQ(node.Cont(), "new");
        }
    }
}

TEST(ContentRecordsTest, DerivedProperties)
{
    JConInfo node;
    // HasClue looks for the bare letters, not for a well-formed tag, so ordinary prose can satisfy
    // it.
    node.cont = "the word clue outside a tag";
    EXPECT_TRUE(node.HasClue());
    node.cont = "{CLUE:1}x{/CLUE}";
    EXPECT_FALSE(node.HasClue()); // the letters must be lower-case
    node.optype = 1;
    EXPECT_FALSE(node.HasOption()); // no options listed

    JRoledata roles;
    EXPECT_FALSE(roles.IsNotNull());
    roles.to.push_back(JRoleInfo {});
    EXPECT_TRUE(roles.IsNotNull()); // a speaker id 0 with one character on stage

    JBginfo bg;
    EXPECT_TRUE(bg.isNull());
    bg.bgfile = "black";
    EXPECT_TRUE(bg.IsNotNull());

    JRoleInfo a, b;
    a.roleid = b.roleid = 4;
    a.name = "甲";
    EXPECT_EQ(a, b); // equality is by id only
    EXPECT_TRUE(JRoleInfo {}.IsNull());

    JOptionResult result;
    EXPECT_TRUE(result.isNull());
    // An id in the nested chapter record is enough to make the whole result count as present.
    result.chapterinfo.chapterid = 3;
    EXPECT_FALSE(result.isNull());

    // Here isNotNull returns an optional holding the record, not a bool, so callers can test and
    // use it in one step.
    EXPECT_FALSE(JRoleName {}.isNotNull().has_value());
    EXPECT_EQ(JRoleName({ 3, "x" }).isNotNull()->rolename, "x");
}

TEST(ContentRecordsTest, SpinePathComesOnlyFromTheCatalogue)
{
    JGameDataMaps maps;
    JRoleInfo entry;
    entry.roleid = 7;
    // The suffix is there twice and both must go: "lin_spine_spine" becomes "lin", not
    // "lin_spine".
    entry.spinecover = "lin_spine_spine";
    maps.role.push_back(entry);
    // The source hands out a pointer to the local maps, so it has to be removed before this test
    // returns.
    StoryConfig::SetGameDataSource([&] { return &maps; });

    JRoleInfo known;
    known.roleid = 7;
    EXPECT_EQ(known.SpinePath().value_or("absent"), "lin");
    JRoleInfo unknown;
    unknown.roleid = 8;
    // A rig name on the record itself does not count: id 8 is not in the catalogue, so there is no
    // path.
    unknown.spinecover = "own_spine";
    EXPECT_FALSE(unknown.SpinePath().has_value());
    JRoleInfo none;
    EXPECT_FALSE(none.SpinePath().has_value());

    StoryConfig::SetGameDataSource(nullptr);
    // The same record that gave "lin" now gives nothing, so the path is looked up at each call and
    // not stored.
    EXPECT_FALSE(known.SpinePath().has_value());
}

TEST(ContentRecordsTest, CacheInfoListsTheNodesFilesOnce)
{
    JGameDataMaps maps;
    for (int id : { 7, 8 }) {
        JRoleInfo r;
        r.roleid = id;
        r.spinecover = id == 7 ? "lin_spine" : "";
        maps.role.push_back(r);
    }
    StoryConfig::SetGameDataSource([&] { return &maps; });
    auto node = engine::json::Parse<JConInfo>(kNode).Value();
    const auto& info = node.CacheInfo();
    using P = JContentToCacheInfo::PathPair;
    // Only the background on show is listed, here bgfile2; the cloimg address in kNode does not
    // appear among the textures.
    EXPECT_EQ(info.Texture2DPath, (std::vector<P> { { "bg/study2.png", "bg/study2.png" } }));
    // The order is sounds, voices, then music, whatever the order in the JSON, and the empty sound
    // is skipped.
    EXPECT_EQ(info.AudioPath, (std::vector<P> { { "s1.wav", "s1.wav" }, { "v1.mp3", "v1.mp3" }, { "music/night.mp3", "music/night.mp3" } }));
    EXPECT_EQ(info.RoleIds, (std::vector<P> { { "7", "lin" } })); // 8 has no rig, 9 is not in the catalogue
    maps.role.clear();
    EXPECT_EQ(&node.CacheInfo(), &info); // kept after the first use

    JConInfo plain;
    // "follow" and "clear" are instructions in place of file names, so they must not be listed as
    // files to fetch.
    plain.bginfo.bgfile = "follow";
    plain.bgmfile = "clear";
    EXPECT_TRUE(plain.CacheInfo().Texture2DPath.empty());
    EXPECT_TRUE(plain.CacheInfo().AudioPath.empty());
    StoryConfig::SetGameDataSource(nullptr);
}

TEST(ContentRecordsTest, DeepCopyIsIndependent)
{
    auto node = engine::json::Parse<JConInfo>(kNode).Value();
    JConInfo copy = ExtUtils::DeepClone(node);
    // Changes one nested element and empties one list, so a copy sharing either with the original
    // would show up below.
    copy.roledata.to[0].name = "changed";
    copy.optionlist.clear();
    EXPECT_EQ(node.roledata.to[0].name, "");
    EXPECT_EQ(node.optionlist.size(), 2u);
    // Comparing the written JSON covers every field the writer puts out without naming each here.
    EXPECT_EQ(engine::json::Write(ExtUtils::DeepClone(node)), engine::json::Write(node));
}
