#pragma once
// One program per data folder: a lock file in the folder holds the process
// id of the program that uses it. The lock is the system's (released when
// that process ends however it ends), so a file left behind by a program
// that crashed holds nothing and the next one takes it over.
#include <string>
#include <sys/types.h>

namespace engine {

class DataFolderLock {
public:
    static constexpr const char* FILE_NAME = "client.lock";

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    enum class eResult { Taken, HeldByOther, Failed };
    // Takes the folder's lock and writes this process's id into it. When
    // another process holds it, `holder` is its id (0 when unreadable);
    // `error` says why the lock file could not be used.
    eResult Take(const std::string& folder);
    pid_t Holder() const { return mHolder; }
    const std::string& Error() const { return mError; }
    const std::string& Path() const { return mPath; }
    void Release();

private:
    int mFd = -1;
    pid_t mHolder = 0;
    std::string mError;
    std::string mPath;
};

} // namespace engine
