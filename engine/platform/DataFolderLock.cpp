/*
 * Ownership of the folder is an exclusive flock on a descriptor that stays open. Take keeps the
 * descriptor only when both the lock and the id write succeed; Release, which the destructor also
 * runs, closes it and thereby frees the lock.
 */
#include "engine/platform/DataFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace engine {

DataFolderLock::~DataFolderLock() { Release(); }

void DataFolderLock::Release()
{
    if (mFd < 0)
        return;
    // The file stays: removing it would let a third program lock a new file
    // while a second one still waits on the old one.
    ::close(mFd);
    mFd = -1;
}

DataFolderLock::eResult DataFolderLock::Take(const std::string& folder)
{
    // A second open of the same file would conflict even with this object's own lock, so that one
    // goes first.
    Release();
    mHolder = 0;
    mError.clear();
    mPath = folder + "/" + FILE_NAME;
    // O_TRUNC is left out because it would wipe the holder's id before the lock is tested.
    // O_CLOEXEC keeps an exec'd child from inheriting the descriptor and the lock with it.
    int fd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        mError = std::strerror(errno);
        return eResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        if (why == EWOULDBLOCK) {
            char text[32] = {};
            ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
            if (n > 0)
                mHolder = static_cast<pid_t>(std::strtol(text, nullptr, 10));
            ::close(fd);
            return eResult::HeldByOther;
        }
        mError = std::strerror(why);
        ::close(fd);
        return eResult::Failed;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        mError = std::strerror(errno);
        ::close(fd);
        return eResult::Failed;
    }
    mFd = fd;
    return eResult::Taken;
}

} // namespace engine
