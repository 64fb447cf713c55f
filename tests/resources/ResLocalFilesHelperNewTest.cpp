/*
 * Exercises ResLocalFilesHelperNew over the message bus: the tests write files into scratch
 * packaged and data directories, send requests, run frames until answers arrive, then check the
 * answers and the logged errors. Single-file requests go through Single and Await, with Settle
 * where a second answer, or any answer at all, has to be ruled out. Stream and multi-file messages
 * are built inside the tests that need them. A log check sees only what came after the last
 * log.Clear(), so the clear has to stand before the request it belongs to.
 */
#include "resources/ResLocalFilesHelperNew.h"

#include <gtest/gtest.h>

#include "engine/media/AudioClip.h"
#include "engine/media/Texture.h"
#include "engine/rig/RigBuilder.h"
#include "engine/rig/RigData.h"
#include "startup/GlobalPath.h"
#include "tests/resources/ResLoaderTestKit.h"

using engine::eLogLevel;

class ResLocalFilesHelperNewTest : public restest::LoaderTest<ResLocalFilesHelperNew> { };

TEST_F(ResLocalFilesHelperNewTest, RegistersItsFourIdsInOrder)
{
    // Compared as a vector, so the order counts as well as the content: 9004 has to stand second,
    // ahead of 9002 and 9003.
    EXPECT_EQ(loader->MsgIds, (std::vector<uint16_t> { 9001, 9004, 9002, 9003 }));
}

TEST_F(ResLocalFilesHelperNewTest, PackagedFilesComeFirstThenTheDataDirectory)
{
    // `packaged` and `data` say where a copy is written, `served` whether an object is expected.
    // `errorLines` is an exact count: a texture logs one line for each directory that lacks it
    // (two when both do), while a text missing only from the packaged directory logs nothing.
    struct Case {
        const char* what;
        eFileType type;
        bool packaged, data;
        bool served;
        const char* servedFrom; // text content expected
        int errorLines;
        const char* errorFragment;
    };
    for (auto c : std::initializer_list<Case> {
             { "text in both", eFileType::Text, true, true, true, "packaged", 0, "" },
             { "text only in data", eFileType::Text, false, true, true, "data", 0, "" },
             { "text in neither", eFileType::Text, false, false, false, "", 1, "bg/f.txt" },
             { "texture in both", eFileType::Texture, true, true, true, "", 0, "" },
             { "texture only in data", eFileType::Texture, false, true, true, "", 1, ",路径：" },
             { "texture in neither", eFileType::Texture, false, false, false, "", 2, ",路径：" },
         }) {
        SCOPED_TRACE(c.what);
        // All rows share one loader and one pair of directories. Without the wipe, the packaged
        // copy of "text in both" would also answer "text only in data", with the wrong content.
        std::filesystem::remove_all(dir.File("assets"));
        std::filesystem::remove_all(dir.File("data"));
        const char* rel = c.type == eFileType::Text ? "bg/f.txt" : "bg/f.png";
        if (c.packaged)
            Write(PackagedDir() + rel, c.type == eFileType::Text ? std::string("packaged") : restest::Png(8, 4));
        if (c.data)
            Write(DataDir() + rel, c.type == eFileType::Text ? std::string("data") : restest::Png(2, 2));
        log.Clear();
        auto a = Single(c.type, "k", rel);
        ASSERT_TRUE(Await(a));
        // Await returns at the first answer. The extra frames let a second answer raise the count
        // to 2 and let late error lines get into the log before both are counted.
        Settle();
        EXPECT_EQ(a->count, 1) << "answered exactly once";
        if (c.served) {
            EXPECT_EQ(a->last.first, "k");
            if (c.type == eFileType::Text) {
                ASSERT_TRUE(a->last.second.Text());
                EXPECT_EQ(*a->last.second.Text(), c.servedFrom);
            } else {
                ASSERT_TRUE(a->last.second.Texture());
                // The picture's size tells its source: the packaged copy is 8 wide, the data copy
                // 2, so a texture row needs no `servedFrom`.
                EXPECT_EQ(a->last.second.Texture()->Width(), c.packaged ? 8 : 2);
            }
        } else {
            // A failed read still answers, but with an empty key and a null object; the requested
            // "k" does not come back.
            EXPECT_TRUE(a->last.first.empty());
            EXPECT_TRUE(a->last.second.IsNull());
        }
        int errors = 0;
        // The comparison adds 0 or 1, so lines of other levels may appear without upsetting the
        // count.
        for (auto& l : log.Lines())
            errors += l.level == eLogLevel::Error;
        EXPECT_EQ(errors, c.errorLines);
        if (c.errorLines) {
            EXPECT_TRUE(log.Contains(eLogLevel::Error, c.errorFragment));
        }
        if (c.type == eFileType::Texture && c.errorLines) {
            EXPECT_TRUE(log.Contains(PackagedDir() + rel)) << "the packaged attempt names its full path";
        }
    }
}

