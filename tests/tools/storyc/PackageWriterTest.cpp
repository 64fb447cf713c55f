/*
 * Tests the path from story script to written package and back through the client's reader. Small
 * inline scripts check encryption, file placement and the skipping of unchanged files, while the
 * sample story under content/story is compiled, linted, checked for feature coverage and written
 * out. Reading encrypted data depends on a process-wide key, so PayloadKeyScope has to be alive
 * around each such read, whereas PackageWriter gets its key through its constructor.
 */
#include "tools/storyc/PackageWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "net/payload/AesEncryptUtil.h"
#include "story/JGameDataMaps.h"
#include "story/StoryEnums.h"
#include "tests/testkit/TestApp.h"
#include "tests/tools/storyc/StorycTestUtil.h"
#include "tools/storyc/ScriptParser.h"
#include "tools/storyc/StoryLinter.h"

using namespace storyc;
namespace fs = std::filesystem;

namespace {

// Opens in binary mode so that encrypted bytes and line ends arrive unchanged and can be compared
// exactly.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr const char* kKey = "Ab3dEf6hIj9kLm2n";

// The client reads the data through the process-wide key; each test sets it and clears it again.
struct PayloadKeyScope {
    explicit PayloadKeyScope(const char* key) { AesEncryptUtil::SetPayloadKey(key); }
    ~PayloadKeyScope() { AesEncryptUtil::SetPayloadKey(""); }
};

// Parses and compiles the sample story. After parse errors the result stays a default
// CompiledStory, so callers check d before using it; storyOut receives the parsed script either
// way.
CompiledStory CompileSample(Diagnostics& d, StoryScript* storyOut = nullptr)
{
    ScriptParser parser(d);
    parser.ParsePath(std::string(DS_SOURCE_DIR) + "/content/story");
    StoryScript story = parser.Story();
    CompiledStory out;
    if (!d.HasErrors())
        out = StoryCompiler(story, d).Compile();
    if (storyOut)
        *storyOut = story;
    return out;
}

// Reads a written tree back the way the client does, checking every chapter's content file.
void ExpectReadableTree(const fs::path& assets, const JGameDataMaps& expected)
{
    std::string gamedata = ReadAll(assets / "CS/FilesCache/gamedata.json");
    auto maps = JGameDataMaps::FormJson(gamedata);
    // A failed ASSERT leaves only this helper, and the calling test carries on after it. The later
    // lines dereference maps, so an EXPECT would not be enough here.
    ASSERT_TRUE(maps) << maps.Error();
    EXPECT_EQ(maps->chapter.size(), expected.chapter.size());
    EXPECT_EQ(maps->role.size(), expected.role.size());
    EXPECT_EQ(maps->replies.size(), expected.replies.size());
    for (const auto& chapter : maps->chapter) {
        // An empty confile is accepted only for a chapter that is its own root, and there is then
        // no file to open.
        if (chapter.confile.empty()) {
            EXPECT_EQ(chapter.chapterid, chapter.rootchapterid) << "only root chapters have no content";
            continue;
        }
        fs::path file = assets / "CS/FilesCache" / chapter.confile;
        ASSERT_TRUE(fs::exists(file)) << file;
        auto nodes = JGameDataMaps::FormJson<JConInfo>(ReadAll(file));
        ASSERT_TRUE(nodes) << chapter.confile << ": " << nodes.Error();
        EXPECT_FALSE(nodes->empty()) << chapter.confile;
        // Every node must carry the id of the chapter that names its file, so contents swapped
        // between two chapters would show up here.
        for (const auto& n : *nodes)
            EXPECT_EQ(n.chapterid, chapter.chapterid);
    }
}

} // namespace

