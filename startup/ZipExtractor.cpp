/*
 * Unpacks a zip from memory or from a file into an existing folder, changing that folder only
 * after every entry has been read. Extract and ExtractFile differ just in how they open the
 * archive; both hand it to ExtractArchive, which works in passes. It checks and lists all entries,
 * compares their total size with the free space, unpacks the files into the staging folder,
 * creates the listed folders in the target and lets MoveIntoPlace rename the files across. The
 * order matters: a refusal in the earlier passes returns before the target is touched, and the
 * staging folder is removed on every return.
 */
#include "startup/ZipExtractor.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

bool ZipExtractor::IsSafeEntryName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false; // a drive letter
    if (name.find('\0') != std::string_view::npos)
        return false;
    // Both separators count: an archive made on another system may use either.
    size_t start = 0;
    // The `<=` lets a name ending in a separator finish normally: for "a/" the second round starts
    // at 2, the size, finds an empty part and breaks. Empty parts, as in "a//b", are accepted.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Only a whole part equal to ".." is refused, so "a/..b" and "a/b..txt" pass while
        // "a/../b" does not.
        if (part == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}

namespace {

// Lets unique_ptr close the archive on every return path. Discarding closes it without writing
// anything back, which suits an archive that is only read.
struct ArchiveCloser {
    void operator()(zip_t* z) const
    {
        if (z)
            zip_discard(z);
    }
};

bool IsSymlinkEntry(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0)
        return false;
    // The upper half of the attributes holds a file mode only when the entry was made on Unix; for
    // other systems the bits mean something else and are not tested.
    if (opsys != ZIP_OPSYS_UNIX)
        return false;
    // For example, attributes 0xA1FF0000 shift down to 0xA1FF, octal 120777, which is a symbolic
    // link with mode 777.
    mode_t mode = static_cast<mode_t>(attributes >> 16);
    return S_ISLNK(mode);
}