TEST_F(ResLocalFilesHelperNewTest, ExtInfoDecidesWhetherATextureStaysReadable)
{
    // With no packaged copy, the flag is checked on the texture that comes from the fallback to
    // the data directory.
    Write(DataDir() + "share.png", restest::Png());
    struct Case {
        const char* ext;
        bool readable;
    };
    // Only an empty ExtInfo or "true" in either of the spellings tried gives an unreadable
    // texture. Other text gives a readable one, so "yes" acts like "false".
    for (auto c : std::initializer_list<Case> { { "", false }, { "true", false }, { "TRUE", false }, { "false", true }, { "False", true }, { "yes", true } }) {
        auto a = Single(eFileType::Texture, "s", "share.png", c.ext);
        ASSERT_TRUE(Await(a)) << c.ext;
        ASSERT_TRUE(a->last.second.Texture()) << c.ext;
        EXPECT_EQ(a->last.second.Texture()->IsReadable(), c.readable) << "ExtInfo \"" << c.ext << "\"";
    }
}

TEST_F(ResLocalFilesHelperNewTest, TypesOutsideOneToFourAreLoggedAndNeverAnswered)
{
    // The file exists, so a missing answer can only come from the type and not from a failed read.
    Write(DataDir() + "a.txt", "x");
    struct Case {
        int type;
        const char* name;
    };
    // Both edges of the accepted range are tried, 0 and 5, and values far from it. Type 0 is
    // logged by its name, the others by their number.
    for (auto c : std::initializer_list<Case> { { 0, "Default" }, { 5, "5" }, { -1, "-1" }, { 99, "99" } }) {
        log.Clear();
        auto a = Single(static_cast<eFileType>(c.type), "k", "a.txt");
        // Settle rather than Await: no answer is expected, and Await would use up its whole time
        // limit before giving up.
        Settle();
        EXPECT_EQ(a->count, 0) << c.type;
        EXPECT_TRUE(log.Contains(eLogLevel::Error, std::string("未设定所获取文件类型") + c.name)) << c.type;
    }
}

TEST_F(ResLocalFilesHelperNewTest, AnswersAreNeverSynchronous)
{
    Write(PackagedDir() + "a.txt", "x");
    auto good = Single(eFileType::Text, "k", "a.txt");
    auto refused = Single(eFileType::Text, "k", "../a.txt");
    // No frame has been run since the requests were sent, so a count above 0 would mean a callback
    // fired before Single returned. The refused path has to wait as well, so callers see one order
    // of events for success and failure.
    EXPECT_EQ(good->count, 0);
    EXPECT_EQ(refused->count, 0);
    ASSERT_TRUE(Await(good));
    ASSERT_TRUE(Await(refused));
}

