#pragma once
#include <optional>
#include <string>

#include "engine/core/Result.h"
#include "tools/storyc/StoryCompiler.h"

namespace storyc {

// Writes a compiled story: the packaged-assets tree the client reads
// ("config.json", "CS/FilesCache/" with the game-data file and one content
// file per chapter) and, apart from it, the server's story folder (rules.json
// with its own copies of the data files). Files whose bytes did not change
// are left untouched, so a rebuild does not wake up everything downstream.
class PackageWriter {
public:
    // Without a key the data files are written as plain JSON.
    PackageWriter(std::optional<std::string> payloadKey);

    engine::Status Write(const CompiledStory& story, const std::string& assetsDir, const std::string& serverDir);

    static constexpr const char* kLanguageFolder = "CS";
    static constexpr const char* kFilesCache = "FilesCache";
    static constexpr int kChapterFileType = 121;

    // Writes only when the content differs; creates the folders on the way.
    static engine::Status WriteIfChanged(const std::string& path, const std::string& bytes);

private:
    std::string Protect(const std::string& plain) const;

    std::optional<std::string> mPayloadKey;
};

} // namespace storyc
