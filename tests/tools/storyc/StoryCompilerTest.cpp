/*
 * Compiles whole scripts through CompileInto and checks the records and the rules that come out.
 * One shared story, kGolden, serves three tests: its exact output, a second build that must match
 * byte for byte, and an edited copy in which the old ids must survive. The remaining tests use
 * small scripts for repeated lines, broken references and questioning chapters. Generated ids are
 * looked up through chapterIds and nodeIds instead of being written down, while many type codes
 * are compared as plain numbers.
 */
#include "tools/storyc/StoryCompiler.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/json/Json.h"
#include "story/StoryEnums.h"
#include "tests/tools/storyc/StorycTestUtil.h"

using namespace storyc;
using storyc::test::Compiled;
using storyc::test::CompileInto;
using storyc::test::kHeader;

namespace {

// Shared by three tests, so a change here has to be followed in GoldenRecords, which relies on the
// order and count of chapters, lines and options. AddingALineKeepsTheOtherIds also searches this
// text for two of its lines.
const std::string kGolden = std::string(kHeader) + R"(
@clue 7 role=2 一把钥匙
@deduction 3 clues=7 title=钥匙 cont=钥匙说明一切
== c1 雨夜 session intro=第一夜
@bg bg/rain.png
@weather rain
@stage 林默:think 苏晚:front
雨下得很大。
林默：有人吗？ #hello
@choice single time=10
* [knock] 敲门
  reply 苏晚：谁？
  effect 1-1
* [leave] 离开
  goto b1
我看到了{clue:7}钥匙{/clue}。
@reason 3 想清楚。
@next c2 if=chose:hello.knock
@next b1
== b1 小路 branch=path
@rename 苏晚 沈晚
小路。
@ending continue next=c2 title=支线结束
== c2 终章
@branchpoint b1 if=attr:1>=2
结束。
@ending all title=完
)";

// Gives the first node of the type, or null when the chapter has none; at() throws for a chapter
// without an entry in contents. The pointer leads into out, so out has to outlive it.
const JConInfo* FindNode(const CompiledStory& out, int chapterid, int type)
{
    for (const auto& n : out.contents.at(chapterid))
        if (n.type == type)
            return &n;
    return nullptr;
}

// Joins the catalogue, the rules and the nodes of each chapter into one string, with the chapter
// id before its nodes, so that a difference in any of the three shows as a plain string
// difference.
std::string Bytes(const CompiledStory& out)
{
    std::string all = engine::json::Write(out.data) + out.rules.dump();
    for (const auto& [id, nodes] : out.contents)
        all += std::to_string(id) + engine::json::Write(nodes);
    return all;
}

} // namespace