TEST_F(ResLocalFilesHelperNewTest, PathsLeavingTheResourceDirectoriesAreRefused)
{
    // A file that each escape would reach if it were joined blindly.
    Write(dir.File("data/CS/secret.txt"), "secret");
    // Three steps up from data/CS/FilesCache/ end in the scratch root, so "../../../secret.txt"
    // would find this file, while "../secret.txt" would find the one in data/CS.
    Write(dir.File("secret.txt"), "secret");
    // Covers parent steps, absolute and drive paths, backslashes, percent-escaped dots, URLs, a
    // query mark and the empty path. The check concerns the requested part only: the directories
    // themselves may hold such characters, as the test on odd folder names shows.
    for (const char* path : { "../secret.txt", "../../../secret.txt", "a/../../secret.txt", "..", "/etc/passwd", "C:/Windows/win.ini", "C:secret.txt",
             "a\\..\\..\\secret.txt", "%2e%2e/secret.txt", "http://example.com/x.png", "file:///etc/passwd", "a.txt?x", "" }) {
        SCOPED_TRACE(path);
        log.Clear();
        auto a = Single(eFileType::Text, "k", path);
        ASSERT_TRUE(Await(a));
        Settle();
        // Unlike an unsupported type, a refused path is answered, once and with a null object, so
        // the caller is not left waiting.
        EXPECT_EQ(a->count, 1);
        EXPECT_TRUE(a->last.second.IsNull());
        EXPECT_TRUE(log.Contains(eLogLevel::Error, "拒绝读取资源目录以外的路径："));
    }
    // Names that only look odd stay readable.
    Write(DataDir() + "a..b/..c.txt", "ok");
    // Two dots inside a longer name are no parent step; a plain search for ".." in the path would
    // wrongly refuse this one.
    auto a = Single(eFileType::Text, "k", "a..b/..c.txt");
    ASSERT_TRUE(Await(a));
    ASSERT_TRUE(a->last.second.Text());
    EXPECT_EQ(*a->last.second.Text(), "ok");
}

TEST_F(ResLocalFilesHelperNewTest, BadFilesEndInTheFailurePathWithTheirLogLines)
{
    std::string png = restest::Png();
    auto rigPng = engine::RigBuilder::SolidPng(4, 4, engine::Color::White()).Value();
    // The slot shows attachment "p", which the skin maps to p.png. The package therefore needs
    // that entry, and one case below leaves it out to make the build of the rig fail.
    std::string spine = R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"p"}],
        "skins":[{"name":"default","attachments":[{"slot":"s","name":"p","image":"p.png"}]}],
        "animations":[{"name":"normal","bones":[{"bone":"root","rotate":[{"time":0,"angle":0},{"time":1,"angle":5}]}]}]})";
    // Three outcomes are told apart: key and object on success, the key without an object for a
    // picture that cannot be decoded, and neither for a rig or sound that cannot be loaded.
    struct Case {
        const char* what;
        eFileType type;
        std::string bytes;
        bool keyed; // answered with the key (and maybe no object)
        bool object;
        const char* log;
    };
    // In some rig rows the fragment runs from the fixed prefix straight into the reader's own
    // message, which pins down the step that failed and not just the failure. Zero bytes are an
    // error for a rig, picture or sound but a valid, empty text.
    std::vector<Case> cases {
        { "good rig", eFileType::SpineObj, engine::RigBuilder::Build(spine, { { "p.png", rigPng } }).Value(), true, true, "" },
        { "rig not a zip", eFileType::SpineObj, "not a zip", false, false, "从AB加载骨骼失败" },
        { "rig empty file", eFileType::SpineObj, "", false, false, "从AB加载骨骼失败" },
        { "rig without SpineObj", eFileType::SpineObj, engine::RigBuilder::Zip({ { "p.png", rigPng } }).Value(), false, false, "从AB加载骨骼失败rig package has no entry" },
        { "rig with bad JSON", eFileType::SpineObj, engine::RigBuilder::Zip({ { "SpineObj", "{" }, { "p.png", rigPng } }).Value(), false, false, "从AB加载骨骼失败SpineObj: JSON" },
        { "rig missing its picture", eFileType::SpineObj, engine::RigBuilder::Zip({ { "SpineObj", spine } }).Value(), false, false, "p.png" },
        { "corrupt PNG", eFileType::Texture, png.substr(0, png.size() / 2), true, false, "图片解码失败" },
        { "empty picture file", eFileType::Texture, "", true, false, "图片解码失败" },
        { "good WAV", eFileType::Audio, restest::Wav(), true, true, "" },
        { "empty sound file", eFileType::Audio, "", false, false, "音频解码失败" },
        { "noise as sound", eFileType::Audio, "RIFF....WAVEjunk", false, false, "音频解码失败" },
        { "empty text file", eFileType::Text, "", true, true, "" },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own file name, f0.bin, f1.bin and so on, and the shared ending gives
        // no hint of the type, which comes from the request.
        std::string rel = "f" + std::to_string(n++) + ".bin";
        Write(DataDir() + rel, c.bytes);
        log.Clear();
        auto a = Single(c.type, "key", rel);
        ASSERT_TRUE(Await(a));
        Settle();
        EXPECT_EQ(a->count, 1);
        EXPECT_EQ(a->last.first, c.keyed ? "key" : "");
        EXPECT_EQ(!a->last.second.IsNull(), c.object);
        // An empty fragment skips the check, so the good rows do not claim that the log stayed
        // empty.
        if (*c.log) {
            EXPECT_TRUE(log.Contains(eLogLevel::Error, c.log));
        }
    }
}

