#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

// Unpacks a zip archive into a folder, all or nothing. Safe against archives
// that try to write elsewhere: every entry is checked before anything is
// written, and an absolute name, a drive letter, a ".." step, a symbolic link
// entry, or a path that would pass through a link out of the folder refuses
// the whole archive. Entries are written into a staging folder beside the
// target and moved into place only once every entry has been read whole with
// its checksum right, so a corrupt archive, a full disk or a crash half-way
// leaves the folder as it was (a crash while the files are moved leaves some
// moved; unpacking the same archive again completes it).
class ZipExtractor {
public:
    static constexpr size_t kBufferSize = 40960;
    // Kept free beside what an archive unpacks to.
    static constexpr uint64_t kSpareBytes = 10 * 1024 * 1024;
    // How the error of an archive too large for the free space begins.
    static constexpr const char* NO_SPACE = "存储空间不足";

    // `progress` moves from 0 to 1 as bytes are written (it may be read from
    // another thread); the result carries the error text on failure.
    // `written`, when given, receives the files put in place (paths below the folder).
    static engine::Status Extract(std::string_view archive, const std::string& targetDirectory, std::atomic<float>* progress = nullptr,
        std::vector<std::string>* written = nullptr);
    // The same for an archive file, read as it is unpacked (never whole in memory).
    static engine::Status ExtractFile(const std::string& archivePath, const std::string& targetDirectory,
        std::atomic<float>* progress = nullptr, std::vector<std::string>* written = nullptr);

    // The staging folder of a target ("a/FilesCache/" → "a/.FilesCache.unzip").
    static std::string StagingFolder(const std::string& targetDirectory);
    // Free bytes where the folder lies; -1 when unknown. Tests may replace it.
    static inline int64_t (*FreeSpace)(const std::string& folder) = nullptr;
    // Called after each entry is written to the staging folder. Tests only.
    static inline void (*AfterEntryForTests)(const std::string& entry) = nullptr;

    // Whether an entry name stays inside its folder ("a/b.txt" yes, "../x", "/x", "C:x" no).
    static bool IsSafeEntryName(std::string_view name);
};
