#pragma once
#include <string>

#include "story/UpdateRecords.h"

// Which of the content packages a version check offers this client takes:
// each one only when it is newer than the local version of its kind, names
// one plain file inside the cache folder, has a size and an MD5, and does not
// share its name with the other package. Refused packages are logged.
class ContentUpdate {
public:
    static Resinfo PackagesToFetch(const Resinfo& offered, int localResVersion, int localDataVersion);
    static bool HasPackages(const Resinfo& info) { return !info.res.url.empty() || !info.dat.url.empty(); }
    // Whether the text is an MD5 digest in hexadecimal.
    static bool IsMd5(const std::string& text);
};