TEST_F(ResLocalFilesHelperNewTest, LoadsARigWithItsAnimations)
{
    // The rig has no slots and so needs no pictures. "normal_1" has neither a duration nor bones,
    // yet it has to be found by name after loading.
    auto bytes = engine::RigBuilder::Build(R"({"name":"chenmo","bones":[{"name":"root"}],"animations":[{"name":"normal","duration":1},{"name":"normal_1"}]})", {});
    ASSERT_TRUE(bytes) << bytes.Error();
    Write(PackagedDir() + "role/chenmo.rigi", *bytes);
    auto a = Single(eFileType::SpineObj, "12", "role/chenmo.rigi");
    ASSERT_TRUE(Await(a));
    auto rig = a->last.second.SpineObj();
    ASSERT_TRUE(rig);
    EXPECT_EQ(a->last.first, "12");
    EXPECT_EQ(rig->Name(), "chenmo");
    EXPECT_NE(rig->FindAnimation("normal_1"), nullptr);
}

TEST_F(ResLocalFilesHelperNewTest, PackagedAssetReads)
{
    Write(AssetsDir() + "CS/FilesCache/empty.txt", "");
    Write(AssetsDir() + "config.json", "{\"a\":1}");
    // Both kinds of read share `fails`, so the waits below count 1, 2, 3 across them. The
    // callbacks refer to these locals, so each request has to be answered before the test ends.
    std::vector<std::string> texts, fails;
    std::vector<std::vector<uint8_t>> bytes;
    // `Name` is relative to the root of the packaged assets, not to CS/FilesCache, which is why
    // the first read spells that folder out.
    auto text = [&](std::string name) {
        auto msg = std::make_shared<MsgStreamFile<std::string>>();
        msg->MsgId = ChannelRes::GetAssetsTxt;
        msg->Name = std::move(name);
        msg->ActionSuc = [&](std::string t) { texts.push_back(t); };
        msg->ActionFail = [&](std::string e) { fails.push_back(e); };
        center->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    };
    auto raw = [&](std::string name) {
        auto msg = std::make_shared<MsgStreamFile<std::vector<uint8_t>>>();
        msg->MsgId = ChannelRes::GetAssetsByteArray;
        msg->Name = std::move(name);
        msg->ActionSuc = [&](std::vector<uint8_t> b) { bytes.push_back(b); };
        msg->ActionFail = [&](std::string e) { fails.push_back(e); };
        center->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    };

    text("CS/FilesCache/empty.txt");
    ASSERT_TRUE(RunUntil([&] { return texts.size() == 1; }));
    EXPECT_EQ(texts[0], "") << "an empty file is a success with an empty text";

    raw("config.json");
    ASSERT_TRUE(RunUntil([&] { return bytes.size() == 1; }));
    EXPECT_EQ(std::string(bytes[0].begin(), bytes[0].end()), "{\"a\":1}");

    log.Clear();
    text("missing.json");
    ASSERT_TRUE(RunUntil([&] { return fails.size() == 1; }));
    EXPECT_TRUE(log.Contains(eLogLevel::Error, ",路径：" + AssetsDir() + "missing.json"));

    log.Clear();
    raw("missing.bin");
    ASSERT_TRUE(RunUntil([&] { return fails.size() == 2; }));
    EXPECT_FALSE(log.Contains(",路径：")) << "the byte read logs the error text alone";
    // The count covers lines of every level, so a failed byte read may add nothing beyond its one
    // error line.
    EXPECT_EQ(log.Lines().size(), 1u);

    raw("../../outside.bin");
    ASSERT_TRUE(RunUntil([&] { return fails.size() == 3; }));
    EXPECT_TRUE(log.Contains("拒绝读取资源目录以外的路径："));
    // Neither failures nor the refused path may also report success: each list still holds just
    // its one earlier result.
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(bytes.size(), 1u);
}

