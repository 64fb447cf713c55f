/*
 * Builds small archives with libzip and unpacks them with ZipExtractor into temporary folders. The
 * extractor works in stages: it checks names and free space, unpacks into a staging folder, and
 * then moves the result into place. The tests break one stage at a time, with bad names, links,
 * corrupt data, a full disk or a killed process, and check that the target folder keeps its old
 * content. Static hooks on ZipExtractor replace the free-space query and stop the work after an
 * entry.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "startup/ZipExtractor.h"
#include "tests/testkit/TestApp.h"

namespace fs = std::filesystem;

namespace {

// A name ending in '/' makes a folder entry, whose content is ignored. For a symlink entry the
// content is the path the link points to.
struct ZipEntry {
    std::string name;
    std::string content;
    bool symlink = false;
};

// Builds an archive in memory with libzip.
std::string MakeZip(const std::vector<ZipEntry>& entries)
{
    testkit::TempDir dir;
    std::string path = dir.File("a.zip");
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (auto& e : entries) {
        zip_int64_t index;
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // With a last argument of 0 libzip neither copies nor frees the buffer. It reads the
            // bytes during zip_close, so the entries must stay alive until then.
            zip_source_t* src = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
            index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        // For Unix entries the file mode sits in the upper 16 bits of the external attributes,
        // hence the shift; S_IFLNK there marks the entry as a link.
        if (e.symlink)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    // The archive is written to disk here, so the file can be read back only after this call.
    zip_close(z);
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void WriteFile(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace

TEST(ZipExtractorTest, UnpacksFoldersAndFilesWithProgressToOne)
{
    testkit::TempDir target;
    std::string big(100000, 'x');
    // CS/FilesCache has no folder entry of its own, so the extractor has to create it for the file
    // inside.
    auto archive = MakeZip({ { "CS/", "" }, { "CS/FilesCache/chapter_1.txt", "第一章" }, { "CS/big.bin", big } });
    std::atomic<float> progress { 0 };
    auto status = ZipExtractor::Extract(archive, target.Path(), &progress);
    ASSERT_TRUE(status.Ok()) << status.Error();
    EXPECT_EQ(progress.load(), 1.0f);
    EXPECT_EQ(ReadFile(fs::path(target.Path()) / "CS/FilesCache/chapter_1.txt"), "第一章");
    EXPECT_EQ(ReadFile(fs::path(target.Path()) / "CS/big.bin"), big);
}

TEST(ZipExtractorTest, RefusesEntriesThatLeaveTheFolderAndWritesNothing)
{
    struct Case {
        std::vector<ZipEntry> entries;
        const char* what;
    };
    // A harmless ok.txt comes first in each archive. Its absence afterwards shows that the names
    // are checked before anything is put in place, not one by one while unpacking.
    for (auto& c : std::vector<Case> {
             { { { "ok.txt", "1" }, { "../evil.txt", "x" } }, "parent step" },
             { { { "ok.txt", "1" }, { "a/../../evil.txt", "x" } }, "nested parent step" },
             { { { "ok.txt", "1" }, { "a\\..\\..\\evil.txt", "x" } }, "backslash parent step" },
             { { { "ok.txt", "1" }, { "/tmp/evil.txt", "x" } }, "absolute" },
             { { { "ok.txt", "1" }, { "C:evil.txt", "x" } }, "drive letter" },
             { { { "ok.txt", "1" }, { "link", "/etc", true } }, "symbolic link entry" },
         }) {
        // The target sits one level below the temporary folder, so "../evil.txt" and
        // "a/../../evil.txt" would both land in parent, where the last check looks.
        testkit::TempDir parent;
        fs::create_directories(fs::path(parent.Path()) / "target");
        std::string target = (fs::path(parent.Path()) / "target").string();
        auto status = ZipExtractor::Extract(MakeZip(c.entries), target);
        EXPECT_FALSE(status.Ok()) << c.what;
        // The wording proves that the name check refused the archive, rather than some unrelated
        // failure.
        EXPECT_NE(status.Error().find("不安全"), std::string::npos) << c.what << ": " << status.Error();
        EXPECT_FALSE(fs::exists(fs::path(target) / "ok.txt")) << c.what;
        EXPECT_FALSE(fs::exists(fs::path(parent.Path()) / "evil.txt")) << c.what;
    }
}

TEST(ZipExtractorTest, RefusesToWriteThroughALinkAlreadyInTheFolder)
{
    testkit::TempDir outside, target;
    // The entry name "shared/evil.txt" is harmless in itself. The danger is the link already on
    // disk, so checking names alone would not catch it.
    fs::create_directory_symlink(outside.Path(), fs::path(target.Path()) / "shared");
    auto status = ZipExtractor::Extract(MakeZip({ { "shared/evil.txt", "x" } }), target.Path());
    EXPECT_FALSE(status.Ok());
    EXPECT_FALSE(fs::exists(fs::path(outside.Path()) / "evil.txt"));
}

TEST(ZipExtractorTest, MissingFolderOrBadArchiveFailsCleanly)
{
    testkit::TempDir target;
    auto missing = ZipExtractor::Extract(MakeZip({ { "a.txt", "1" } }), target.File("nope"));
    EXPECT_FALSE(missing.Ok());
    EXPECT_EQ(missing.Error(), "指定的目录: " + target.File("nope") + " 不存在!");

    // The first 30 bytes are just the fixed part of the first entry's header. The archive's
    // directory at the end is cut off, so it cannot be opened.
    for (std::string bad : { std::string(), std::string("not a zip at all"), MakeZip({ { "a.txt", "hello" } }).substr(0, 30) })
        EXPECT_FALSE(ZipExtractor::Extract(bad, target.Path()).Ok());
}

namespace {
// An archive whose entries are stored as they are, so a test can find an
// entry's bytes in it and spoil them.
std::string MakeStoredZip(const std::vector<ZipEntry>& entries)
{
    testkit::TempDir dir;
    std::string path = dir.File("s.zip");
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (auto& e : entries) {
        if (!e.name.empty() && e.name.back() == '/') {
            zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t* src = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
        zip_int64_t index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        // Stored entries appear byte for byte in the archive; compressed ones could not be found
        // by searching for their text.
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(z);
    return ReadFile(path);
}

std::vector<std::string> FilesBelow(const fs::path& root)
{
    std::vector<std::string> out;
    // A file is listed with its content, such as "first.txt=old first", and a folder by name
    // alone, so both changed bytes and new folders show up in a comparison. Sorting is needed
    // because the iteration order is unspecified.
    for (auto& e : fs::recursive_directory_iterator(root))
        out.push_back(e.path().lexically_relative(root).string() + (e.is_regular_file() ? "=" + ReadFile(e.path()) : ""));
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(ZipExtractorTest, ACorruptSecondEntryLeavesTheFolderAsItWas)
{
    testkit::TempDir target;
    WriteFile(target.File("first.txt"), "old first");
    // The folder and the good file come before the bad entry. An extractor that moved entries as
    // it went would already have changed the target by the time it met the bad one.
    auto archive = MakeStoredZip({ { "new-folder/", "" }, { "first.txt", "new first" }, { "second.txt", "SECOND-ENTRY-CONTENT" } });
    auto at = archive.find("SECOND-ENTRY-CONTENT");
    ASSERT_NE(at, std::string::npos);
    // The length stays the same, so the archive's structure is intact and the damage shows up only
    // when the entry's data is read.
    archive[at] = 'X'; // the checksum no longer matches
    auto before = FilesBelow(target.Path());
    // Runs the same archive from memory and from a file. The target must match the first snapshot
    // after both passes.
    for (bool fromFile : { false, true }) {
        testkit::TempDir dir;
        WriteFile(dir.File("bad.zip"), archive);
        auto status = fromFile ? ZipExtractor::ExtractFile(dir.File("bad.zip"), target.Path()) : ZipExtractor::Extract(archive, target.Path());
        EXPECT_FALSE(status.Ok());
        EXPECT_EQ(FilesBelow(target.Path()), before) << "nothing moved into place";
        EXPECT_FALSE(fs::exists(target.File("new-folder"))) << "not even a folder entry";
        EXPECT_FALSE(fs::exists(ZipExtractor::StagingFolder(target.Path())));
    }
}

TEST(ZipExtractorTest, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeWriting)
{
    testkit::TempDir target;
    // The 5 MiB reported are far more than the 100 bytes to unpack, yet the archive is refused:
    // the extractor wants a reserve beyond the size of the content.
    ZipExtractor::FreeSpace = [](const std::string&) -> int64_t { return 5 * 1024 * 1024; };
    auto status = ZipExtractor::Extract(MakeZip({ { "a.bin", std::string(100, 'a') } }), target.Path());
    // Put back before the ASSERT, which leaves the test on failure and would otherwise keep the
    // fake value for later tests.
    ZipExtractor::FreeSpace = nullptr;
    ASSERT_FALSE(status.Ok());
    EXPECT_NE(status.Error().find("存储空间不足"), std::string::npos) << status.Error();
    EXPECT_TRUE(fs::is_empty(target.Path()));
}

TEST(ZipExtractorTest, AProcessKilledWhileUnpackingLeavesTheOldFilesAndTheNextRunCompletes)
{
    testkit::TempDir target, dir;
    WriteFile(target.File("chapter.json"), "old chapter");
    WriteFile(dir.File("update.zip"), MakeStoredZip({ { "chapter.json", "new chapter" }, { "picture.png", "new picture" } }));

    // The child gets its own copy of the static hook, so setting it there does not stop the
    // parent's own extraction further down.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stops for good after the first entry, until the parent kills it.
        ZipExtractor::AfterEntryForTests = [](const std::string&) {
            for (;;)
                pause();
        };
        (void)ZipExtractor::ExtractFile(dir.File("update.zip"), target.Path());
        // _exit skips destructors, so the child cannot clean up the temporary folders that the
        // parent still uses, nor go on running the remaining tests.
        _exit(0);
    }
    const fs::path staged = fs::path(ZipExtractor::StagingFolder(target.Path())) / "chapter.json";
    bool reached = false;
    for (int i = 0; i < 6000 && !reached; ++i) { // up to a minute on a busy machine
        std::error_code ec;
        // "new chapter" is 11 bytes long, so the wait ends when the staged file is complete, not
        // merely created. The error code keeps a file that is not there yet from throwing.
        reached = fs::exists(staged, ec) && fs::file_size(staged, ec) == 11;
        if (!reached)
            usleep(10000);
    }
    // SIGKILL cannot be caught, so the child has no chance to tidy up and the staging folder stays
    // behind as after a real crash.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone before the folder is examined. The ASSERT comes after
    // this so that a failure leaves no paused process behind.
    waitpid(child, &status, 0);
    ASSERT_TRUE(reached) << "the unpacking never reached its first entry";

    EXPECT_EQ(ReadFile(target.File("chapter.json")), "old chapter");
    EXPECT_FALSE(fs::exists(target.File("picture.png")));
    // Starts with the staging folder of the killed run still there. That must not get in the way,
    // and the folder has to be gone once this run succeeds.
    auto again = ZipExtractor::ExtractFile(dir.File("update.zip"), target.Path());
    ASSERT_TRUE(again.Ok()) << again.Error();
    EXPECT_EQ(ReadFile(target.File("chapter.json")), "new chapter");
    EXPECT_EQ(ReadFile(target.File("picture.png")), "new picture");
    EXPECT_FALSE(fs::exists(ZipExtractor::StagingFolder(target.Path())));
}