TEST(PackageWriterTest, EncryptedTreeReadsBackThroughTheClientReader)
{
    storyc::test::Compiled c;
    // Two chapters, the first leading to the second, so that more than one content file is written
    // and read back.
    storyc::test::CompileInto(c, std::string(storyc::test::kHeader) + "== c1 一\n文字。\n@next c2\n== c2 二\n完。\n@ending all\n");
    ASSERT_FALSE(c.diagnostics.HasErrors()) << c.diagnostics.ToString();
    testkit::TempDir dir;
    fs::path assets = fs::path(dir.Path()) / "assets", server = fs::path(dir.Path()) / "server";
    ASSERT_TRUE(PackageWriter(std::string(kKey)).Write(c.out, assets.string(), server.string()));

    std::string gamedata = ReadAll(assets / "CS/FilesCache/gamedata.json");
    ASSERT_FALSE(gamedata.empty());
    // Chapter files written without a key begin with '[', as the next test shows; encrypted game
    // data must not.
    EXPECT_NE(gamedata.front(), '[');
    EXPECT_EQ(gamedata.find("文字"), std::string::npos) << "the data must not be readable without the key";
    {
        // The braces end this scope before the next key is set; its destructor would otherwise
        // clear the key too late.
        PayloadKeyScope key(kKey);
        ExpectReadableTree(assets, c.out.data);
    }
    {
        // Also 16 characters long, like kKey, so the read fails because of the key's content and
        // not its length.
        PayloadKeyScope key("WrongKey12345678");
        EXPECT_FALSE(JGameDataMaps::FormJson(gamedata));
    }

    // The packaged configuration names the game-data file as type 120, and the chapter files.
    std::string config = ReadAll(assets / "config.json");
    // Matches the exact text, so the order of the fields and the absence of spaces count too.
    EXPECT_NE(config.find(R"({"type":120,"filename":"gamedata.json"})"), std::string::npos) << config;
    EXPECT_NE(config.find(R"("DatVersion":"1")"), std::string::npos);
    for (const auto& [id, nodes] : c.out.contents)
        EXPECT_NE(config.find(StoryCompiler::ContentFileOf(id)), std::string::npos);

    // The server's folder holds the rules and its own copies of the data; the client's tree never has the rules.
    EXPECT_TRUE(fs::exists(server / "rules.json"));
    // Compared byte for byte with the client's file, so the server's copy is the encrypted form as
    // well.
    EXPECT_EQ(ReadAll(server / "gamedata.json"), gamedata);
    EXPECT_FALSE(fs::exists(assets / "rules.json"));
    EXPECT_FALSE(fs::exists(assets / "CS/FilesCache/rules.json"));
}

TEST(PackageWriterTest, UnchangedFilesAreNotRewritten)
{
    storyc::test::Compiled c;
    storyc::test::CompileInto(c, std::string(storyc::test::kHeader) + "== c1 一\n文字。\n@ending all\n");
    testkit::TempDir dir;
    fs::path assets = fs::path(dir.Path()) / "assets";
    ASSERT_TRUE(PackageWriter(std::nullopt).Write(c.out, assets.string(), ""));
    fs::path file = assets / "CS/FilesCache/gamedata.json";
    // Moving the time back an hour makes a rewrite visible. Two writes in quick succession could
    // otherwise end up with the same timestamp on a coarse file clock.
    auto old = fs::last_write_time(file) - std::chrono::hours(1);
    fs::last_write_time(file, old);
    ASSERT_TRUE(PackageWriter(std::nullopt).Write(c.out, assets.string(), ""));
    // The same story was written twice, so the second Write must leave the old time in place.
    EXPECT_EQ(fs::last_write_time(file), old);
    // Plain chapter files are bare arrays, which the client reads without decrypting.
    EXPECT_EQ(ReadAll(assets / "CS/FilesCache" / StoryCompiler::ContentFileOf(c.out.contents.begin()->first)).front(), '[');
}

TEST(SampleStoryTest, CompilesAndLintsClean)
{
    Diagnostics d;
    StoryScript story;
    CompiledStory out = CompileSample(d, &story);
    ASSERT_FALSE(d.HasErrors()) << d.ToString();
    // Lint findings go to their own Diagnostics, apart from the compiler's messages, and each one
    // fails the test whatever its severity.
    Diagnostics findings;
    StoryLinter(story, out, findings).Run();
    for (const auto& f : findings.All())
        ADD_FAILURE() << f.ToString();
}

