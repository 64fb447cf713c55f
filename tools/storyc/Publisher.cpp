/*
 * Compares two packaged builds by MD5 and packs what changed into zips that lead from the old
 * version to the new one. ReadBuild turns each folder into its versions and a map of digests.
 * Publish sorts the differences into data and resource files, checks the versions, and for each
 * kind with changes writes a zip with WriteZip and an entry for packages.json. The version checks
 * run before the output folder is touched, and the list is saved last, so a failure on the way
 * leaves the old list as it was.
 */
#include "tools/storyc/Publisher.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "engine/json/Json.h"
#include "engine/platform/AtomicFile.h"
#include "net/payload/MD5Utils.h"
#include "story/PublishedPackages.h"
#include "story/UpdateRecords.h"

namespace fs = std::filesystem;

namespace storyc {

namespace {

using engine::Result;

// Has the shape PackageWriter gives config.json; the two have to change together.
struct PackagedConfig {
    PackResConfigData LocalResInfo;
    DS_JSON(LocalResInfo)
};

struct Build {
    PackResConfigData versions;
    std::map<std::string, std::string> md5; // path below FilesCache → digest
    fs::path cache;
};

Result<Build> ReadBuild(const std::string& assets)
{
    Build build;
    auto config = engine::AtomicFile::Read((fs::path(assets) / "config.json").string());
    if (!config)
        return Result<Build>::Fail(assets + ": no config.json (is it a packaged-assets folder?)");
    auto parsed = engine::json::Parse<PackagedConfig>(config.Value());
    if (!parsed)
        return Result<Build>::Fail(assets + "/config.json: " + parsed.Error());
    build.versions = parsed->LocalResInfo;
    build.cache = fs::path(assets) / "CS" / "FilesCache";
    std::error_code ec;
    if (!fs::is_directory(build.cache, ec))
        return Result<Build>::Fail(assets + ": no CS/FilesCache folder");
    for (auto it = fs::recursive_directory_iterator(build.cache, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinks are passed over, so a link in the cache is neither compared nor packed.
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        auto digest = MD5Utils::Md5OfFile(it->path().string());
        if (!digest)
            return Result<Build>::Fail(digest.Error());
        // The key is relative with forward slashes, so the same file matches across both builds,
        // the names in DataFiles and the paths in the zip.
        build.md5[it->path().lexically_relative(build.cache).generic_string()] = digest.Value();
    }
    // An error while walking also ends the loop, so it is told apart from the normal end here.
    if (ec)
        return Result<Build>::Fail(build.cache.string() + ": " + ec.message());
    return build;
}

// Reads the leading integer: "12" gives 12 and "1.2" gives 1, so going from "1.2" to "1.3" does
// not count as growth. Text that starts with no number, or with one too large for int, gives 0.
int Version(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

// Writes the files (paths below `cache`) into a zip at `path`, in name order
// with a fixed time, so the same files always give the same package.
engine::Status WriteZip(const fs::path& path, const fs::path& cache, const std::vector<std::string>& files)
{
    const fs::path temp = path.string() + ".part";
    std::error_code ec;
    // ZIP_EXCL refuses an existing file, so a .part left by a stopped run has to go first.
    fs::remove(temp, ec);
    int error = 0;
    zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!zip)
        return engine::Status::Fail("cannot create " + temp.string());
    for (const auto& name : files) {
        // The source only refers to the file; libzip reads the content in zip_close, so the files
        // must stay in place until then.
        zip_source_t* source = zip_source_file(zip, (cache / name).c_str(), 0, 0);
        if (!source) {
            zip_discard(zip);
            return engine::Status::Fail("cannot read " + (cache / name).string());
        }
        // On success the archive owns the source; on failure it is still the caller's to free.
        zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return engine::Status::Fail("cannot add " + name + ": " + zip_strerror(zip));
        }
        zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), 1767225600, 0); // 2026-01-01
    }
    if (zip_close(zip) != 0) {
        std::string why = zip_strerror(zip);
        zip_discard(zip);
        return engine::Status::Fail("cannot write " + temp.string() + ": " + why);
    }
    fs::rename(temp, path, ec);
    if (ec)
        return engine::Status::Fail("cannot write " + path.string() + ": " + ec.message());
    return {};
}

} // namespace