TEST(StoryCompilerTest, GoldenRecords)
{
    Compiled c;
    CompileInto(c, kGolden);
    ASSERT_FALSE(c.diagnostics.HasErrors()) << c.diagnostics.ToString();
    const CompiledStory& out = c.out;
    // A label that got no id makes at() throw, so a missing chapter ends the test here.
    int r1 = out.chapterIds.at("r1"), c1 = out.chapterIds.at("c1"), b1 = out.chapterIds.at("b1"), c2 = out.chapterIds.at("c2");

    // The catalogue: the root first, then its chapters; the branch chapter is also the branch's entry.
    ASSERT_EQ(out.data.chapter.size(), 4u);
    EXPECT_EQ(out.data.chapter[0].chapterid, r1);
    EXPECT_EQ(out.data.chapter[0].rootchapterid, r1);
    // The root holds no lines of its own, so it names no content file.
    EXPECT_TRUE(out.data.chapter[0].confile.empty());
    const JChapterinfo& first = out.data.chapter[1];
    EXPECT_EQ(first.chapterid, c1);
    EXPECT_EQ(first.rootchapterid, r1);
    EXPECT_EQ(first.index, 1);
    EXPECT_EQ(first.issession, 1);
    EXPECT_TRUE(first.IsSessionOne());
    EXPECT_EQ(first.confile, "chapters/" + std::to_string(c1) + ".json");
    ASSERT_EQ(out.data.branch.size(), 1u);
    EXPECT_EQ(out.data.branch[0].chapterid, b1);
    EXPECT_GT(out.data.branch[0].branchid, 0);
    // b1 is entered from c1, by the goto of the second option as well as by the last @next, so c1
    // is its preceding chapter.
    EXPECT_EQ(out.data.branch[0].prechapterid, c1);
    EXPECT_EQ(out.data.chapter[3].index, 2); // c2: the branch chapter does not count

    // Nodes: scene settings, speaker and stage, the choice and its reply.
    const auto& nodes = out.contents.at(c1);
    // Four nodes: the narration, the dialogue, the clue line and the @reason. The reply to knock
    // is not among them; it goes to data.replies.
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].type, 0);
    EXPECT_EQ(nodes[0].bginfo.bgfile, "bg/rain.png");
    EXPECT_EQ(nodes[0].skyinfo.skyid, 4);
    EXPECT_EQ(nodes[0].rootchapterid, r1);
    // The stage directive lists 林默 first, so index 1 is 苏晚, the one marked front.
    ASSERT_EQ(nodes[0].roledata.to.size(), 2u);
    EXPECT_EQ(nodes[0].roledata.to[1].front, 1);
    const JConInfo& hello = nodes[1];
    EXPECT_EQ(hello.conid, out.nodeIds.at("hello"));
    EXPECT_EQ(hello.index, 1);
    EXPECT_EQ(hello.roledata.say.roleid, 1);
    EXPECT_EQ(hello.roledata.say.emoji, "think"); // from the stage
    EXPECT_EQ(hello.optype, 1);
    EXPECT_EQ(hello.optime, 10);
    ASSERT_EQ(hello.optionlist.size(), 2u);
    EXPECT_EQ(hello.optionlist[0].title, "敲门");
    EXPECT_EQ(hello.skyinfo.skyid, -2); // unchanged weather stays unset
    ASSERT_EQ(out.data.replies.size(), 1u);
    // The reply is tied to its question by pconid, which holds the id of the line that carries the
    // choice.
    EXPECT_EQ(out.data.replies[0].pconid, hello.conid);
    // A plain reply has type 201; an answer line in a questioning gets Answer200 instead, as a
    // later test checks.
    EXPECT_EQ(out.data.replies[0].type, 201);
    EXPECT_EQ(out.data.replies[0].roledata.say.roleid, 2);
    EXPECT_EQ(nodes[3].type, 21);

    // Rules: the choice, the exits with their conditions, the branch point, clues.
    const auto& rules = out.rules;
    ASSERT_EQ(rules["choices"].size(), 1u);
    const auto& results = rules["choices"][0]["results"];
    ASSERT_EQ(results.size(), 2u);
    // Results follow the order of the options: 0 is knock with its reply and effect, 1 is leave
    // with its jump to b1.
    EXPECT_EQ(results[0]["opids"][0], hello.optionlist[0].opid);
    EXPECT_EQ(results[0]["replyconids"][0], out.data.replies[0].conid);
    EXPECT_EQ(results[0]["effects"][0]["op"], 1);
    EXPECT_EQ(results[1]["chapterid"], b1);
    // A jump into a branch chapter carries the branch's id besides the chapter's.
    EXPECT_EQ(results[1]["branchid"], out.data.branch[0].branchid);
    // The rules leave the root out, so index 0 here is c1, while in data.chapter c1 sits at index
    // 1.
    const auto& exits = rules["chapters"][0]["exits"];
    ASSERT_EQ(exits.size(), 2u);
    // The condition chose:hello.knock has been resolved from labels to the ids of the line and its
    // option.
    EXPECT_EQ(exits[0]["when"]["chose"][0]["conid"], hello.conid);
    EXPECT_EQ(exits[0]["when"]["chose"][0]["opid"], hello.optionlist[0].opid);
    EXPECT_EQ(exits[0]["chapterid"], c2);
    EXPECT_EQ(rules["chapters"][1]["exits"][0]["type"], 9);
    // The two kinds of ending differ in finishtype: continue gives 4 here, and all gives 3 in c2
    // below.
    EXPECT_EQ(rules["chapters"][1]["exits"][0]["finishtype"], 4);
    EXPECT_EQ(rules["chapters"][2]["exits"][0]["finishtype"], 3);
    ASSERT_EQ(rules["branchpoints"].size(), 1u);
    // The condition attr:1>=2 is stored as a lower bound, with the 2 kept as written.
    EXPECT_EQ(rules["branchpoints"][0]["branches"][0]["when"]["attr"][0]["min"], 2);
    EXPECT_EQ(rules["namechanges"][0]["rolename"], "沈晚");
    // The clue is declared ahead of the chapters; c1 is the chapter whose line reveals it with
    // {clue:7}.
    EXPECT_EQ(rules["clues"][0]["chapterid"], c1);
    EXPECT_EQ(rules["clues"][0]["isright"], 1);
    EXPECT_EQ(rules["reasonings"][0]["anaid"], 3);
    EXPECT_EQ(rules["novel"]["leadrole"]["rolename"], "林默");
    EXPECT_EQ(rules["diary"][0]["intro"], "第一夜");
    EXPECT_EQ(rules["lines"][0]["startchapterid"], c1);
    // The client's line record carries the line's name: the title of its first chapter.
    ASSERT_EQ(out.data.lines.size(), 1u);
    EXPECT_EQ(out.data.lines[0].title, "雨夜");
}

