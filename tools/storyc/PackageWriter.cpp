/*
 * Serialises a compiled story to JSON and puts it on disk, once for the client and, if a server
 * folder is given, once more for the server. Write sends each data file through Protect and then
 * WriteIfChanged, gathering the file list as it goes, and writes config.json after them because it
 * holds that list. The first failure ends Write and leaves the files already written in place.
 */
#include "tools/storyc/PackageWriter.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/json/Json.h"
#include "net/payload/AesEncryptUtil.h"
#include "story/UpdateRecords.h"

namespace storyc {

namespace {
    // The packaged "config.json" carries only the versions of what is packaged.
    struct PackagedConfig {
        PackResConfigData LocalResInfo;
        DS_JSON(LocalResInfo)
    };
}

PackageWriter::PackageWriter(std::optional<std::string> payloadKey)
    : mPayloadKey(std::move(payloadKey))
{
}

std::string PackageWriter::Protect(const std::string& plain) const
{
    if (!mPayloadKey)
        return plain;
    // The cipher gets the hash of the key, not the key as configured, so a reader has to derive it
    // the same way.
    return AesEncryptUtil::Encrypt(plain, AesEncryptUtil::GetHash(*mPayloadKey));
}

engine::Status PackageWriter::WriteIfChanged(const std::string& path, const std::string& bytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream old;
        old << in.rdbuf();
        if (old.str() == bytes)
            return {};
    }
    fs::create_directories(fs::path(path).parent_path(), ec);
    // The bytes go to a temporary file that is then renamed over the target, so a write that fails
    // halfway leaves the old file whole.
    std::string temp = path + ".tmp";
    {
        // The block closes the stream before the rename, which some platforms refuse for an open
        // file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return engine::Status::Fail("cannot write " + path);
        out << bytes;
        if (!out.flush())
            return engine::Status::Fail("cannot write " + path);
    }
    fs::rename(temp, path, ec);
    if (ec)
        return engine::Status::Fail("cannot write " + path + ": " + ec.message());
    return {};
}

engine::Status PackageWriter::Write(const CompiledStory& story, const std::string& assetsDir, const std::string& serverDir)
{
    namespace fs = std::filesystem;
    const fs::path cache = fs::path(assetsDir) / kLanguageFolder / kFilesCache;
    const fs::path server(serverDir);

    PackagedConfig config;
    config.LocalResInfo.ResVersion = story.resVersion;
    config.LocalResInfo.DatVersion = story.datVersion;
    config.LocalResInfo.DataFiles.push_back({ 120, StoryCompiler::kGameDataFile });

    // Protects once and writes the same bytes to both trees; an empty serverDir skips the second
    // copy.
    auto both = [&](const std::string& relative, const std::string& plain) -> engine::Status {
        std::string bytes = Protect(plain);
        if (auto s = WriteIfChanged((cache / relative).string(), bytes); !s)
            return s;
        if (!serverDir.empty())
            return WriteIfChanged((server / relative).string(), bytes);
        return {};
    };
    if (auto s = both(StoryCompiler::kGameDataFile, engine::json::Write(story.data)); !s)
        return s;
    for (const auto& [chapterid, nodes] : story.contents) {
        std::string relative = StoryCompiler::ContentFileOf(chapterid);
        if (auto s = both(relative, engine::json::Write(nodes)); !s)
            return s;
        config.LocalResInfo.DataFiles.push_back({ kChapterFileType, relative });
    }
    // config.json and rules.json bypass Protect; Publisher parses config.json as plain JSON.
    if (auto s = WriteIfChanged((fs::path(assetsDir) / "config.json").string(), engine::json::Write(config) + "\n"); !s)
        return s;
    if (!serverDir.empty())
        return WriteIfChanged((server / "rules.json").string(), story.rules.dump(1) + "\n");
    return {};
}

} // namespace storyc
