#pragma once
// Starting the programs an exploration drives (the story server, the client)
// and waiting for them with a time limit.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace explore {

class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `args[0]` with its standard input from `input` (closed at its
    // end) and its standard output and error into the files given (empty:
    // /dev/null). False when it could not be started.
    bool Start(const std::vector<std::string>& args, const std::string& input, const std::string& outFile,
        const std::string& errFile);
    // Waits up to `seconds` (wall clock); its exit code, or nothing when it
    // is still running.
    std::optional<int> Wait(double seconds);
    // Stops it: SIGTERM, then SIGKILL after a grace period.
    void Stop();
    pid_t Pid() const { return mPid; }

    // Runs to its end (or `seconds`, then stops it); -1 when it could not start or was stopped.
    static int Run(const std::vector<std::string>& args, const std::string& input, double seconds,
        const std::string& outFile = "", const std::string& errFile = "");

private:
    pid_t mPid = -1;
    std::optional<int> mExit;
};

} // namespace explore
