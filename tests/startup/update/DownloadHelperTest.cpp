/*
 * Sends download missions over the bus to the real helper and checks the files on disk, the
 * messages that come back and the requests a scripted server has seen. A package is collected in a
 * file with the prefix temp_ and appears under its own name only once it is complete, which is
 * what makes resuming possible. Caught messages pile up, so a test with more than one mission has
 * to clear them before the next.
 */
#include <gtest/gtest.h>

#include "startup/update/DownloadHelper.h"
#include "tests/engine/net/ScriptedServer.h"
#include "tests/startup/update/UpdateFixture.h"

using engine::Node;
using testkit::Catcher;
namespace fs = std::filesystem;

namespace {

// The pattern repeats every 26 bytes, so data written at a wrong offset shows unless the shift is
// a multiple of 26. Byte 4000, for example, is 'w', because 4000 % 26 is 22.
std::string Content(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 26);
    return s;
}

class DownloadHelperTest : public testkit::DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        Node::Create("Download")->AddComponent<DownloadHelper>();
        // These ids must match the ones Download puts into the mission: 6039 for done, 6040 for
        // failed and 13 for progress. A reply under another id would not be caught and the wait
        // would run out.
        logic = Node::Create("Logic")->AddComponent<Catcher<LogicBase>>(std::vector<uint16_t> { 6039, 6040 });
        ui = Node::Create("UI")->AddComponent<Catcher<UIBase>>(std::vector<uint16_t> { 13 });
        RunFrames(1);
    }
    // Sends a mission of one package and runs until it is done or failed.
    static UpdateData Package(const std::string& name, const std::string& url, int size)
    {
        UpdateData package;
        package.resname = name;
        package.url = url;
        package.filesize = size;
        package.ptype = 1;
        return package;
    }
    bool Download(const std::string& url, int size) { return Download({ Package("res_2.zip", url, size) }); }
    bool Download(std::vector<UpdateData> packages)
    {
        auto mission = std::make_shared<MsgDownload>();
        mission->DownData = std::move(packages);
        mission->BackDoneID = 6039;
        mission->ProgressInfoID = 13;
        mission->ErrorID = 6040;
        logic->SendMsg(std::static_pointer_cast<MsgBase>(mission));
        // True only means that a reply came, good or bad, so callers look at its MsgId. A reply
        // left over from an earlier mission would end the wait at once.
        return RunUntil([&] { return !logic->got.empty(); }, 20);
    }
    fs::path Saved() const { return fs::path(GlobalPath::GetDataDirectoryFilesCachePath(false)) / "res_2.zip"; }
    // Has to be the name the helper gives an unfinished file, since tests place partial content
    // here for it to pick up.
    fs::path Temp() const { return fs::path(GlobalPath::GetDataDirectoryFilesCachePath(false)) / "temp_res_2.zip"; }

    testkit::ScriptedServer server;
    Catcher<LogicBase>* logic = nullptr;
    Catcher<UIBase>* ui = nullptr;
};

// Serves `content` honouring Range when `honour` is set.
testkit::ScriptedServer::Handler Serve(std::string content, bool honour, long forcedStart = -1)
{
    return [content, honour, forcedStart](const httplib::Request& req, httplib::Response& res) {
        auto range = req.get_header_value("Range");
        // The library would cut the answer to the asked range by itself;
        // this server decides on its own what it sends.
        const_cast<httplib::Request&>(req).ranges.clear();
        size_t from = 0;
        // A request without a Range, or one from byte 0, gets the whole content with status 200. A
        // forcedStart of 0 or more replaces the start that was asked for, which gives a
        // well-formed answer for the wrong place.
        if (honour && std::sscanf(range.c_str(), "bytes=%zu-", &from) == 1 && from > 0) {
            size_t start = forcedStart >= 0 ? static_cast<size_t>(forcedStart) : from;
            res.status = 206;
            // The last position in Content-Range is inclusive: 10000 bytes asked for from 4000
            // give "bytes 4000-9999/10000".
            res.set_header("Content-Range",
                "bytes " + std::to_string(start) + "-" + std::to_string(content.size() - 1) + "/" + std::to_string(content.size()));
            res.set_content(content.substr(start), "application/octet-stream");
            return;
        }
        res.set_content(content, "application/octet-stream");
    };
}

} // namespace

