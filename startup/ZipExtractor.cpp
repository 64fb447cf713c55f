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
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}

namespace {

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
    if (opsys != ZIP_OPSYS_UNIX)
        return false;
    mode_t mode = static_cast<mode_t>(attributes >> 16);
    return S_ISLNK(mode);
}

// The entry's path below the folder must stay below it even through links
// already on disk (a folder of the target that links elsewhere).
bool StaysInside(const fs::path& root, const fs::path& destination)
{
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(destination, ec);
    if (ec)
        return false;
    auto rel = resolved.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

std::string Normalised(std::string_view name)
{
    std::string s(name);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

} // namespace

engine::Status ZipExtractor::Extract(std::string_view archive, const std::string& targetDirectory, std::atomic<float>* progress)
{
    std::error_code ec;
    if (!fs::is_directory(targetDirectory, ec))
        return engine::Status::Fail("指定的目录: " + targetDirectory + " 不存在!");
    fs::path root = fs::canonical(targetDirectory, ec);
    if (ec)
        return engine::Status::Fail("指定的目录: " + targetDirectory + " 不存在!");

    // libzip opens an empty buffer as a new, empty archive; a file on disk
    // that is empty is no archive at all.
    constexpr size_t kEndRecordSize = 22;
    if (archive.size() < kEndRecordSize)
        return engine::Status::Fail("不是有效的压缩包");

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (!source) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return engine::Status::Fail("不是有效的压缩包: " + text);
    }
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!zip) {
        zip_source_free(source);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return engine::Status::Fail("不是有效的压缩包: " + text);
    }
    zip_error_fini(&error);

    struct Entry {
        zip_uint64_t index;
        std::string name;
        bool directory;
        zip_uint64_t size;
    };
    std::vector<Entry> entries;
    zip_uint64_t total = 0;
    zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return engine::Status::Fail("压缩包条目读取失败: " + std::to_string(i));
        std::string name = st.name;
        if (!IsSafeEntryName(name) || IsSymlinkEntry(zip.get(), static_cast<zip_uint64_t>(i)))
            return engine::Status::Fail("压缩包含有不安全的路径: " + name);
        std::string norm = Normalised(name);
        fs::path destination = root / fs::path(norm).relative_path();
        if (!StaysInside(root, destination))
            return engine::Status::Fail("压缩包含有不安全的路径: " + name);
        bool directory = !norm.empty() && norm.back() == '/';
        zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        entries.push_back({ static_cast<zip_uint64_t>(i), norm, directory, size });
        total += size;
    }

    zip_uint64_t written = 0;
    std::vector<char> buffer(kBufferSize);
    for (auto& entry : entries) {
        fs::path destination = root / fs::path(entry.name).relative_path();
        if (entry.directory) {
            fs::create_directories(destination, ec);
            if (ec)
                return engine::Status::Fail("创建目录失败: " + destination.string() + " " + ec.message());
            continue;
        }
        fs::create_directories(destination.parent_path(), ec);
        if (ec)
            return engine::Status::Fail("创建目录失败: " + destination.parent_path().string() + " " + ec.message());
        // A link planted where the file goes would redirect the write.
        if (fs::is_symlink(fs::symlink_status(destination, ec)))
            return engine::Status::Fail("压缩包含有不安全的路径: " + entry.name);
        zip_file_t* file = zip_fopen_index(zip.get(), entry.index, 0);
        if (!file)
            return engine::Status::Fail("压缩包条目打开失败: " + entry.name);
        std::ofstream out(destination, std::ios::binary | std::ios::trunc);
        if (!out) {
            zip_fclose(file);
            return engine::Status::Fail("写入文件失败: " + destination.string());
        }
        for (;;) {
            zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
            if (n < 0) {
                zip_fclose(file);
                return engine::Status::Fail("解压条目失败: " + entry.name);
            }
            if (n == 0)
                break;
            out.write(buffer.data(), n);
            if (!out) {
                zip_fclose(file);
                return engine::Status::Fail("写入文件失败: " + destination.string());
            }
            written += static_cast<zip_uint64_t>(n);
            if (progress && total > 0)
                progress->store(static_cast<float>(static_cast<double>(written) / static_cast<double>(total)) * 0.999f);
        }
        zip_fclose(file);
    }
    if (progress)
        progress->store(1.0f);
    return {};
}
