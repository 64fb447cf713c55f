#include "tools/storyc/ScriptParser.h"

#include <gtest/gtest.h>

#include "story/StoryEnums.h"
#include "tests/tools/storyc/StorycTestUtil.h"

using namespace storyc;
using storyc::test::kHeader;

namespace {

// Returns the story by value, so it outlives the parser, which ends with this call. Faults do not
// stop it: they land in the caller's d, and the caller has to look there before relying on the
// story.
StoryScript Parse(const std::string& text, Diagnostics& d)
{
    ScriptParser parser(d);
    parser.ParseText(text, "s.story");
    return parser.Story();
}

// The reference points into s, so s has to outlive it. For an unknown label the test is marked
// failed and an empty static chapter is returned, which gives callers something valid to hold
// until their own node count check stops them.
const ScriptChapter& Chapter(const StoryScript& s, const std::string& label)
{
    for (const auto& c : s.chapters)
        if (c.label == label)
            return c;
    static ScriptChapter none;
    ADD_FAILURE() << "no chapter " << label;
    return none;
}

} // namespace

TEST(ScriptParserTest, ReportsFaultsWithFileAndLine)
{
    struct Case {
        const char* body; // after the header and a chapter heading at line 7
        int line;
        const char* message;
    };
    for (auto [body, line, message] : std::initializer_list<Case> {
             { "@nosuch thing\n", 8, "unknown directive @nosuch" },
             { "@weather fog\n", 8, "unknown weather \"fog\"" },
             { "@over sideways\n", 8, "unknown transition" },
             { "text\n@choice sometimes\n", 9, "@choice needs its kind" },
             { "@choice single\n", 8, "@choice follows the line" },
             { "question\n@choice single\n* [a\n", 10, "an option label is written [label]" },
             { "question\n@choice single\n* [a] x\n  effect 1*2\n", 11, "an attribute change is written ID+N or ID-N" },
             { "@next c2 if=chose:nodot\n", 8, "chose: names NODE.OPTION" },
             { "@next c2 if=weather:rain\n", 8, "unknown condition \"weather\"" },
             { "@reason x 想清楚\n", 8, "expected a whole number for deduction id" },
             { "@ending sometime\n", 8, "@ending needs its kind" },
             { "@ending continue title=x\n", 8, "an ending that continues needs next=CHAPTER" },
             { "@or c2\n", 8, "@or adds a branch" },
             { "@reply 无名：台词\n", 8, "expected SPEAKER：TEXT with a declared character" },
             { "@bg \"bg/a.png\n", 8, "a quoted value is not closed" },
             { "* stray option\n", 8, "an option line belongs under a @choice" },
             { "text \xff\xfe\n", 8, "not valid UTF-8" },
             { "@voice ../../outside.mp3\n", 8, "must be a relative path inside the files cache" },
             { "@bg /etc/passwd\n", 8, "must be a relative path inside the files cache" },
             { "@video video/../../x.mp4\n", 8, "must be a relative path inside the files cache" },
         }) {
        Diagnostics d;
        Parse(std::string(kHeader) + "== c1 第一章\n" + body, d);
        ASSERT_TRUE(d.HasErrors()) << body;
        // Just the first diagnostic is compared, so a case may set off further ones after it, but
        // nothing may be reported ahead of the expected fault.
        const Diagnostic& first = d.All().front();
        EXPECT_EQ(first.at.file, "s.story") << body;
        EXPECT_EQ(first.at.line, line) << body;
        EXPECT_NE(first.message.find(message), std::string::npos) << body << " → " << first.message;
        // With start position 0, rfind can match at the very beginning and nowhere else, so this
        // is a starts-with check on the printed form.
        EXPECT_EQ(first.ToString().rfind("s.story:" + std::to_string(line) + ": error: ", 0), 0u) << first.ToString();
    }
}

TEST(ScriptParserTest, LinesBeforeAnyChapterAreErrors)
{
    Diagnostics d;
    Parse("@role 1 林默\n林默：你好。\n", d);
    ASSERT_TRUE(d.HasErrors());
    EXPECT_EQ(d.All().front().at.line, 2);
    Diagnostics d2;
    // This chapter heading has no root above it, which is an error even though the heading itself
    // is well formed.
    Parse("== c1 没有卷\n", d2);
    ASSERT_TRUE(d2.HasErrors());
    EXPECT_NE(d2.All().front().message.find("root chapter"), std::string::npos);
}

TEST(ScriptParserTest, TellsDialogueFromNarration)
{
    Diagnostics d;
    // A line is dialogue when a declared name stands before the colon. The fourth line mixes in an
    // ASCII colon, spaces around the emoji and a trailing label, and none of these may be left in
    // the text.
    auto s = Parse(std::string(kHeader) + "== c1 第一章\n"
                                          "林默：你来了。\n"
                                          "苏晚(sad)：嗯。\n"
                                          "墙上写着：快走。\n"
                                          "林默 (think) : 想想。 #thinking\n"
                                          "雨下了一整夜。\n",
        d);
    ASSERT_FALSE(d.HasErrors()) << d.ToString();
    const auto& nodes = Chapter(s, "c1").nodes;
    // Stops here on a wrong count, since the loop below uses the node index to read the five
    // entries of expect.
    ASSERT_EQ(nodes.size(), 5u);
    struct Expect {
        int type;
        const char* speaker;
        const char* emoji;
        const char* text;
    };
    const Expect expect[] = {
        { 1, "林默", "", "你来了。" },
        { 1, "苏晚", "sad", "嗯。" },
        { 0, "", "", "墙上写着：快走。" }, // not a declared character: narration
        { 1, "林默", "think", "想想。" },
        { 0, "", "", "雨下了一整夜。" },
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].type, expect[i].type) << i;
        EXPECT_EQ(nodes[i].speaker, expect[i].speaker) << i;
        EXPECT_EQ(nodes[i].emoji, expect[i].emoji) << i;
        EXPECT_EQ(nodes[i].text, expect[i].text) << i;
    }
    EXPECT_EQ(nodes[3].label, "thinking");
}

