// The zip extractor on arbitrary archives. Checks: no crash, every file put
// in place lies inside the target folder, and a failed extraction leaves
// nothing in it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "startup/ZipExtractor.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path root = [] {
        fs::path p = fs::temp_directory_path() / ("ds-zip-fuzz-" + std::to_string(getpid()));
        fs::create_directories(p);
        return p;
    }();
    const fs::path target = root / "FilesCache";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(target, ec); // the extractor unpacks into a folder that exists

    std::vector<std::string> written;
    auto st = ZipExtractor::Extract(std::string_view(reinterpret_cast<const char*>(data), size), target.string() + "/", nullptr, &written);
    // Nothing may appear beside the target folder (other than its staging folder).
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        std::string name = entry.path().filename().string();
        if (name != "FilesCache" && name != ".FilesCache.unzip")
            __builtin_trap();
    }
    if (!st && !fs::is_empty(target, ec))
        __builtin_trap(); // all or nothing
    if (st) {
        const std::string base = fs::weakly_canonical(target, ec).string() + "/";
        for (const auto& file : written) {
            std::string where = fs::weakly_canonical(target / file, ec).string();
            if (where.compare(0, base.size(), base) != 0)
                __builtin_trap();
        }
    }
    fs::remove_all(root, ec);
    return 0;
}