TEST(StoryCompilerTest, RebuildIsByteIdentical)
{
    // Two separate compiles in one process, so state left over from the first could show up as a
    // difference in the second.
    Compiled a, b;
    CompileInto(a, kGolden);
    CompileInto(b, kGolden);
    ASSERT_FALSE(a.diagnostics.HasErrors());
    EXPECT_EQ(Bytes(a.out), Bytes(b.out));
}

TEST(StoryCompilerTest, AddingALineKeepsTheOtherIds)
{
    Compiled before, after;
    CompileInto(before, kGolden);
    std::string edited = kGolden;
    // Replacing zero characters inserts the new line in front of the found one. The second search
    // cannot hit the title 支线结束 further up, because no full stop follows it there.
    edited.replace(edited.find("雨下得很大。"), 0, "一道闪电。\n");
    edited.replace(edited.find("结束。"), 0, "新的一行。\n");
    CompileInto(after, edited);
    ASSERT_FALSE(after.diagnostics.HasErrors()) << after.diagnostics.ToString();
    EXPECT_EQ(before.out.chapterIds, after.out.chapterIds);
    EXPECT_EQ(before.out.optionIds, after.out.optionIds);
    // Collects node and reply ids together, since both have to stay stable. A set drops
    // duplicates, so a new line that took an existing id would make the count below fall short.
    auto ids = [](const CompiledStory& out) {
        std::set<int> all;
        for (const auto& [id, nodes] : out.contents)
            for (const auto& n : nodes)
                all.insert(n.conid);
        for (const auto& r : out.data.replies)
            all.insert(r.conid);
        return all;
    };
    std::set<int> old = ids(before.out), now = ids(after.out);
    // Two lines were added, so together with the loop below this means that all old ids are kept
    // and exactly two are new.
    EXPECT_EQ(now.size(), old.size() + 2);
    for (int id : old)
        EXPECT_TRUE(now.count(id)) << id;
}

TEST(StoryCompilerTest, RepeatedLinesGetTheirOwnIds)
{
    Compiled c;
    // Equal text in the same chapter: an id worked out from chapter and text alone would come out
    // the same three times.
    CompileInto(c, std::string(kHeader) + "== c1 一\n滴答。\n滴答。\n滴答。\n@ending all\n");
    ASSERT_FALSE(c.diagnostics.HasErrors()) << c.diagnostics.ToString();
    // c1 is the sole chapter with lines, so its nodes are the first entry.
    const auto& nodes = c.out.contents.begin()->second;
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_NE(nodes[0].conid, nodes[1].conid);
    EXPECT_NE(nodes[1].conid, nodes[2].conid);
    // Needs its own check, because two unequal neighbours do not rule out that the first and the
    // third are equal.
    EXPECT_NE(nodes[0].conid, nodes[2].conid);
}

