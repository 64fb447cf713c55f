// What a writer sees for the mistakes a writer makes: misspelt settings and
// flags named with what was meant, every mistake of a run at once, and each
// at the line that holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/tools/storyc/StorycTestUtil.h"
#include "tools/storyc/Spelling.h"

using namespace storyc;
using storyc::test::kHeader;

namespace {

Diagnostics ParseOnly(const std::string& text)
{
    Diagnostics d;
    ScriptParser parser(d);
    parser.ParseText(text, "s.story");
    return d;
}

// The scripts written to a folder of their own and read as `storyc` reads them.
class ScriptFolder {
public:
    ScriptFolder()
    {
        mDir = std::filesystem::temp_directory_path()
            / ("storyc-mistakes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
    }
    ~ScriptFolder() { std::filesystem::remove_all(mDir); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(mDir / name) << text; }
    std::string Path() const { return mDir.string(); }

private:
    std::filesystem::path mDir;
};

} // namespace

TEST(StorycMistakesTest, NearestSpellingIsASlipAwayOrNothing)
{
    const std::vector<std::string_view> words = { "time", "title", "intro", "if", "at", "session", "egg" };
    struct Case {
        const char* typed;
        const char* meant; // "" when no word is near enough
    };
    for (auto [typed, meant] : std::initializer_list<Case> {
             { "tiem", "time" }, // two letters swapped
             { "titel", "title" },
             { "intor", "intro" },
             { "sesion", "session" },
             { "sessoin", "session" },
             { "seession", "session" },
             { "eg", "egg" },
             { "time", "time" },
             { "fog", "" }, // two edits from "egg": a word of its own
             { "x", "" }, // nothing is near it
             { "branch", "" },
             { "", "" },
         })
        EXPECT_EQ(NearestSpelling(typed, words), meant) << typed;
}

TEST(StorycMistakesTest, MisspeltSettingsAndFlagsAreErrorsThatNameTheSpellingMeant)
{
    struct Case {
        const char* body; // after the header and a chapter heading at line 7
        int line;
        const char* message;
    };
    for (auto [body, line, message] : std::initializer_list<Case> {
             { "问题\n@choice single tiem=15\n", 9, "unknown setting \"tiem=\" of @choice; did you mean time=?" },
             { "@role 3 阿烛 spnie=azhu\n", 8, "unknown setting \"spnie=\" of @role; did you mean spine=?" },
             { "@attr 2 体力 intial=3\n", 8, "did you mean initial=?" },
             { "@next c2 fi=chose:a.b\n", 8, "unknown setting \"fi=\" of @next; did you mean if=?" },
             { "@ending all tilte=归来\n", 8, "did you mean title=?" },
             { "@bg bg/a.png atl=bg/b.png\n", 8, "did you mean alt=?" },
             { "@rewards revvie=ad\n", 8, "did you mean revive=?" },
             { "@choice single colour=red\n", 8, "unknown setting \"colour=\" of @choice (it takes time=)" },
             { "@weather rian\n", 8, "did you mean rain?" },
             { "@over black_slwo\n", 8, "did you mean black_slow?" },
             { "@choise single\n", 8, "unknown directive @choise; did you mean @choice?" },
             { "问题\n@choice singel\n", 9, "did you mean single?" },
             { "@line 1 start=c1 shrae\n", 8, "unknown word \"shrae\" in @line; did you mean share?" },
             { "问题\n@choice multi\n* [a] 甲\n* [b] 乙\n@result a,b orderd\n", 12, "did you mean ordered?" },
             { "问题\n@choice single\n* [a] 甲\n  efect 1+1\n", 11, "unknown result line \"efect\"; did you mean effect?" },
             { "== c2 第二章 sesion\n", 8, "unknown chapter flag \"sesion\"; did you mean session?" },
             { "== c2 第二章 intor=简介\n", 8, "unknown chapter setting \"intor=\"; did you mean intro=?" },
         }) {
        Diagnostics d = ParseOnly(std::string(kHeader) + "== c1 第一章\n" + body);
        ASSERT_TRUE(d.HasErrors()) << body;
        const Diagnostic& first = d.All().front();
        EXPECT_EQ(first.at.line, line) << body;
        EXPECT_NE(first.message.find(message), std::string::npos) << body << " → " << first.message;
        EXPECT_EQ(first.ToString().rfind("s.story:" + std::to_string(line) + ": error: ", 0), 0u) << first.ToString();
    }
}

TEST(StorycMistakesTest, RightlySpeltWordsAndTitlesAreNotMistakes)
{
    // Settings each directive takes, flags, and title words that only look
    // Latin: none of them is reported.
    Diagnostics d = ParseOnly(std::string(kHeader)
        + "== c1 第一章 session intro=简介 diary=日记\n"
          "== c2 fog nights egg type=ask branch=b\n"
          "@bg bg/a.png alt=bg/b.png\n"
          "问题 #q\n"
          "@choice multi time=10\n"
          "* [a] 甲\n"
          "* [b] 乙\n"
          "@result a,b ordered\n"
          "  effect 1+1\n"
          "@result *\n"
          "  goto c1\n"
          "time flies, said the narrator\n"
          "@next c1 at=q if=chose:q.a\n");
    EXPECT_FALSE(d.HasErrors()) << d.ToString();
}

TEST(StorycMistakesTest, OneRunReportsTheScriptsFaultsAndTheirBrokenReferencesTogether)
{
    // A fault the parser finds does not hide what only the compiler can find
    // (references to chapters, lines and attributes), nor faults in a later file.
    ScriptFolder folder;
    folder.Write("00_head.story", std::string(kHeader));
    folder.Write("10_body.story",
        "== c1 第一章\n"              // 1
        "问题 #ask\n"                 // 2
        "@choice single tiem=15\n"    // 3: misspelt setting
        "* [a] 甲\n"                  // 4
        "  effect 9+1\n"              // 5: no attribute 9
        "  replies nowhere\n"         // 6: no reply line labelled so
        "* [b] 乙\n"                  // 7
        "  goto c9\n"                 // 8: no chapter c9
        "@weather fog\n"              // 9: unknown weather
        "结尾。\n"                    // 10
        "@next c1 at=aks\n");         // 11: no line labelled aks
    folder.Write("20_more.story", "== c2 第二章 sesion\n结尾。\n@next c1\n");
    StoryScript story;
    Diagnostics d;
    CompileScripts(folder.Path(), story, d);
    struct Expect {
        const char* file;
        int line;
        const char* message;
    };
    const Expect expect[] = {
        { "10_body.story", 3, "did you mean time=?" },
        { "10_body.story", 9, "unknown weather \"fog\"" },
        { "20_more.story", 1, "did you mean session?" },
        { "10_body.story", 5, "no attribute has id 9" },
        { "10_body.story", 6, "no reply line is labelled #nowhere" },
        { "10_body.story", 8, "no chapter is labelled \"c9\"" },
        { "10_body.story", 11, "no line is labelled #aks; did you mean #ask?" },
    };
    for (const auto& e : expect) {
        bool found = false;
        for (const auto& item : d.All())
            found = found
                || (std::filesystem::path(item.at.file).filename() == e.file && item.at.line == e.line
                    && item.message.find(e.message) != std::string::npos);
        EXPECT_TRUE(found) << e.file << ":" << e.line << " " << e.message << "\nin:\n" << d.ToString();
    }
    EXPECT_EQ(d.Count(Diagnostic::Severity::Error), std::size(expect)) << d.ToString();
    EXPECT_EQ(d.Summary(), std::to_string(std::size(expect)) + " errors");
}
