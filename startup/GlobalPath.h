#pragma once
#include <string>

// The client's folders and fixed file locations. Directory results end with
// a separator; with isRequest the writable-directory forms start with
// "file://" so the HTTP client can read them.
class GlobalPath {
public:
    static constexpr const char* FilesCachePath = "FilesCache";
    static constexpr const char* FILE_REQUEST_PRE = "file://";
    static constexpr const char* NAME_CONFIG = "config.json";

    // The "file://" address of a local path. Every byte other than letters,
    // digits, "-._~" and "/" is percent-escaped, so a folder named "a #?%41 b"
    // or "数据" reads the file it names, not a fragment, a query or another
    // name.
    static std::string ToFileUrl(const std::string& path);
    // The path of a "file://" address (escapes decoded); any other text as it is.
    static std::string FromFileUrl(const std::string& url);

    // Taken once from the platform when the bus starts.
    static void InitPersistentDataPath();
    static const std::string& PersistentDataPath();

    static std::string GetDataDirectoryPath(bool isRequest);
    static std::string DataLanguageDirectory();
    static std::string GetDataDirectoryFilesCachePath(bool isRequest);
    static std::string AeetsLanguageDirectory();
    static std::string GetAssetsFilesCachePath(bool isRequest);
    static std::string GetAssetsPath(bool isRequest);
    static std::string GetLanguageFileCacheName();

    static std::string PATH_CONFIG();
    // The game-data file; the cache directory itself when the local file list
    // names none (or names one outside the directory).
    static std::string PATH_RESDATA();
    static std::string ErrorLogDirectory();
};
