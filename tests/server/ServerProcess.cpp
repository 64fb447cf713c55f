#include "tests/server/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

extern char** environ;

namespace servertest {

namespace {
// Runs the program to its end with `input` on stdin; returns its exit status.
int RunToEnd(const std::vector<std::string>& args, const std::string& input)
{
    int in[2];
    if (pipe(in) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (rc != 0) {
        close(in[1]);
        return -1;
    }
    ssize_t written = write(in[1], input.data(), input.size());
    (void)written;
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::json ReadJson(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str(), nullptr, false);
}
}

std::string ServerProcess::Binary() { return STORYSERVER_PATH; }
std::string ServerProcess::FixtureStory() { return std::string(SERVER_FIXTURES) + "/story"; }

ServerProcess::ServerProcess()
{
    RunToEnd({ Binary(), "init-settings", "--client", mDir.File("client.json"), "--server", mDir.File("server.json"),
                 "--public-url", "http://127.0.0.1:1" },
        "");
    auto client = ReadJson(mDir.File("client.json"));
    if (client.is_object()) {
        mAppKey = client.value("appKey", "");
        mPayloadKey = client.value("payloadKey", "");
        mPublicKey = client.value("serverPublicKey", "");
        mBootstrapFile = client.value("bootstrapFile", "");
    }
    // The directory file must name the port the server really gets.
    SetSetting("publicurl", "");
    mDatabase = DatabasePath();
}

void ServerProcess::ShareKeysWith(const ServerProcess& other)
{
    std::ifstream in(other.mDir.File("server.json"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::ofstream(mDir.File("server.json"), std::ios::binary) << text.str();
    mAppKey = other.mAppKey;
    mPayloadKey = other.mPayloadKey;
    mPublicKey = other.mPublicKey;
    mBootstrapFile = other.mBootstrapFile;
    mDatabase = other.mDatabase;
}

int ServerProcess::RunToExit(const std::vector<std::string>& args, std::string& errors, const std::string& input)
{
    int err[2], in[2];
    if (pipe(err) != 0)
        return -1;
    if (pipe(in) != 0) {
        close(err[0]);
        close(err[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    close(in[0]);
    if (rc != 0) {
        close(err[0]);
        close(in[1]);
        return -1;
    }
    // A line or two: the pipe takes it without waiting for the program.
    if (!input.empty()) {
        ssize_t written = write(in[1], input.data(), input.size());
        (void)written;
    }
    close(in[1]);
    errors.clear();
    auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    bool open = true;
    while (true) {
        if (open) {
            pollfd p { err[0], POLLIN, 0 };
            if (poll(&p, 1, 100) > 0) {
                char buf[512];
                ssize_t n = read(err[0], buf, sizeof buf);
                if (n <= 0)
                    open = false;
                else
                    errors.append(buf, static_cast<size_t>(n));
            }
        } else {
            usleep(20000);
        }
        if (!open && waitpid(pid, &status, WNOHANG) == pid)
            break;
        if (std::chrono::steady_clock::now() > cap) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
    }
    close(err[0]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ServerProcess::Kill()
{
    if (mPid <= 0)
        return;
    kill(mPid, SIGKILL);
    int status = 0;
    waitpid(mPid, &status, 0);
    mPid = -1;
}

ServerProcess::~ServerProcess() { Stop(); }

void ServerProcess::SetSetting(const std::string& key, const std::string& value)
{
    auto settings = ReadJson(mDir.File("server.json"));
    settings[key] = value;
    std::ofstream(mDir.File("server.json")) << settings.dump(2);
}

void ServerProcess::SetSetting(const std::string& key, int value)
{
    auto settings = ReadJson(mDir.File("server.json"));
    settings[key] = value;
    std::ofstream(mDir.File("server.json")) << settings.dump(2);
}

int ServerProcess::Terminate(int capSeconds)
{
    if (mPid <= 0)
        return -1;
    kill(mPid, SIGTERM);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(capSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(5000);
    }
    kill(mPid, SIGKILL);
    waitpid(mPid, &status, 0);
    mPid = -1;
    return -1;
}

bool ServerProcess::AddUser(const std::string& name, const std::string& password)
{
    return RunToEnd({ Binary(), "adduser", name, "--settings", mDir.File("server.json"), "--db", mDatabase },
               password + "\n")
        == 0;
}

bool ServerProcess::AddUserAt(const std::string& name, const std::string& password, const std::string& storyDir, int chapterid, int conid)
{
    return RunToEnd({ Binary(), "adduser", name, "--settings", mDir.File("server.json"), "--db", DatabasePath(), "--story", storyDir,
                        "--start-at", std::to_string(chapterid) + ":" + std::to_string(conid) },
               password + "\n")
        == 0;
}

bool ServerProcess::Start(const std::string& storyDir)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string settings = mDir.File("server.json"), db = mDatabase, bin = Binary();
    std::vector<std::string> args = { bin, "--settings", settings, "--story", storyDir, "--db", db, "--listen", "127.0.0.1:0" };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&mPid, bin.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        mPid = -1;
        return false;
    }
    // The server prints "listening on 127.0.0.1:NNNNN" once it accepts connections.
    std::string text;
    // A cap for a busy machine, not a time the start must fit in.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && text.find('\n') == std::string::npos) {
        pollfd p { out[0], POLLIN, 0 };
        if (poll(&p, 1, 100) > 0) {
            char buf[256];
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    const std::string prefix = "listening on 127.0.0.1:";
    size_t at = text.find(prefix);
    if (at == std::string::npos) {
        Stop();
        return false;
    }
    mPort = std::atoi(text.c_str() + at + prefix.size());
    return mPort > 0;
}

void ServerProcess::Stop()
{
    if (mPid <= 0)
        return;
    kill(mPid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 50; ++i) {
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return;
        }
        usleep(20000);
    }
    kill(mPid, SIGKILL);
    waitpid(mPid, &status, 0);
    mPid = -1;
}

} // namespace servertest
