#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

// Unpacks a zip archive held in memory into a folder. Safe against archives
// that try to write elsewhere: every entry is checked before anything is
// written, and an absolute name, a drive letter, a ".." step, a symbolic link
// entry, or a path that would pass through a link out of the folder refuses
// the whole archive.
class ZipExtractor {
public:
    static constexpr size_t kBufferSize = 40960;

    // `progress` moves from 0 to 1 as bytes are written (it may be read from
    // another thread); the result carries the error text on failure.
    static engine::Status Extract(std::string_view archive, const std::string& targetDirectory, std::atomic<float>* progress = nullptr);

    // Whether an entry name stays inside its folder ("a/b.txt" yes, "../x", "/x", "C:x" no).
    static bool IsSafeEntryName(std::string_view name);
};