TEST_F(DownloadHelperTest, AnInterruptedTransferResumesFromTheTemporaryFile)
{
    std::string content = Content(10000);
    // With 4000 of 10000 bytes in place, the helper should ask only for the rest and append it.
    testkit::WriteAll(Temp(), content.substr(0, 4000));
    server.On(Serve(content, true));
    ASSERT_TRUE(Download(server.Url("/res_2.zip"), 10000));
    ASSERT_EQ(logic->got[0]->MsgId, 6039);
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Header("Range"), "bytes=4000-");
    EXPECT_TRUE(testkit::ReadAll(Saved()) == content);
    EXPECT_FALSE(fs::exists(Temp()));
    auto progress = ui->All<MsgDownProgress>(13);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back()->Progress, 1.0f);
    // The reported length is that of the whole package, not of the 6000 bytes transferred this
    // time.
    EXPECT_EQ(logic->All<MsgDownDone>(6039)[0]->Length, 10000);
}

TEST_F(DownloadHelperTest, AWholeAnswerRestartsTheFileAndAWrongRangeFails)
{
    std::string content = Content(5000);
    // None of the X bytes occur in the real content, so appending the full answer or keeping the
    // old start would spoil the comparison.
    testkit::WriteAll(Temp(), std::string(3000, 'X'));
    server.On(Serve(content, false)); // ignores Range: 200 with everything
    ASSERT_TRUE(Download(server.Url("/res_2.zip"), 5000));
    EXPECT_TRUE(testkit::ReadAll(Saved()) == content);

    // The finished file has to go, or the second mission would skip the download and never meet
    // the wrong range.
    fs::remove(Saved());
    logic->got.clear();
    testkit::WriteAll(Temp(), content.substr(0, 1000));
    // The helper holds 1000 bytes and asks for the rest from there, but the answer starts at 500;
    // appending it would repeat 500 bytes.
    server.On(Serve(content, true, 500)); // a partial answer from the wrong place
    ASSERT_TRUE(Download(server.Url("/res_2.zip"), 5000));
    ASSERT_EQ(logic->got[0]->MsgId, 6040);
    EXPECT_FALSE(fs::exists(Saved()));
    // The temporary file is emptied rather than removed, so there are no old bytes left for a
    // later attempt to resume from.
    EXPECT_EQ(fs::file_size(Temp()), 0u);
    EXPECT_TRUE(log.Contains("下载文件报错"));
}

TEST_F(DownloadHelperTest, AStoredPackageIsSkippedWithoutARequest)
{
    // The text is 12 bytes long, the very size the package declares below.
    testkit::WriteAll(Saved(), "already here");
    ASSERT_TRUE(Download(server.Url("/res_2.zip"), 12));
    EXPECT_EQ(logic->got[0]->MsgId, 6039);
    EXPECT_EQ(server.Count(), 0u);
    EXPECT_TRUE(log.Contains("文件已经存在，跳过下载"));
}

TEST_F(DownloadHelperTest, AnHttpErrorIsReportedWithItsText)
{
    server.Reply("missing", 404);
    ASSERT_TRUE(Download(server.Url("/res_2.zip"), 10));
    ASSERT_EQ(logic->got[0]->MsgId, 6040);
    EXPECT_FALSE(logic->All<MsgDownDone>(6040)[0]->ErrorMsg.empty());
    RunFor(1); // the mission ends after its last progress report
    EXPECT_TRUE(log.Contains("下载文件不完整或者下载出错了"));
}

