/*
 * Checks the linter's findings on small stories that compile without errors. Lint compiles a body
 * behind kHeader, hands over a set of assets and returns the findings, which the tests match by
 * file, line and message or expect to be empty. The last test bypasses that helper: it cuts the
 * example out of the format document and takes it through parser, compiler and linter itself.
 */
#include "tools/storyc/StoryLinter.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/tools/storyc/StorycTestUtil.h"

using namespace storyc;
using storyc::test::Compiled;
using storyc::test::CompileInto;
using storyc::test::kHeader;

namespace {

// Lints a story made of the header and `body`, with the given assets present.
std::vector<Diagnostic> Lint(const std::string& body, std::set<std::string> assets = { "linmo.rigi", "suwan.rigi" })
{
    Compiled c;
    CompileInto(c, std::string(kHeader) + body, "bad.story");
    // This has to be an EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_FALSE(c.diagnostics.HasErrors()) << c.diagnostics.ToString();
    Diagnostics findings;
    StoryLinter linter(c.story, c.out, findings);
    // The assets have to be in place before Run. The default set holds two rig packages, which is
    // enough for 林默 and 苏晚 to stand on stage without a finding; a picture, sound or video file
    // named by a story then counts as missing.
    linter.SetAssets(std::move(assets), "rig");
    linter.Run();
    return findings.All();
}

// The table of cases keeps bare pointers, so the text lives in a static string that is built once,
// on first use, and not changed afterwards. Sixteen times ten characters make the 160 that the
// case counts on.
const char* LongLine()
{
    static std::string body = [] {
        std::string text;
        for (int i = 0; i < 16; ++i)
            text += "雨一直下，钟声未停。";
        return "== c1 一\n苏晚：" + text + "\n@ending all\n";
    }();
    return body.c_str();
}

} // namespace

TEST(StoryLinterTest, EachFindingOnAMinimalBadStory)
{
    struct Case {
        const char* name;
        const char* body; // "== c1" is line 7
        int line;
        const char* message;
    };
    for (auto [name, body, line, message] : std::initializer_list<Case> {
             { "unreachable chapter", "== c1 一\n文字。\n@ending all\n== lost 孤岛\n没人来。\n@ending all\n", 10,
                 "chapter \"lost\" is never reached" },
             { "unreachable line", "== c1 一\n问？\n@choice single\n* 甲\n  goto c2\n* 乙\n  goto c2\n再也读不到。\n== c2 二\n完。\n@ending all\n", 14,
                 "this line is never reached" },
             { "option leads nowhere", "== c1 一\n问？\n@choice single\n* 甲\n  reply 好。\n* 乙\n@ending all\n", 12,
                 "option \"乙\" leads nowhere" },
             { "multiple choice leads nowhere", "== c1 一\n问？\n@choice multi\n* 甲\n* 乙\n@ending all\n", 9,
                 "no combination of this multiple choice leads anywhere" },
             { "no way on", "== c1 一\n文字。\n", 7, "chapter \"c1\" has no way on" },
             { "missing background", "== c1 一\n@bg bg/none.png\n文字。\n@ending all\n", 9, "missing background \"bg/none.png\"" },
             { "missing sound", "== c1 一\n@sound sfx/none.mp3\n文字。\n@ending all\n", 9, "missing sound" },
             { "missing voice", "== c1 一\n@voice v/none.mp3\n林默：你好。\n@ending all\n", 9, "missing voice" },
             { "missing video", "== c1 一\n@video video/none.mp4\n@ending all\n", 8, "missing video" },
             { "missing prop", "== c1 一\n@prop props/none.png\n@ending all\n", 8, "missing picture" },
             { "missing music", "== c1 一\n@music bgm/none.mp3\n文字。\n@ending all\n", 9, "missing music" },
             { "character without rig", "@role 9 路人 passer\n== c1 一\n路人：借过。\n@ending all\n", 7,
                 "character \"路人\" appears on stage but has no rig" },
             { "rig package missing", "@role 9 路人 spine=luren\n== c1 一\n@stage 路人\n文字。\n@ending all\n", 7,
                 "has no rig package \"luren.rigi\"" },
             { "clue never defined", "== c1 一\n看见{clue:42}血迹{/clue}。\n@ending all\n", 8, "clue 42 is used but never declared" },
             { "clue never defined in a combination's reply", "== c1 一\n问？\n@choice multi\n* [a] 甲\n* [b] 乙\n@result a,b\n  reply 看见{clue:43}血迹{/clue}。\n@ending all\n", 13,
                 "clue 43 is used but never declared" },
             { "clue without id", "== c1 一\n看见{clue:}血迹{/clue}。\n@ending all\n", 8, "a {clue:} tag without a clue id" },
             { "clue never revealed", "@clue 5 一把刀\n== c1 一\n文字。\n@ending all\n", 7, "clue 5 is declared but no line reveals it" },
             { "questioning without right answer", "== c1 一 type=ask\n问？\n@choice ask\n* 甲\n* 乙\n@ending all\n", 9,
                 "the questioning has no right answer" },
             { "reasoning without combination", "== c1 一\n@reason 8 想一想。\n@ending all\n", 8,
                 "the reasoning has no right combination" },
             // 160 full-width characters take five rows of 38; a {split} page of 152 would fit.
             { "a line longer than the panel", LongLine(), 8, "this line takes about 5 rows of the text panel" },
         }) {
        auto findings = Lint(body);
        // One matching finding is enough, and others may stand beside it. File, line and message
        // have to agree within the same finding.
        bool found = false;
        for (const auto& d : findings)
            if (d.at.line == line && d.message.find(message) != std::string::npos && d.at.file == "bad.story")
                found = true;
        // All findings are joined for the failure message, so a shifted line number can be seen at
        // once.
        std::string all;
        for (const auto& d : findings)
            all += d.ToString() + "\n";
        EXPECT_TRUE(found) << name << ":\n" << all;
    }
}

