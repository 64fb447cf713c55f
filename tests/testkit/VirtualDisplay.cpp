/*
 * Provides an X display, either the one named in DISPLAY or an Xvfb child that reports its number
 * through a pipe. The constructor ends with mOk and mName set, or with a reason in mWhy. mPid is
 * set only for a server started here, and the destructor relies on that to decide whether to stop
 * it.
 */
#include "tests/testkit/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace testkit {

VirtualDisplay::VirtualDisplay()
{
    // An empty DISPLAY counts as unset.
    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        mName = display;
        mOk = true;
        return;
    }
    if (!std::filesystem::exists("/usr/bin/Xvfb")) {
        mWhy = "Xvfb is not installed";
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        mWhy = "no pipe for Xvfb";
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 3); // dup2 clears close-on-exec on the copy
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
            dup2(devnull, 2);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers and stream buffers copied from
        // the test process.
        _exit(127);
    }
    // While the parent kept this end open, read would never report end of file if Xvfb died early.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        mWhy = "could not fork for Xvfb";
        return;
    }
    // Xvfb writes the display number and a newline once it accepts clients.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p { fds[0], POLLIN, 0 };
        // Recomputed each round so that partial reads share one 20 second limit, and clamped
        // because a negative timeout makes poll wait forever.
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (poll(&p, 1, left > 0 ? left : 0) <= 0)
            break;
        char buf[32];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, size_t(n));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(fds[0]);
    // The newline proves the number is complete: "99\n" gives nl = 2 and the name ":99".
    if (auto nl = number.find('\n'); nl != std::string::npos && nl > 0) {
        mPid = pid;
        mName = ":" + number.substr(0, nl);
        setenv("DISPLAY", mName.c_str(), 1);
        mOk = true;
        return;
    }
    kill(pid, SIGTERM);
    // Waiting reaps the child, so no zombie stays behind.
    waitpid(pid, nullptr, 0);
    mWhy = "could not start Xvfb";
}

VirtualDisplay::~VirtualDisplay()
{
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
        unsetenv("DISPLAY");
    }
}

}