TEST(ScriptParserTest, SceneSettingsGoToTheNextLineOnlyAndTheStageStays)
{
    Diagnostics d;
    // Directives pile up until a text line takes them: the eight before the first line all land on
    // n[0].
    auto s = Parse(std::string(kHeader) + "== c1 第一章\n"
                                          "@bg bg/a.png alt=bg/b.png\n@music bgm/m.mp3\n@weather rain\n@sound s1.mp3 s2.mp3\n"
                                          "@over black_push\n@addon shake open_eye\n@stage 林默:think:front 苏晚:skin=coat\n@close 苏晚\n"
                                          "第一行。\n第二行。\n@stage\n第三行。\n",
        d);
    ASSERT_FALSE(d.HasErrors()) << d.ToString();
    const auto& n = Chapter(s, "c1").nodes;
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].bg, "bg/a.png");
    EXPECT_EQ(n[0].bg2, "bg/b.png");
    EXPECT_EQ(n[0].music, "bgm/m.mp3");
    // Names are stored as numbers: rain is 4, black_push is 6, and shake and open_eye are 1 and 4
    // in the order written.
    EXPECT_EQ(n[0].weather, 4);
    EXPECT_EQ(n[0].sounds, (std::vector<std::string> { "s1.mp3", "s2.mp3" }));
    EXPECT_EQ(n[0].over, 6);
    EXPECT_EQ(n[0].addons, (std::vector<int> { 1, 4 }));
    EXPECT_EQ(n[0].closeups, (std::vector<std::string> { "苏晚" }));
    ASSERT_EQ(n[0].stage.size(), 2u);
    // The parts after a character's name are told apart by their form: think:front fills the emoji
    // and the front flag of one entry, and skin=coat fills the skin of the other.
    EXPECT_TRUE(n[0].stage[0].front);
    EXPECT_EQ(n[0].stage[0].emoji, "think");
    EXPECT_EQ(n[0].stage[1].skin, "coat");
    EXPECT_TRUE(n[1].bg.empty());
    // The value -2 means that this line leaves the weather alone; the compiler's test expects the
    // same value in skyid.
    EXPECT_EQ(n[1].weather, -2);
    EXPECT_TRUE(n[1].sounds.empty());
    // The stage is carried over to the second line although no directive repeats it; the bare
    // @stage then empties it for the third.
    EXPECT_EQ(n[1].stage.size(), 2u);
    EXPECT_TRUE(n[2].stage.empty());
}

TEST(ScriptParserTest, ReadsChoicesWithTheirResults)
{
    Diagnostics d;
    auto s = Parse(std::string(kHeader) + "== c1 第一章\n"
                                          "去哪？ #where\n"
                                          "@choice multi\n"
                                          "* [a] 书房\n"
                                          "* [b] 大厅\n"
                                          "@result a,b ordered\n"
                                          "  reply 林默：先书房。\n"
                                          "  effect 1-1 1+2\n"
                                          "  goto c2\n"
                                          "@result *\n"
                                          "  replies other\n"
                                          "之后。\n",
        d);
    ASSERT_FALSE(d.HasErrors()) << d.ToString();
    const auto& n = Chapter(s, "c1").nodes;
    ASSERT_EQ(n.size(), 2u);
    ASSERT_TRUE(n[0].choice);
    const auto& choice = *n[0].choice;
    // A multi choice has optype 2; a single one compiles to 1 in the compiler's test.
    EXPECT_EQ(choice.optype, 2);
    ASSERT_EQ(choice.options.size(), 2u);
    ASSERT_EQ(choice.combinations.size(), 2u);
    // The list a,b is split at the comma and keeps the written order, which matters because this
    // result is marked ordered.
    EXPECT_EQ(choice.combinations[0].options, (std::vector<std::string> { "a", "b" }));
    EXPECT_TRUE(choice.combinations[0].ordered);
    EXPECT_EQ(choice.combinations[0].jump, "c2");
    ASSERT_EQ(choice.combinations[0].effects.size(), 2u);
    // The change 1-1 reads as attribute 1, minus, 1, and the minus is op 1; the second change 1+2
    // carries the amount 2.
    EXPECT_EQ(choice.combinations[0].effects[0].op, 1);
    EXPECT_EQ(choice.combinations[0].effects[1].num, 2);
    // A * in place of option labels makes the result the fallback.
    EXPECT_TRUE(choice.combinations[1].fallback);
    EXPECT_EQ(choice.combinations[1].replyRefs, (std::vector<std::string> { "other" }));
    // The choice hangs on the line above it, so the line after its results must come out without
    // one.
    EXPECT_FALSE(n[1].choice);
}

TEST(ScriptParserTest, SurvivesOddInput)
{
    // Whatever the text, the parser reports and returns; it never throws or crashes.
    for (const char* text : { "", "\n\n", "===", "==", "@", "@choice", "* ", "\xEF\xBB\xBF== x", "== c1\n@choice ask time=\n",
             "=== r\n== c\nq\n@choice single\n*\n*[]\n", "=== r\n== c\n@stage :::\n@stage a:b:c:d\nx\n" }) {
        // Each text gets a fresh collector. Which faults it holds is left open; the test is about
        // returning normally.
        Diagnostics d;
        EXPECT_NO_THROW(Parse(text, d)) << text;
    }
}