TEST_F(ResLocalFilesHelperNewTest, MultiFileLoadsReadOnlyTheDataDirectory)
{
    Write(DataDir() + "a.txt", "A");
    Write(DataDir() + "b.txt", "B");
    Write(PackagedDir() + "c.txt", "C");
    std::vector<std::map<std::string, ResObject>> results;
    // Each answer appends one map, so the size of `results` shows how many requests were answered,
    // and a request that is never answered leaves it unchanged.
    auto multi = [&](eFileType type, std::map<std::string, std::string> paths) {
        auto msg = std::make_shared<MsgResMuitiFilesInfo>();
        msg->FileType = type;
        msg->MultiPaths = std::move(paths);
        msg->MultiResCallBack = [&](std::map<std::string, ResObject> m) { results.push_back(std::move(m)); };
        center->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    };

    multi(eFileType::Text, { { "1", "a.txt" }, { "2", "b.txt" }, { "3", "c.txt" }, { "4", "../x.txt" } });
    ASSERT_TRUE(RunUntil([&] { return results.size() == 1; }));
    // Of four entries, "1" and "2" are in the data directory. "3" exists only as a packaged file
    // and "4" is refused, and both are left out of the map, not stored as null. The size is
    // asserted first because operator[] below would insert a missing key.
    ASSERT_EQ(results[0].size(), 2u) << "packaged-only and refused entries are missing";
    EXPECT_EQ(*results[0]["1"].Text(), "A");
    EXPECT_EQ(*results[0]["2"].Text(), "B");
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "\n" + GlobalPath::GetDataDirectoryFilesCachePath(true) + "c.txt"));

    multi(eFileType::Text, { { "1", "nope1" }, { "2", "nope2" } });
    ASSERT_TRUE(RunUntil([&] { return results.size() == 2; }));
    EXPECT_TRUE(results[1].empty()) << "all failing still answers, once, with an empty map";

    multi(eFileType::Text, {});
    EXPECT_EQ(results.size(), 2u) << "not answered before the request returns";
    ASSERT_TRUE(RunUntil([&] { return results.size() == 3; }));

    log.Clear();
    // An unsupported type drops the whole request, although a.txt exists: there is no answer, not
    // even the empty map that failed reads give.
    multi(eFileType::Default, { { "1", "a.txt" } });
    Settle();
    EXPECT_EQ(results.size(), 3u);
    EXPECT_TRUE(log.Contains("未设定所获取文件类型Default"));

    Write(DataDir() + "p.png", restest::Png());
    multi(eFileType::Texture, { { "p", "p.png" } });
    ASSERT_TRUE(RunUntil([&] { return results.size() == 4; }));
    ASSERT_TRUE(results[3]["p"].Texture());
    // The multi-file message sets no ExtInfo here, yet the texture is readable, the opposite of a
    // single request with an empty ExtInfo.
    EXPECT_TRUE(results[3]["p"].Texture()->IsReadable()) << "multi loads give readable textures";
}

