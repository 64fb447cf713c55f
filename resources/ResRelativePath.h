#pragma once
#include <string_view>

// Relative file names that come from story data or the server are joined to
// the packaged-assets and data directories; only names that stay inside the
// directory they are joined to may be read.
class ResRelativePath {
public:
    // False for an empty name, an absolute path, a drive letter or scheme
    // (any ':'), a ".." part, a backslash, control characters, and the URL
    // characters '%', '?' and '#' (a file URL would decode or cut them, so the
    // file read would not be the one named).
    static bool IsContained(std::string_view path);
};
