/*
 * Runs compiled stories through the graph and the linter to check which lines and endings can be
 * reached and whether play can come to an end from there. CompilePath fills a Parsed from script
 * files, and Lint turns the findings into text that the tests search or compare with the empty
 * string. The sample story has to come out without findings, while small broken ones have to
 * produce the listed warnings. All of these scripts must first compile without errors, since the
 * linter works on the compiled result.
 */
#include "tools/storyc/StoryGraph.h"

#include <gtest/gtest.h>

#include "tests/tools/storyc/StorycTestUtil.h"
#include "tools/storyc/StoryLinter.h"

using namespace storyc;

namespace {

struct Parsed {
    Diagnostics diagnostics;
    StoryScript story;
    CompiledStory out;
};

// Returns void because the ASSERT macros need that; a failed one leaves this function, not the
// calling test. Errors are checked after parsing and again after compiling, so a script with parse
// errors does not reach the compiler.
void CompilePath(Parsed& p, const std::string& path)
{
    ScriptParser parser(p.diagnostics);
    ASSERT_TRUE(parser.ParsePath(path));
    p.story = parser.Story();
    ASSERT_FALSE(p.diagnostics.HasErrors()) << p.diagnostics.ToString();
    p.out = StoryCompiler(p.story, p.diagnostics).Compile();
    ASSERT_FALSE(p.diagnostics.HasErrors()) << p.diagnostics.ToString();
}

// Findings go into a collector of their own, apart from p.diagnostics, so an empty string means
// the linter had nothing to report.
std::string Lint(const Parsed& p)
{
    Diagnostics findings;
    StoryLinter(p.story, p.out, findings).Run();
    return findings.ToString();
}

} // namespace

TEST(StoryGraphTest, TheSampleStoryReachesEveryLineAndEveryEnding)
{
    Parsed p;
    CompilePath(p, std::string(DS_SOURCE_DIR) + "/content/story");
    StoryGraph graph = StoryGraph::Build(p.story, p.out);
    // The two flags say different things: a line inside a loop with no way out can be reached but
    // never comes to an ending.
    for (const auto& n : graph.Nodes()) {
        EXPECT_TRUE(n.reachable) << n.at.file << ":" << n.at.line;
        EXPECT_TRUE(n.canEnd) << n.at.file << ":" << n.at.line;
        EXPECT_GT(n.conid, 0) << n.at.file << ":" << n.at.line;
    }
    std::set<std::string> kinds;
    for (const auto& e : graph.Endings()) {
        EXPECT_TRUE(e.reachable) << e.title;
        kinds.insert(e.kind);
    }
    // An exact comparison: the sample has to contain at least one ending of each of these five
    // kinds and none of another kind.
    EXPECT_EQ(kinds, (std::set<std::string> { "ending", "death", "fail", "askfail", "egg" }));
    // Attribute deaths, revives and bonus chapters are ways on too.
    const GraphChapter* death = graph.ChapterByLabel("dead_fog");
    // Stops before the pointer is used if the sample no longer has this chapter.
    ASSERT_NE(death, nullptr);
    EXPECT_TRUE(death->reachable);
    EXPECT_EQ(Lint(p), "");
}

TEST(StoryGraphTest, EachBrokenStoryIsReportedByNameAndLine)
{
    struct Case {
        const char* file;
        std::vector<std::string> findings;
    };
    const std::string dir = std::string(DS_SOURCE_DIR) + "/tests/explore/stories/";
    for (const auto& [file, findings] : std::initializer_list<Case> {
             { "deadend.story", { "deadend.story:17: warning: chapter \"cellar\" has no way on",
                                    "deadend.story:11: warning: option \"下地窖\" leads into chapter \"cellar\", which never comes to an ending" } },
             { "loop.story", { "loop.story:11: warning: option \"上楼\" leads into chapter \"stairs\", which never comes to an ending",
                                 "loop.story:17: warning: chapter \"stairs\" never comes to an ending: it loops with no way out (stairs → landing → stairs)",
                                 "loop.story:21: warning: chapter \"landing\" never comes to an ending" } },
             { "unreachable.story", { "unreachable.story:14: warning: ending \"永夜\" is never reached: an exit above it always holds" } },
         }) {
        Parsed p;
        CompilePath(p, dir + file);
        std::string all = Lint(p);
        // Searching for a part of the text lets a folder stand in front of the file name and other
        // findings stand beside the wanted ones.
        for (const auto& f : findings)
            EXPECT_NE(all.find(f), std::string::npos) << file << ": want " << f << "\nin:\n" << all;
    }
}

TEST(StoryGraphTest, WaysOnThatCanFailAreFlagged)
{
    struct Case {
        const char* name;
        const char* body; // "== c1" is line 7
        const char* finding; // empty: nothing to report
    };
    for (auto [name, body, finding] : std::initializer_list<Case> {
             { "an ending after an unconditional one", "== c1 一\n文字。\n@next c2\n@ending all title=早了\n== c2 二\n完。\n@ending all\n",
                 "test.story:10: warning: ending \"早了\" is never reached: an exit above it always holds" },
             { "every exit conditional", "== c1 一\n问？ #q\n@choice single\n* [a] 甲\n  reply 好。\n* [b] 乙\n  reply 好。\n"
                                        "@ending all if=chose:q.a title=甲\n@ending all if=chose:q.b title=乙\n",
                 "test.story:15: warning: every way on of chapter \"c1\" has a condition" },
             { "a death chapter nobody can die into", "@attr 2 勇气 initial=3 max=5 skin=1 deathat=0 death=d\n== c1 一\n文字。\n"
                                                      "@ending all\n== d 死 type=dead\n@die 倒下。\n@death title=倒下\n",
                 "test.story:13: warning: death \"倒下\" is never reached: its chapter \"d\" is never read to its end" },
             { "a branch point into a loop", "== c1 一\n问？ #q\n@choice single\n* [a] 甲\n  reply 好。\n* [b] 乙\n  reply 好。\n"
                                             "@branchpoint b1 if=chose:q.a\n@ending all\n== b1 支 branch=b\n转圈。\n@next b1\n",
                 "test.story:14: warning: the branch \"b1\" never comes to an ending" },
             { "a conditional exit before a sure one is fine", "== c1 一\n问？ #q\n@choice single\n* [a] 甲\n  reply 好。\n* [b] 乙\n"
                                                               "  reply 好。\n@ending all if=chose:q.a title=甲\n@ending all title=乙\n",
                 "" },
         }) {
        test::Compiled c;
        // No file name is passed, so the findings carry the helper's default, test.story.
        test::CompileInto(c, std::string(test::kHeader) + body);
        ASSERT_FALSE(c.diagnostics.HasErrors()) << name << ": " << c.diagnostics.ToString();
        Diagnostics findings;
        StoryLinter(c.story, c.out, findings).Run();
        std::string all = findings.ToString();
        // An empty finding is told by its first character being the terminator. Such a case allows
        // no findings at all, while the others accept more than the one named.
        if (*finding)
            EXPECT_NE(all.find(finding), std::string::npos) << name << ":\n" << all;
        else
            EXPECT_EQ(all, "") << name;
    }
}