TEST_F(DownloadHelperTest, AFirstPackageIsMeasuredAgainstItsOwnSize)
{
    // Measured against the mission's total (both packages), the complete
    // temporary file of the first would be fetched again.
    std::string first = Content(3000), second = Content(5000);
    testkit::WriteAll(Temp(), first);
    server.On(Serve(second, true));
    ASSERT_TRUE(Download({ Package("res_2.zip", server.Url("/res_2.zip"), 3000), Package("dat_2.zip", server.Url("/dat_2.zip"), 5000) }));
    ASSERT_EQ(logic->got[0]->MsgId, 6039);
    auto seen = server.Requests();
    // Only the second package is requested. The 3000 bytes already in the temporary file are all
    // of the first, which just gets its final name.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/dat_2.zip");
    EXPECT_TRUE(testkit::ReadAll(Saved()) == first);
    // The length covers the whole mission, 3000 + 5000, although 3000 of those bytes were already
    // on disk.
    EXPECT_EQ(logic->All<MsgDownDone>(6039)[0]->Length, 8000);
}

TEST_F(DownloadHelperTest, UnsafePackageNamesAreRefusedBeforeAnyFileIsTouched)
{
    // A file two folders above the cache folder, which a name with ".." would reach.
    const fs::path cache = GlobalPath::GetDataDirectoryFilesCachePath(false);
    const fs::path victim = cache.parent_path().parent_path() / "victim.txt";
    testkit::WriteAll(victim, "keep me");
    server.On(Serve("payload", true));
    // Lists each path below the data folder. Taken before and after a mission, the lists differ if
    // an entry was created, renamed or removed; changed contents would not show, so the victim
    // file is read separately.
    auto before = [&] {
        std::vector<std::string> all;
        for (auto& e : fs::recursive_directory_iterator(data.Path()))
            all.push_back(e.path().string());
        return all;
    };
    // Besides steps to a parent folder, the names cover subfolders, dot names, an empty name,
    // absolute paths and a line break. The drive letter and the backslash are ordinary characters
    // in a POSIX file name, so refusing them can't be left to the platform's path parsing.
    for (const char* name : { "../../victim.txt", "../../../probe-escape.zip", "sub/dir.zip", "..", ".", ".hidden.zip", "",
             "/abs.zip", "C:evil.zip", "a\\b.zip", "line\nbreak.zip" }) {
        logic->got.clear();
        auto files = before();
        ASSERT_TRUE(Download({ Package(name, server.Url("/x.zip"), 7) })) << name;
        ASSERT_EQ(logic->got[0]->MsgId, 6040) << name;
        EXPECT_NE(logic->All<MsgDownDone>(6040)[0]->ErrorMsg.find("资源包名称不安全"), std::string::npos) << name;
        EXPECT_EQ(before(), files) << name;
        EXPECT_EQ(testkit::ReadAll(victim), "keep me") << name;
    }
    EXPECT_EQ(server.Count(), 0u) << "nothing was asked for";
    std::error_code ec;
    EXPECT_FALSE(fs::exists(cache.parent_path().parent_path().parent_path() / "probe-escape.zip", ec));
}

TEST_F(DownloadHelperTest, AnAnswerOfTheWrongSizeFailsAndIsNotKept)
{
    struct Case {
        size_t served;
        int declared;
        const char* why;
    };
    for (auto [served, declared, why] : std::initializer_list<Case> {
             { 900, 1000, "shorter than the package" },
             { 200000, 1000, "longer than the package" },
         }) {
        logic->got.clear();
        // The answer is complete as far as HTTP can tell, because its length matches the bytes
        // sent. Only the size declared by the package reveals the mismatch.
        server.On(Serve(Content(served), false));
        ASSERT_TRUE(Download(server.Url("/res_2.zip"), declared)) << why;
        ASSERT_EQ(logic->got[0]->MsgId, 6040) << why;
        EXPECT_EQ(logic->All<MsgDownDone>(6040)[0]->ErrorMsg, "下载的文件大小与资源包不符") << why;
        EXPECT_FALSE(fs::exists(Saved())) << why;
        // Unlike after a wrong range, the temporary file is removed altogether, so the next case
        // starts with nothing on disk.
        EXPECT_FALSE(fs::exists(Temp())) << why;
    }
}