TEST(StoryLinterTest, ACleanStoryHasNoFindings)
{
    // Comes close to several findings without setting one off. The words white and clear and the
    // web address are not in the asset set, yet none may be reported missing. Clue 1 is declared,
    // revealed and part of the deduction that @reason 1 uses, and both options lead somewhere, one
    // by a reply and one by a jump.
    auto findings = Lint("@clue 1 钥匙\n@deduction 1 clues=1\n== c1 一\n@bg white\n@music clear\n@stage 林默 苏晚\n"
                         "林默：看，{clue:1}钥匙{/clue}。\n@reason 1 想通了吗？\n问？\n@choice single\n* 甲\n  reply 好。\n"
                         "* 乙\n  goto c2\n@next c2\n== c2 二\n@prop https://example.invalid/p.png\n完。\n@ending all\n");
    // Each finding becomes a failure of its own, so a run names them all and not just the first.
    for (const auto& d : findings)
        ADD_FAILURE() << d.ToString();
}

// The line #back can be read in two ways: straight on after the option stay, or on the return from
// b1 with at=back.
TEST(StoryLinterTest, RejoiningAChapterInTheMiddleIsNotAWayOnProblem)
{
    // A side branch that comes back at a label keeps the lines after a jumping choice reachable in practice,
    // but only when some option stays; a choice where one option stays is never flagged.
    auto findings = Lint("== c1 一\n问？\n@choice single\n* [go] 去\n  goto b1\n* [stay] 留\n  reply 好。\n回来了。 #back\n@ending all\n"
                         "== b1 支线 branch=side\n支线。\n@next c1 at=back\n");
    for (const auto& d : findings)
        ADD_FAILURE() << d.ToString();
}

TEST(StoryLinterTest, TheFormatDocumentsExampleCompilesAndLintsClean)
{
    // Reads the document from the source tree, so the example shown to writers is the very text
    // that is tested.
    std::ifstream in(std::string(DS_SOURCE_DIR) + "/docs/story-format.md");
    ASSERT_TRUE(in);
    std::string line, example;
    // Two flags find the example: the exact heading sets inSection, the first bare fence after it
    // sets inBlock, and the next bare fence ends the loop. A fence with a language name behind it
    // would not count, and code blocks before the heading are passed over.
    bool inSection = false, inBlock = false;
    while (std::getline(in, line)) {
        if (line == "## A complete small example")
            inSection = true;
        else if (inSection && line == "```") {
            if (inBlock)
                break;
            inBlock = true;
        } else if (inBlock)
            example += line + "\n";
    }
    // Without this check a renamed heading would leave the example empty, and nothing of the
    // document would be tested.
    ASSERT_FALSE(example.empty());
    Diagnostics d;
    ScriptParser parser(d);
    parser.ParseText(example, "story-format.md");
    ASSERT_FALSE(d.HasErrors()) << d.ToString();
    StoryScript story = parser.Story();
    CompiledStory out = StoryCompiler(story, d).Compile();
    ASSERT_FALSE(d.HasErrors()) << d.ToString();
    // The linter shares d with the parser and the compiler, so the final check also catches
    // warnings from those earlier steps, which HasErrors lets through.
    StoryLinter(story, out, d).Run();
    EXPECT_TRUE(d.All().empty()) << d.ToString();
}
