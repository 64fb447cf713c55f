/*
 * Loads story folders through StoryBook::Load and checks what comes back: a book whose lookups
 * work, or an error naming the bad rule. The tests read the fixture folder directly or work on a
 * copy in a temporary folder, which keeps the fixture unchanged. StoryWith makes that copy, parses
 * the fixture's rules, lets a callback alter them and writes them back before the load. One test
 * also rewrites the game data encrypted, and the last runs a table of broken rules through the
 * same path.
 */
#include "server/StoryBook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "net/payload/AesEncryptUtil.h"
#include "tests/testkit/TestApp.h"

using server::StoryBook;

namespace {

std::string Fixture() { return std::string(SERVER_FIXTURES) + "/story"; }

nlohmann::json FixtureRules()
{
    std::ifstream in(Fixture() + "/rules.json");
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str());
}

// A copy of the fixture story whose rules have one change.
std::string StoryWith(const testkit::TempDir& dir, const std::function<void(nlohmann::json&)>& change)
{
    namespace fs = std::filesystem;
    // The temporary folder already exists, so the copy merges into it. The returned path stays
    // valid only while the caller's TempDir lives.
    fs::copy(Fixture(), dir.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto rules = FixtureRules();
    change(rules);
    // The unnamed stream closes at the end of this statement, so the rules are on disk before a
    // test loads them.
    std::ofstream(dir.File("rules.json")) << rules.dump();
    return dir.Path();
}

TEST(StoryBookTest, LoadsTheFixtureAndLooksThingsUp)
{
    // The fixture's files are plain text, so the key passed here has nothing to decrypt.
    auto book = StoryBook::Load(Fixture(), "unused0123456789");
    ASSERT_TRUE(book) << book.Error();
    const auto& b = *book.Value();
    EXPECT_EQ(b.Chapter(101)->confile, "chapters/101.json");
    EXPECT_EQ(b.Chapter(0), nullptr);
    EXPECT_EQ(b.Chapter(-1), nullptr);
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(b.Nodes(101), nullptr);
    EXPECT_EQ(b.Nodes(101)->size(), 8u);
    EXPECT_EQ(b.Nodes(901), nullptr) << "no file for the death chapter";
    EXPECT_TRUE(b.HasNode(101, 10103));
    EXPECT_TRUE(b.HasNode(101, 20001)) << "reply nodes are positions too";
    EXPECT_FALSE(b.HasNode(101, 10201));
    EXPECT_NE(b.Choice(101, 10103), nullptr);
    EXPECT_EQ(b.Choice(102, 10103), nullptr);
    EXPECT_EQ(b.Line(0)->startchapterid, 101);
    EXPECT_EQ(b.Deduction(601)->clueids, std::vector<int>({ 501, 502 }));
}

TEST(StoryBookTest, ReadsEncryptedDataFiles)
{
    testkit::TempDir dir;
    std::string story = StoryWith(dir, [](nlohmann::json&) { });
    const std::string key = "K3yK3yK3yK3yK3y0";
    std::ifstream in(dir.File("gamedata.json"));
    std::stringstream plain;
    plain << in.rdbuf();
    // The plain text was read in full above, since opening the same file for writing empties it.
    // Only this file is encrypted; rules.json stays plain, so one story may mix both kinds.
    std::ofstream(dir.File("gamedata.json")) << AesEncryptUtil::Encrypt(plain.str(), AesEncryptUtil::GetHash(key));
    auto book = StoryBook::Load(story, key);
    ASSERT_TRUE(book) << book.Error();
    EXPECT_EQ(book.Value()->Role(3)->rolename, "老周");
    EXPECT_FALSE(StoryBook::Load(story, "WrongWrongWrong0")) << "encrypted with another key";
}

TEST(StoryBookTest, RefusesRulesThatPointNowhere)
{
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        const char* error;
    };
    for (const auto& [what, change, error] : std::vector<Case> {
             { "wrong format", [](auto& r) { r["format"] = 2; }, "format" },
             { "missing game data", [](auto& r) { r["gamedata"] = "nothing.json"; }, "nothing.json" },
             { "no main line", [](auto& r) { r["lines"] = nlohmann::json::array(); }, "line 0" },
             { "unknown start chapter", [](auto& r) { r["lines"][0]["startchapterid"] = 5; }, "starts at an unknown chapter" },
             { "unknown reply", [](auto& r) { r["choices"][0]["results"][0]["replyconids"] = { 31337 }; }, "unknown reply 31337" },
             { "unknown clue", [](auto& r) { r["deductions"][0]["clueids"] = { 501, 999 }; }, "unknown clue 999" },
             { "duplicate clue", [](auto& r) { r["clues"][1]["clueid"] = 501; }, "duplicate clue 501" },
             { "unknown attribute", [](auto& r) { r["attrchecks"][0]["effects"][0]["skuid"] = 7; }, "unknown attribute 7" },
             { "exit to nowhere", [](auto& r) { r["chapters"][0]["exits"][0]["chapterid"] = 4040; }, "chapter 4040" },
             { "reasoning without deduction", [](auto& r) { r["reasonings"][0]["anaid"] = 1; }, "unknown deduction 1" },
             { "not JSON", [](auto& r) { r = "x"; }, "rules.json" },
         }) {
        // A fresh folder for each case, so a story carries exactly one fault and the error can
        // come from no earlier change.
        testkit::TempDir dir;
        auto book = StoryBook::Load(StoryWith(dir, change), "unused0123456789");
        ASSERT_FALSE(book) << what;
        EXPECT_NE(book.Error().find(error), std::string::npos) << what << ": " << book.Error();
    }
}

} // namespace
