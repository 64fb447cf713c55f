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
