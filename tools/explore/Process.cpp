/*
 * Runs one child program at a time per Process, with posix_spawn to start it and waitpid to
 * collect it. Start feeds the input and sets mPid; Wait and Stop reap the child, set mPid back to
 * -1 and keep the exit code in mExit. Start must not be called while a child is running, as it
 * overwrites mPid.
 */
#include "tools/explore/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace explore {

Process::~Process() { Stop(); }

bool Process::Start(const std::vector<std::string>& args, const std::string& input, const std::string& outFile,
    const std::string& errFile)
{
    int in[2];
    // O_CLOEXEC keeps both pipe ends out of the child, except for the copy that dup2 puts on
    // descriptor 0. A leaked write end would keep the child from seeing the end of its input.
    if (args.empty() || pipe2(in, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.empty() ? "/dev/null" : outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.empty() ? "/dev/null" : errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int rc = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (rc != 0) {
        close(in[1]);
        mPid = -1;
        return false;
    }
    size_t done = 0;
    while (done < input.size()) {
        ssize_t n = write(in[1], input.data() + done, input.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(in[1]);
    mExit.reset();
    return true;
}

std::optional<int> Process::Wait(double seconds)
{
    // The system may reuse a reaped pid, so it is not waited for again.
    if (mExit || mPid <= 0)
        return mExit;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        pid_t got = waitpid(mPid, &status, WNOHANG);
        if (got == mPid) {
            mPid = -1;
            // A child ended by a signal gives 128 plus the signal's number, so SIGKILL (9) reads
            // as 137.
            mExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            return mExit;
        }
        if (got < 0) {
            mPid = -1;
            mExit = -1;
            return mExit;
        }
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Process::Stop()
{
    if (mPid <= 0)
        return;
    kill(mPid, SIGTERM);
    // This tests whether there is a code, not its value: an exit code of 0 also means the child
    // has ended.
    if (Wait(2.0))
        return;
    kill(mPid, SIGKILL);
    int status = 0;
    waitpid(mPid, &status, 0);
    mPid = -1;
    mExit = -1;
}

int Process::Run(const std::vector<std::string>& args, const std::string& input, double seconds, const std::string& outFile,
    const std::string& errFile)
{
    Process p;
    if (!p.Start(args, input, outFile, errFile))
        return -1;
    if (auto rc = p.Wait(seconds))
        return *rc;
    p.Stop();
    return -1;
}

} // namespace explore