TEST(SampleStoryTest, UsesEveryKindOfNodeChoiceAndChapter)
{
    Diagnostics d;
    StoryScript story;
    CompiledStory out = CompileSample(d, &story);
    ASSERT_FALSE(d.HasErrors()) << d.ToString();
    // Sets record which values occur at all, so a single use anywhere in the story satisfies a
    // check below.
    std::set<int> types, optypes, overs, addons, weathers;
    std::set<std::string> backgrounds;
    int timed = 0, clueTags = 0, askQuestions = 0;
    // Tallies one node; used for chapter contents and for replies alike.
    auto see = [&](const JConInfo& n) {
        types.insert(n.type);
        if (n.optype > 0)
            optypes.insert(n.optype);
        if (n.optime > 0)
            ++timed;
        if (n.optype == static_cast<int>(eOptionType::OPT_TYPE_ASK))
            ++askQuestions;
        overs.insert(n.effect.over);
        // addon holds several values, so one node can cover more than one effect.
        addons.insert(n.effect.addon.begin(), n.effect.addon.end());
        weathers.insert(n.skyinfo.skyid);
        backgrounds.insert(n.bginfo.bgfile);
        // Counts nodes, not tags: a text with two clue tags adds one.
        if (n.cont.find("{clue:") != std::string::npos)
            ++clueTags;
    };
    for (const auto& [id, nodes] : out.contents)
        for (const auto& n : nodes)
            see(n);
    // Replies are stored apart from the chapter contents, so a kind used only in a reply would be
    // missed without this loop.
    for (const auto& r : out.data.replies)
        see(r);
    // The check runs one way: a listed type that the sample lacks fails, while a type outside the
    // list passes unnoticed. A new node type has to be added here to be covered.
    for (int t : { 0, 1, 2, 3, 10, 20, 21, 30, 100, 101, 102, 103, 104, 105, 140, 150, 160, 200, 201 })
        EXPECT_TRUE(types.count(t)) << "node type " << t;
    for (int t : { 1, 2, 3, 4, 10 })
        EXPECT_TRUE(optypes.count(t)) << "choice type " << t;
    for (int t = 1; t <= 6; ++t)
        EXPECT_TRUE(overs.count(t)) << "transition " << t;
    for (int t = 1; t <= 4; ++t)
        EXPECT_TRUE(addons.count(t)) << "effect " << t;
    for (int w : { 0, 1, 2, 3, 4 })
        EXPECT_TRUE(weathers.count(w)) << "weather " << w;
    EXPECT_TRUE(backgrounds.count("white"));
    EXPECT_TRUE(backgrounds.count("black"));
    EXPECT_GT(timed, 0);
    EXPECT_GE(askQuestions, 3);
    EXPECT_GE(clueTags, 5);

    const auto& rules = out.rules;
    std::set<int> chapterKinds, exitKinds, finishKinds;
    for (const auto& c : rules["chapters"]) {
        chapterKinds.insert(c["type"].get<int>());
        for (const auto& e : c["exits"]) {
            exitKinds.insert(e["type"].get<int>());
            // Not every exit has a finishtype, so its presence is tested before it is read.
            if (e.contains("finishtype"))
                finishKinds.insert(e["finishtype"].get<int>());
        }
    }
    for (int k : { 2, 4, 6 })
        EXPECT_TRUE(chapterKinds.count(k)) << "chapter kind " << k;
    for (int k : { 2, 4, 6, 9 })
        EXPECT_TRUE(exitKinds.count(k)) << "exit kind " << k;
    EXPECT_TRUE(finishKinds.count(3));
    EXPECT_FALSE(rules["branchpoints"].empty());
    EXPECT_GE(rules["clues"].size(), 5u);
    EXPECT_FALSE(rules["deductions"].empty());
    EXPECT_FALSE(rules["reasonings"].empty());
    // Each flag turns true at the first match and stays true, so one example in the whole story is
    // enough.
    bool kills = false, egg = false, share = false, revive = false;
    for (const auto& a : rules["attributes"])
        kills = kills || a.contains("deathchapterid");
    for (const auto& c : rules["chapters"])
        for (const auto& e : c["exits"]) {
            // These are optional fields of an exit; their presence alone counts, not the chapter
            // they name.
            egg = egg || e.contains("eggchapterid");
            revive = revive || e.contains("revivechapterid");
        }
    for (const auto& l : rules["lines"])
        share = share || l["needshare"] == 1;
    EXPECT_TRUE(kills);
    EXPECT_TRUE(egg);
    EXPECT_TRUE(revive);
    EXPECT_TRUE(share);
    EXPECT_EQ(out.novel.rootchapters, 2); // the side story's root chapter is not counted
    bool choiceIntoBranch = false;
    for (const auto& c : rules["choices"])
        for (const auto& r : c["results"])
            choiceIntoBranch = choiceIntoBranch || r.value("branchid", 0) > 0;
    EXPECT_TRUE(choiceIntoBranch);
    bool sharedLine = false;
    for (const auto& l : out.data.lines) {
        sharedLine = sharedLine || l.shareinfo.IsNotNull();
        // Holds for every line with a picture, unlike sharedLine, which needs just one match.
        if (!l.shareinfo.img.empty()) {
            EXPECT_EQ(l.shareinfo.type, 1) << "a line with a share picture shares the picture";
        }
    }
    EXPECT_TRUE(sharedLine);
}

TEST(SampleStoryTest, WrittenTreeReadsBackWithEveryChapterFile)
{
    Diagnostics d;
    CompiledStory out = CompileSample(d);
    ASSERT_FALSE(d.HasErrors()) << d.ToString();
    testkit::TempDir dir;
    fs::path assets = fs::path(dir.Path()) / "assets";
    ASSERT_TRUE(PackageWriter(std::string(kKey)).Write(out, assets.string(), (fs::path(dir.Path()) / "server").string()));
    // Set only after writing, since the writer already has its own copy of the key; it must stay
    // alive until ExpectReadableTree returns.
    PayloadKeyScope key(kKey);
    ExpectReadableTree(assets, out.data);
}
