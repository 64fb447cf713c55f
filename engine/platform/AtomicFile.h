#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

// Replaces a file so that a crash at any moment leaves either the old or the
// new content, never a half-written or missing file: a temporary file in the
// same folder is written, flushed to disk, renamed over the target, and the
// folder is flushed so the rename itself survives a power cut.
class AtomicFile {
public:
    static Status Write(const std::string& path, std::string_view content);
    // The whole file, or an error naming the path.
    static Result<std::string> Read(const std::string& path);

    // Called after the temporary file is complete and before the rename; a
    // failure it returns aborts the write as a crash there would. Tests only.
    static inline std::function<Status()> BeforeRenameForTests;
};

} // namespace engine
