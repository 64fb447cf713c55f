#pragma once
#include <string>
#include <string_view>

namespace engine {

// Where the program keeps its files. The writable data directory is the XDG
// data directory of the application (or a command-line override); the
// packaged-assets directory is "assets" beside the program (or an override).
class Paths {
public:
    // Folder name under the XDG data directory.
    static void SetAppName(std::string name);
    static void SetPersistentDataPath(std::string path);
    static void SetStreamingAssetsPath(std::string path);

    // Absolute, without a trailing separator.
    static std::string PersistentDataPath();
    static std::string StreamingAssetsPath();
    // The folder of the running program.
    static std::string ProgramDirectory();

    static char Separator() { return '/'; }
    // True for a relative path that stays inside the folder it is joined to:
    // not empty, not absolute, no ".." part, no backslash or NUL.
    static bool IsContainedRelativePath(std::string_view path);
    // Forgets the overrides, for tests.
    static void Reset();
};

} // namespace engine
