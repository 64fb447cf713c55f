/*
 * Runs a separate server process against a temporary folder, and gives benchmarks the few tools
 * they need around it. Prepare comes first, since it has the program write the settings and client
 * keys that the other steps use. Set and AddUser then change the settings file and the database,
 * and Start launches the server on both and reads the chosen port from its output. The public keys
 * and port are what a client needs to connect. Stop ends the process, and the destructor does so
 * too before deleting the folder.
 */
#pragma once
// The real storyserver for a benchmark: fresh keys from its own init-settings,
// a temporary database, readers made with adduser, an ephemeral loopback port.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace benchserver {

// A negative descriptor leaves that stream inherited from the caller. args[0] must be a path, as
// posix_spawn does not search PATH. Returns -1 when the process could not be started.
inline pid_t Spawn(std::vector<std::string> args, int stdinFd, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which is a copy that lives until the call
    // returns.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes a copy because nth_element reorders it. With 8 values, p = 0.5 picks index 4, the fifth
// smallest; p = 1.0 gives 8, cut to 7, the largest.
inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    size_t k = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// Open files up to the hard limit: a thousand sockets need more than the usual 1,024.
inline void RaiseFileLimit()
{
    // Child processes inherit the limit, so raising it before Start raises it for the server too.
    rlimit lim {};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

class Server {
public:
    // `binary` is the storyserver to measure (another build's, to compare).
    explicit Server(std::string binary)
        : mBinary(std::move(binary))
    {
        // mkdtemp fills in the X's in place, hence a writable array. On failure mDir stays empty
        // and Prepare returns false.
        char tmpl[] = "/tmp/ds-bench-XXXXXX";
        if (mkdtemp(tmpl))
            mDir = tmpl;
    }
    ~Server()
    {
        // The process must be gone before its database and settings are deleted.
        Stop();
        if (!mDir.empty())
            std::filesystem::remove_all(mDir);
    }

    // Keys and settings; false (with the reason on stderr) when the program cannot make them.
    bool Prepare()
    {
        if (mDir.empty() || Wait(Spawn({ mBinary, "init-settings", "--client", Client(), "--server", Settings() }, -1, -1)) != 0)
            return false;
        std::ifstream in(Client());
        std::stringstream text;
        text << in.rdbuf();
        // Parsing without exceptions: broken JSON gives a value that is not an object, which the
        // check below reports.
        auto keys = nlohmann::json::parse(text.str(), nullptr, false);
        for (auto [name, value] : { std::pair { "appKey", &appKey }, { "payloadKey", &payloadKey }, { "serverPublicKey", &publicKey } }) {
            if (!keys.is_object() || !keys.contains(name) || !keys[name].is_string()) {
                std::fprintf(stderr, "bench: %s has no \"%s\"\n", Client().c_str(), name);
                return false;
            }
            *value = keys[name].get<std::string>();
        }
        return true;
    }
    // A setting written into the server's file before Start (an older build ignores keys it does not know).
    void Set(const std::string& key, nlohmann::json value)
    {
        // Reads the whole file and writes it back with one key replaced, so the other settings
        // stay. Needs the file Prepare made.
        std::ifstream in(Settings());
        std::stringstream text;
        text << in.rdbuf();
        auto settings = nlohmann::json::parse(text.str(), nullptr, false);
        settings[key] = std::move(value);
        std::ofstream(Settings()) << settings.dump(2);
    }
    bool AddUser(const std::string& name, const std::string& password)
    {
        int in[2];
        if (pipe(in) != 0)
            return false;
        int devnull = open("/dev/null", O_WRONLY);
        pid_t pid = Spawn({ mBinary, "adduser", name, "--settings", Settings(), "--db", Db() }, in[0], devnull);
        close(in[0]);
        close(devnull);
        // The password goes through standard input, ended by a newline, and so does not show among
        // the process arguments.
        std::string line = password + "\n";
        ssize_t n = write(in[1], line.data(), line.size());
        (void)n;
        close(in[1]);
        // The pid is checked first, as waitpid with -1 would wait for any child.
        return pid > 0 && Wait(pid) == 0;
    }
    bool Start()
    {
        int out[2];
        if (pipe(out) != 0)
            return false;
        // Port 0 lets the system pick a free one, so runs do not collide.
        mPid = Spawn({ mBinary, "--settings", Settings(), "--story", std::string(SERVER_FIXTURES) + "/story", "--db", Db(), "--listen",
                         "127.0.0.1:0" },
            -1, out[1]);
        // With the parent's write end closed, the read below returns 0 if the server exits without
        // printing, instead of blocking.
        close(out[1]);
        char buf[256] = {};
        // One byte is held back so that the zero-filled buffer stays terminated for strstr.
        ssize_t got = read(out[0], buf, sizeof buf - 1);
        close(out[0]);
        const char* at = got > 0 ? std::strstr(buf, "127.0.0.1:") : nullptr;
        if (!at) {
            Stop();
            return false;
        }
        port = std::atoi(at + 10);
        return port > 0;
    }
    void Stop()
    {
        // Resetting mPid makes a second call harmless, such as the destructor's after an explicit
        // Stop.
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            Wait(mPid);
            mPid = -1;
        }
    }
    pid_t Pid() const { return mPid; }

    int port = 0;
    std::string appKey, payloadKey, publicKey;

private:
    std::string Settings() const { return mDir + "/server.json"; }
    std::string Client() const { return mDir + "/client.json"; }
    std::string Db() const { return mDir + "/bench.sqlite"; }

    std::string mBinary;
    std::string mDir;
    pid_t mPid = -1;
};

// --name value pairs of the command line.
inline const char* Arg(int argc, char** argv, const char* name, const char* fallback)
{
    // The first match wins, and a name standing last has no value, so it gets the fallback.
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], name))
            return argv[i + 1];
    return fallback;
}

} // namespace benchserver