Result<std::vector<PublishedFile>> Publisher::Publish(const PublishRequest& request)
{
    using R = Result<std::vector<PublishedFile>>;
    auto before = ReadBuild(request.oldAssets);
    if (!before)
        return R::Fail(before.Error());
    auto after = ReadBuild(request.newAssets);
    if (!after)
        return R::Fail(after.Error());

    // The new build's list decides which files are data; everything else counts as a resource.
    std::set<std::string> dataNames;
    for (const auto& file : after->versions.DataFiles)
        dataNames.insert(file.filename);
    std::vector<std::string> changedData, changedRes;
    // Walks the new build only, so a file that exists just in the old one goes into no package.
    for (const auto& [name, digest] : after->md5) {
        auto old = before->md5.find(name);
        if (old != before->md5.end() && old->second == digest)
            continue;
        (dataNames.count(name) ? changedData : changedRes).push_back(name);
    }
    for (const auto& name : dataNames)
        if (!after->md5.count(name))
            return R::Fail(request.newAssets + ": the data-file list names " + name + ", which the build does not have");

    struct Kind {
        int ptype;
        const char* prefix;
        int from, to;
        const char* versionKey;
        std::vector<std::string>* files;
    };
    Kind kinds[] = {
        { 1, "res", Version(before->versions.ResVersion), Version(after->versions.ResVersion), "res", &changedRes },
        { 2, "dat", Version(before->versions.DatVersion), Version(after->versions.DatVersion), "dat", &changedData },
    };
    // Going from 3 to 3 or to 2 with changed files stops here, while a kind without changes may
    // keep its version.
    for (const auto& kind : kinds)
        if (!kind.files->empty() && kind.to <= kind.from)
            return R::Fail(std::to_string(kind.files->size()) + " " + (kind.ptype == 2 ? "data" : "resource") + " file(s) changed (" + kind.files->front()
                + " …) but \"@version " + kind.versionKey + "=\" did not grow (" + std::to_string(kind.from) + " → " + std::to_string(kind.to) + ")");

    std::error_code ec;
    fs::create_directories(request.outFolder, ec);
    if (ec)
        return R::Fail("cannot create " + request.outFolder + ": " + ec.message());
    const fs::path listPath = fs::path(request.outFolder) / "packages.json";
    PublishedPackageList list;
    // A list that cannot be read or parsed is an error rather than a fresh start, since writing a
    // new one would lose the earlier packages.
    if (fs::exists(listPath, ec)) {
        auto text = engine::AtomicFile::Read(listPath.string());
        auto parsed = text ? engine::json::Parse<PublishedPackageList>(text.Value()) : Result<PublishedPackageList>::Fail(text.Error());
        if (!parsed)
            return R::Fail(listPath.string() + ": " + parsed.Error());
        list = std::move(parsed.Value());
    }

    std::vector<PublishedFile> published;
    for (const auto& kind : kinds) {
        if (kind.files->empty())
            continue;
        std::sort(kind.files->begin(), kind.files->end());
        PublishedFile out;
        out.ptype = kind.ptype;
        out.fromversion = kind.from;
        out.resversion = kind.to;
        out.files = kind.files->size();
        // The name holds kind and versions, as in dat_3_4.zip, and so identifies the step.
        out.resname = std::string(kind.prefix) + "_" + std::to_string(kind.from) + "_" + std::to_string(kind.to) + ".zip";
        const fs::path zipPath = fs::path(request.outFolder) / out.resname;
        if (auto written = WriteZip(zipPath, after->cache, *kind.files); !written)
            return R::Fail(written.Error());
        auto digest = MD5Utils::Md5OfFile(zipPath.string());
        if (!digest)
            return R::Fail(digest.Error());
        out.md5 = digest.Value();
        out.bytes = static_cast<long long>(fs::file_size(zipPath, ec));
        // filesize is an int, so 2147483647 bytes is the largest size it can hold.
        if (out.bytes > 0x7fffffffLL)
            return R::Fail(out.resname + " is larger than 2 GiB; publish in smaller steps");

        PublishedPackage entry;
        entry.ptype = kind.ptype;
        entry.fromversion = kind.from;
        entry.resversion = kind.to;
        entry.resname = out.resname;
        entry.filehash = out.md5;
        entry.filesize = static_cast<int>(out.bytes);
        entry.remark = request.remark;
        // Data entries carry the whole list of the new build, not just the files in this zip.
        if (kind.ptype == 2)
            entry.files = after->versions.DataFiles;
        // Publishing the same step again replaces its entry instead of adding a second one.
        std::erase_if(list.packages, [&](const PublishedPackage& p) { return p.resname == entry.resname; });
        list.packages.push_back(std::move(entry));
        published.push_back(out);
    }
    if (!published.empty())
        if (auto written = engine::AtomicFile::Write(listPath.string(), engine::json::Write(list) + "\n"); !written)
            return R::Fail(written.Error());
    return published;
}

} // namespace storyc