TEST(StoryCompilerTest, UnknownReferencesAreErrorsAtTheirLine)
{
    struct Case {
        const char* body;
        int line;
        const char* message;
    };
    // The header has 6 lines; "== c1" is line 7.
    for (auto [body, line, message] : std::initializer_list<Case> {
             { "== c1 一\n文字。\n@next nowhere\n", 9, "no chapter is labelled \"nowhere\"" },
             { "== c1 一\n问？\n@choice single\n* 去\n  goto lost\n@ending all\n", 11, "no chapter is labelled \"lost\"" },
             { "== c1 一\n@unlock 无名氏\n@ending all\n", 8, "no character is named \"无名氏\"" },
             { "== c1 一\n@check 9+1\n@ending all\n", 8, "no attribute has id 9" },
             { "== c1 一\n文字。\n@next c1 at=ghost\n", 9, "no line is labelled #ghost" },
             { "== c1 一\n甲。 #x\n乙。 #x\n@ending all\n", 9, "the label #x is used twice" },
             { "== c1 一\n问？ #q\n@choice single\n* [a] 去\n  reply 好\n@next c1 if=chose:q.zz\n", 12, "has no option \"zz\"" },
             { "== c1 一\n文字。\n@ending all\n== c1 二\n文字。\n@ending all\n", 10, "already exists" },
             { "== c1 一\n问？\n@choice single\n* 去\n  replies ghost\n@ending all\n", 11, "no reply line is labelled #ghost" },
         }) {
        Compiled c;
        CompileInto(c, std::string(kHeader) + body);
        ASSERT_TRUE(c.diagnostics.HasErrors()) << body;
        // The whole list is searched, so other diagnostics beside the expected one do not matter
        // here.
        bool found = false;
        for (const auto& d : c.diagnostics.All())
            if (d.at.line == line && d.message.find(message) != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << body << "\n" << c.diagnostics.ToString();
    }
}

TEST(StoryCompilerTest, QuestioningAnswersAndChapterKinds)
{
    Compiled c;
    CompileInto(c, std::string(kHeader) + R"(== c1 对质 type=ask
谁在说谎？ #who
@choice ask time=50
* [a] 他
  right
  answer 林默：就是他。
* [b] 她
@askfail if=askwrong:1 title=失败
@next d
== d 死亡 type=dead
@die 你死了。
@death title=死 revive=c1 at=who
)");
    ASSERT_FALSE(c.diagnostics.HasErrors()) << c.diagnostics.ToString();
    const auto& rules = c.out.rules;
    const auto& results = rules["choices"][0]["results"];
    // The word right marks the first option; the second has no mark and gets 0.
    EXPECT_EQ(results[0]["answertype"], 1);
    EXPECT_EQ(results[1]["answertype"], 0);
    EXPECT_EQ(c.out.data.replies[0].type, static_cast<int>(eConType::Answer200));
    EXPECT_EQ(rules["chapters"][0]["type"], 2);
    EXPECT_EQ(rules["chapters"][0]["exits"][0]["type"], 2);
    // The @askfail line names no chapter to go to, hence 0.
    EXPECT_EQ(rules["chapters"][0]["exits"][0]["chapterid"], 0);
    EXPECT_EQ(rules["chapters"][0]["exits"][0]["when"]["askwrong"], 1);
    EXPECT_EQ(rules["chapters"][0]["exits"][1]["type"], 2); // a way on out of questioning is its success
    const auto& death = rules["chapters"][1]["exits"][0];
    EXPECT_EQ(death["type"], 4);
    // The setting revive=c1 at=who is stored as two ids, one for the chapter and one for the
    // labelled line in it.
    EXPECT_EQ(death["revivechapterid"], c.out.chapterIds.at("c1"));
    EXPECT_EQ(death["reviveconid"], c.out.nodeIds.at("who"));
    // Chapter d has no ordinary text line, yet it must still hold a node, here of type 30.
    EXPECT_NE(FindNode(c.out, c.out.chapterIds.at("d"), 30), nullptr);
}
