#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/platform/DataFolderLock.h"
#include "tests/testkit/TestApp.h"

using engine::DataFolderLock;

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// Another program on the folder: a child process that takes the lock, says
// so through a pipe and keeps it until it is killed.
class OtherProcess {
public:
    explicit OtherProcess(const std::string& folder)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        mPid = ::fork();
        if (mPid == 0) {
            ::close(ready[0]);
            DataFolderLock lock;
            char took = lock.Take(folder) == DataFolderLock::eResult::Taken ? 'y' : 'n';
            (void)!::write(ready[1], &took, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char took = 0;
        mTook = ::read(ready[0], &took, 1) == 1 && took == 'y';
        ::close(ready[0]);
    }
    ~OtherProcess() { Kill(); }
    // Killed without a chance to tidy up: its pid stays in the file.
    void Kill()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    pid_t Pid() const { return mPid; }
    bool Took() const { return mTook; }

private:
    pid_t mPid = -1;
    bool mTook = false;
};

} // namespace

TEST(DataFolderLockTest, ASecondProgramOnTheFolderIsToldWhoHoldsItUntilThatOneEnds)
{
    testkit::TempDir dir;
    OtherProcess other(dir.Path());
    ASSERT_TRUE(other.Took());

    DataFolderLock lock;
    EXPECT_EQ(lock.Take(dir.Path()), DataFolderLock::eResult::HeldByOther);
    EXPECT_EQ(lock.Holder(), other.Pid());
    // Refused again while the first one runs: asking takes nothing over.
    EXPECT_EQ(lock.Take(dir.Path()), DataFolderLock::eResult::HeldByOther);

    // The holder crashed: its file and pid stay behind, yet hold nothing.
    const pid_t gone = other.Pid();
    other.Kill();
    EXPECT_EQ(FileText(dir.File(DataFolderLock::FILE_NAME)), std::to_string(gone));
    ASSERT_EQ(lock.Take(dir.Path()), DataFolderLock::eResult::Taken) << lock.Error();
    EXPECT_EQ(FileText(dir.File(DataFolderLock::FILE_NAME)), std::to_string(::getpid()));
}

TEST(DataFolderLockTest, TwoLocksInOneProcessExcludeEachOtherAndReleasingHandsItOn)
{
    testkit::TempDir dir;
    DataFolderLock first, second;
    ASSERT_EQ(first.Take(dir.Path()), DataFolderLock::eResult::Taken);
    EXPECT_EQ(second.Take(dir.Path()), DataFolderLock::eResult::HeldByOther);
    EXPECT_EQ(second.Holder(), ::getpid());
    first.Release();
    EXPECT_EQ(second.Take(dir.Path()), DataFolderLock::eResult::Taken);
}

TEST(DataFolderLockTest, AFolderThatCannotHoldTheFileSaysWhy)
{
    testkit::TempDir dir;
    DataFolderLock lock;
    EXPECT_EQ(lock.Take(dir.File("no/such/folder")), DataFolderLock::eResult::Failed);
    EXPECT_NE(lock.Error().find("No such file"), std::string::npos) << lock.Error();
}