// The entry's path below the folder must stay below it even through links
// already on disk (a folder of the target that links elsewhere).
bool StaysInside(const fs::path& root, const fs::path& destination)
{
    std::error_code ec;
    // Resolves links in the part of the path that exists and tidies the rest by text alone, so a
    // destination not yet created can be tested too.
    fs::path resolved = fs::weakly_canonical(destination, ec);
    if (ec)
        return false;
    // The root must already be canonical, or this textual comparison would fail. With root
    // /data/game and a link /data/game/out to /tmp, the file out/x resolves to /tmp/x; its
    // relative path is ../../tmp/x and is refused.
    auto rel = resolved.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

// On a POSIX system a backslash is an ordinary character in a file name, so without this "a\b.txt"
// would become one oddly named file instead of b.txt in folder a.
std::string Normalised(std::string_view name)
{
    std::string s(name);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

} // namespace

namespace {

// Whole mebibytes, rounded down: 1572864 bytes give "1". Used for the message only; the space
// check compares bytes.
std::string MiB(uint64_t bytes) { return std::to_string(bytes / 1048576); }

int64_t SystemFreeSpace(const std::string& folder)
{
    std::error_code ec;
    auto info = fs::space(folder, ec);
    return ec ? -1 : static_cast<int64_t>(info.available);
}

// Moves every file of the staging folder to the same place under the root.
engine::Status MoveIntoPlace(const fs::path& stage, const fs::path& root, std::vector<std::string>* moved)
{
    std::error_code ec;
    // The list is completed before the first rename, because moving files out of a folder while
    // iterating over it could skip entries.
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(stage, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    if (ec)
        return engine::Status::Fail("读取解压目录失败: " + ec.message());
    for (const auto& from : files) {
        fs::path to = root / from.lexically_relative(stage);
        fs::create_directories(to.parent_path(), ec);
        if (ec)
            return engine::Status::Fail("创建目录失败: " + to.parent_path().string() + " " + ec.message());
        // Checked again just before the move, since the disk may have changed since the first
        // pass. symlink_status looks at the link itself, so an existing link at the destination is
        // refused even if it points inside the root.
        if (!StaysInside(root, to) || fs::is_symlink(fs::symlink_status(to, ec)))
            return engine::Status::Fail("压缩包含有不安全的路径: " + from.lexically_relative(stage).string());
        // A rename replaces an existing file of that name and copies no data. It needs both paths
        // on one file system, which is why the staging folder lies beside the target.
        fs::rename(from, to, ec);
        if (ec)
            return engine::Status::Fail("写入文件失败: " + to.string() + " " + ec.message());
        // Added file by file, so after a failure half-way the list still names exactly what was
        // moved.
        if (moved)
            moved->push_back(from.lexically_relative(stage).generic_string());
    }
    return {};
}

engine::Status ExtractArchive(zip_t* zip, const std::string& targetDirectory, std::atomic<float>* progress, std::vector<std::string>* moved)
{
    std::error_code ec;
    // StaysInside compares against this path, so links in the target's own path are resolved here
    // once.
    fs::path root = fs::canonical(targetDirectory, ec);
    if (ec)
        return engine::Status::Fail("指定的目录: " + targetDirectory + " 不存在!");

    struct Entry {
        zip_uint64_t index;
        std::string name;
        bool directory;
        zip_uint64_t size;
    };
    std::vector<Entry> entries;
    zip_uint64_t total = 0;
    zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return engine::Status::Fail("压缩包条目读取失败: " + std::to_string(i));
        std::string name = st.name;
        if (!ZipExtractor::IsSafeEntryName(name) || IsSymlinkEntry(zip, static_cast<zip_uint64_t>(i)))
            return engine::Status::Fail("压缩包含有不安全的路径: " + name);
        std::string norm = Normalised(name);
        fs::path destination = root / fs::path(norm).relative_path();
        if (!StaysInside(root, destination))
            return engine::Status::Fail("压缩包含有不安全的路径: " + name);
        // Zip marks a folder by a trailing slash. The test uses the normalised name, so "dir\"
        // counts as a folder as well.
        bool directory = !norm.empty() && norm.back() == '/';
        // An entry without a recorded size counts as 0 and fails later as soon as it yields a
        // byte.
        zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        entries.push_back({ static_cast<zip_uint64_t>(i), norm, directory, size });
        total += size;
    }

    // What the archive says it unpacks to must fit, with room to spare.
    int64_t (*freeSpace)(const std::string&) = ZipExtractor::FreeSpace ? ZipExtractor::FreeSpace : SystemFreeSpace;
    int64_t available = freeSpace(root.string());
    // A negative answer means unknown and skips the check. With 50 MiB of entries, 60 MiB are
    // needed: 59 MiB free is refused, exactly 60 passes.
    if (available >= 0 && total + ZipExtractor::kSpareBytes > static_cast<uint64_t>(available))
        return engine::Status::Fail(std::string(ZipExtractor::NO_SPACE) + "，游戏资源需要空间：" + MiB(total + ZipExtractor::kSpareBytes)
            + "mb, 当前可用空间：" + MiB(static_cast<uint64_t>(available)) + "mb。请删除部分文件再重新运行游戏");

    const fs::path stage = ZipExtractor::StagingFolder(root.string());
    fs::remove_all(stage, ec); // what a crash left there
    fs::create_directories(stage, ec);
    if (ec)
        return engine::Status::Fail("创建目录失败: " + stage.string() + " " + ec.message());
    // Removes the staging folder on every return below, success included. It refers to `stage`, so
    // it must be declared after it and thus be destroyed first.
    struct StageRemover {
        const fs::path& stage;
        ~StageRemover()
        {
            std::error_code ignored;
            fs::remove_all(stage, ignored);
        }
    } remover { stage };

    zip_uint64_t written = 0;
    std::vector<char> buffer(ZipExtractor::kBufferSize);
    std::vector<const Entry*> folders; // made in the target only once every file has been read whole
    for (auto& entry : entries) {
        fs::path destination = stage / fs::path(entry.name).relative_path();
        if (entry.directory) {
            folders.push_back(&entry);
            continue;
        }
        fs::create_directories(destination.parent_path(), ec);
        if (ec)
            return engine::Status::Fail("创建目录失败: " + destination.parent_path().string() + " " + ec.message());
        zip_file_t* file = zip_fopen_index(zip, entry.index, 0);
        if (!file)
            return engine::Status::Fail("压缩包条目打开失败: " + entry.name);
        std::ofstream out(destination, std::ios::binary | std::ios::trunc);
        if (!out) {
            zip_fclose(file);
            return engine::Status::Fail("写入文件失败: " + destination.string());
        }
        zip_uint64_t entryBytes = 0;
        for (;;) {
            zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
            if (n < 0) {
                // A checksum that does not match ends here too.
                std::string why = zip_error_strerror(zip_file_get_error(file));
                zip_fclose(file);
                return engine::Status::Fail("解压条目失败: " + entry.name + " " + why);
            }
            if (n == 0)
                break;
            entryBytes += static_cast<zip_uint64_t>(n);
            // Tested before the write, so an entry recorded as 100 bytes that yields more is
            // stopped before the excess reaches the disk. This also holds the unpacked amount to
            // the total the space check was made with.
            if (entryBytes > entry.size) {
                zip_fclose(file);
                return engine::Status::Fail("解压条目失败: " + entry.name + " 大小与记录不符");
            }
            out.write(buffer.data(), n);
            if (!out) {
                zip_fclose(file);
                return engine::Status::Fail("写入文件失败: " + destination.string());
            }
            written += static_cast<zip_uint64_t>(n);
            // An archive of empty files has a total of 0 and must not divide by it. The factor
            // keeps 1.0 for the end, after the move: 50 of 200 bytes show as 0.24975.
            if (progress && total > 0)
                progress->store(static_cast<float>(static_cast<double>(written) / static_cast<double>(total)) * 0.999f);
        }
        zip_fclose(file);
        out.close();
        // Closing flushes the stream, so a full disk may show only now. The size test catches an
        // entry that ended short of its record.
        if (!out || entryBytes != entry.size)
            return engine::Status::Fail("写入文件失败: " + destination.string());
        if (ZipExtractor::AfterEntryForTests)
            ZipExtractor::AfterEntryForTests(entry.name);
    }
    // MoveIntoPlace carries only regular files, so folders that are empty in the archive exist in
    // the target only because of this loop.
    for (const Entry* folder : folders) {
        fs::create_directories(root / fs::path(folder->name).relative_path(), ec);
        if (ec)
            return engine::Status::Fail("创建目录失败: " + folder->name + " " + ec.message());
    }
    if (auto status = MoveIntoPlace(stage, root, moved); !status)
        return status;
    if (progress)
        progress->store(1.0f);
    return {};
}

} // namespace

std::string ZipExtractor::StagingFolder(const std::string& targetDirectory)
{
    fs::path target = fs::path(targetDirectory);
    // Without this, "a/FilesCache/" would have an empty file name and the result would be
    // "a/FilesCache/..unzip", inside the target instead of beside it.
    if (!target.has_filename())
        target = target.parent_path();
    return (target.parent_path() / ("." + target.filename().string() + ".unzip")).string();
}

engine::Status ZipExtractor::Extract(std::string_view archive, const std::string& targetDirectory, std::atomic<float>* progress,
    std::vector<std::string>* written)
{
    std::error_code ec;
    if (!fs::is_directory(targetDirectory, ec))
        return engine::Status::Fail("指定的目录: " + targetDirectory + " 不存在!");

    // libzip opens an empty buffer as a new, empty archive; a file on disk
    // that is empty is no archive at all.
    constexpr size_t kEndRecordSize = 22;
    if (archive.size() < kEndRecordSize)
        return engine::Status::Fail("不是有效的压缩包");

    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the bytes with the caller; libzip reads them in place, so
    // `archive` must stay valid until the extraction returns.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (!source) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return engine::Status::Fail("不是有效的压缩包: " + text);
    }
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        // An opened archive owns its source, but after a failed open the source is still ours to
        // free.
        zip_source_free(source);
        // The text belongs to the error object and must be copied before zip_error_fini releases
        // it.
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return engine::Status::Fail("不是有效的压缩包: " + text);
    }
    zip_error_fini(&error);
    return ExtractArchive(zip.get(), targetDirectory, progress, written);
}

engine::Status ZipExtractor::ExtractFile(const std::string& archivePath, const std::string& targetDirectory,
    std::atomic<float>* progress, std::vector<std::string>* written)
{
    std::error_code ec;
    if (!fs::is_directory(targetDirectory, ec))
        return engine::Status::Fail("指定的目录: " + targetDirectory + " 不存在!");
    auto size = fs::file_size(archivePath, ec);
    if (ec)
        return engine::Status::Fail("获取文件失败: " + ec.message());
    if (size < 22)
        return engine::Status::Fail("不是有效的压缩包");
    int code = 0;
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!zip) {
        zip_error_t error;
        // Opening by path reports a bare code, which has to be wrapped in an error object to get
        // its text.
        zip_error_init_with_code(&error, code);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return engine::Status::Fail("不是有效的压缩包: " + text);
    }
    return ExtractArchive(zip.get(), targetDirectory, progress, written);
}