TEST_F(ResLocalFilesHelperNewTest, ManyRequestsInFlightEachAnswerOnce)
{
    // Widths run from 4 to 23, one for each file, so an answer holding another request's picture
    // shows up: key "7" has to come with a width of 11.
    for (int i = 0; i < 20; ++i)
        Write(DataDir() + "bg/" + std::to_string(i) + ".png", restest::Png(4 + i, 4));
    std::vector<std::shared_ptr<restest::Answers>> all;
    for (int i = 0; i < 20; ++i)
        all.push_back(Single(eFileType::Texture, std::to_string(i), "bg/" + std::to_string(i) + ".png"));
    ASSERT_TRUE(RunUntil([&] {
        for (auto& a : all)
            if (a->count == 0)
                return false;
        return true;
    }));
    Settle();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(all[i]->count, 1);
        EXPECT_EQ(all[i]->last.first, std::to_string(i));
        ASSERT_TRUE(all[i]->last.second.Texture());
        EXPECT_EQ(all[i]->last.second.Texture()->Width(), 4 + i) << "each answer carries its own file";
    }
}

// Folder names that an address would misread unescaped: "#" starts a
// fragment, "?" a query, "%41" reads as "A", a space and Chinese need escapes.
TEST_F(ResLocalFilesHelperNewTest, OddAndChineseFolderNamesReadTheirOwnFiles)
{
    for (const std::string folder : { "a #?%41 b", "数据 目录", "100%", "x?y=1&z#w" }) {
        SCOPED_TRACE(folder);
        const std::string root = dir.File(folder) + "/";
        // The loader already exists from SetUp, so it has to follow the changed roots. The data
        // directory is held by GlobalPath and has to be taken again after each change.
        engine::Paths::SetPersistentDataPath(root + "data 数据");
        engine::Paths::SetStreamingAssetsPath(root + "assets #1");
        GlobalPath::InitPersistentDataPath();
        const std::string packaged = root + "assets #1/CS/FilesCache/";
        const std::string data = root + "data 数据/CS/FilesCache/";
        Write(packaged + "bg/p.txt", "packaged");
        Write(data + "bg/d.txt", "data");
        Write(data + "bg/d.png", restest::Png(2, 2));
        Write(root + "assets #1/config.json", "{\"a\":1}");
        // What the unescaped address "%41" would have named instead.
        Write(dir.File("a #?A b") + "/data 数据/CS/FilesCache/bg/d?.txt", "the wrong folder");

        // All three requests are sent before any is awaited; they cover the packaged directory,
        // the text fallback and the texture fallback under the same odd root.
        auto fromAssets = Single(eFileType::Text, "p", "bg/p.txt");
        auto fromData = Single(eFileType::Text, "d", "bg/d.txt");
        auto picture = Single(eFileType::Texture, "t", "bg/d.png");
        for (auto& a : { fromAssets, fromData, picture })
            ASSERT_TRUE(Await(a));
        ASSERT_TRUE(fromAssets->last.second.Text());
        EXPECT_EQ(*fromAssets->last.second.Text(), "packaged");
        ASSERT_TRUE(fromData->last.second.Text());
        EXPECT_EQ(*fromData->last.second.Text(), "data");
        ASSERT_TRUE(picture->last.second.Texture());
        EXPECT_EQ(picture->last.second.Texture()->Width(), 2);

        std::vector<std::string> texts, fails;
        auto msg = std::make_shared<MsgStreamFile<std::string>>();
        msg->MsgId = ChannelRes::GetAssetsTxt;
        msg->Name = "config.json";
        msg->ActionSuc = [&](std::string t) { texts.push_back(t); };
        msg->ActionFail = [&](std::string e) { fails.push_back(e); };
        center->SendMsg(std::static_pointer_cast<MsgBase>(msg));
        // Waiting for either outcome ends the wait at once on a failure, whose text the next check
        // can then print.
        ASSERT_TRUE(RunUntil([&] { return texts.size() + fails.size() == 1; }));
        ASSERT_EQ(texts.size(), 1u) << (fails.empty() ? "" : fails[0]);
        EXPECT_EQ(texts[0], "{\"a\":1}") << "the install's settings read as at start-up";
        std::filesystem::remove_all(dir.File("a #?A b"));
    }
}
