// Start-reading (50101) throughput of the real storyserver with concurrent
// readers on loopback. Bounded: each client stops after --requests requests
// or --seconds seconds, whichever comes first.
//
//   bench_server_start_read [--clients 8] [--requests 5000] [--seconds 20]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/ApiClient.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

pid_t Spawn(std::vector<std::string> args, int stdinFd, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool AddUser(const std::string& settings, const std::string& db, const std::string& name, const std::string& password)
{
    int in[2];
    if (pipe(in) != 0)
        return false;
    int devnull = open("/dev/null", O_WRONLY);
    pid_t pid = Spawn({ STORYSERVER_PATH, "adduser", name, "--settings", settings, "--db", db }, in[0], devnull);
    close(in[0]);
    close(devnull);
    std::string line = password + "\n";
    ssize_t n = write(in[1], line.data(), line.size());
    (void)n;
    close(in[1]);
    return pid > 0 && Wait(pid) == 0;
}

double Percentile(std::vector<double>& v, double p)
{
    if (v.empty())
        return 0;
    size_t k = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}
}

int main(int argc, char** argv)
{
    int clients = 8, requests = 5000, seconds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--clients"))
            clients = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--requests"))
            requests = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    char tmpl[] = "/tmp/ds-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    std::string dir = tmpl, settings = dir + "/server.json", client = dir + "/client.json", db = dir + "/bench.sqlite";
    if (Wait(Spawn({ STORYSERVER_PATH, "init-settings", "--client", client, "--server", settings }, -1, -1)) != 0)
        return 1;
    std::ifstream in(client);
    std::stringstream text;
    text << in.rdbuf();
    // The client's settings as the server's init-settings writes them; a key
    // missing there ends the run with its name instead of an exception in a
    // client thread.
    auto keys = nlohmann::json::parse(text.str(), nullptr, false);
    std::string appKey, payloadKey, publicKey;
    for (auto [name, value] : { std::pair { "appKey", &appKey }, { "payloadKey", &payloadKey }, { "serverPublicKey", &publicKey } }) {
        if (!keys.is_object() || !keys.contains(name) || !keys[name].is_string()) {
            std::fprintf(stderr, "bench: %s has no \"%s\"\n", client.c_str(), name);
            return 1;
        }
        *value = keys[name].get<std::string>();
    }
    for (int i = 0; i < clients; ++i)
        if (!AddUser(settings, db, "bench" + std::to_string(i), "bench-password"))
            return 1;

    int out[2];
    if (pipe(out) != 0)
        return 1;
    pid_t server = Spawn({ STORYSERVER_PATH, "--settings", settings, "--story", std::string(SERVER_FIXTURES) + "/story", "--db", db,
                             "--listen", "127.0.0.1:0" },
        -1, out[1]);
    close(out[1]);
    char buf[256] = {};
    ssize_t got = read(out[0], buf, sizeof buf - 1);
    close(out[0]);
    const char* at = got > 0 ? std::strstr(buf, "127.0.0.1:") : nullptr;
    if (!at) {
        kill(server, SIGKILL);
        return 1;
    }
    int port = std::atoi(at + 10);

    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    auto start = Clock::now();
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            servertest::ApiClient c(port, appKey, payloadKey);
            if (!c.Login("bench" + std::to_string(i), "bench-password", publicKey).Ok()) {
                ++failures;
                return;
            }
            auto& mine = latencies[static_cast<size_t>(i)];
            mine.reserve(static_cast<size_t>(requests));
            for (int k = 0; k < requests && Clock::now() < deadline; ++k) {
                auto t0 = Clock::now();
                auto reply = c.Call(50101, { { "replay", "0" } });
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                if (!reply.Ok())
                    ++failures;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    kill(server, SIGTERM);
    Wait(server);
    std::filesystem::remove_all(dir);

    std::vector<double> all;
    for (auto& v : latencies)
        all.insert(all.end(), v.begin(), v.end());
    std::printf("start-reading (50101), %d clients, keep-alive, loopback\n", clients);
    std::printf("requests %zu in %.2f s: %.0f requests/s, failures %d\n", all.size(), elapsed, double(all.size()) / elapsed, failures.load());
    double p50 = Percentile(all, 0.50), p99 = Percentile(all, 0.99), pmax = Percentile(all, 1.0);
    std::printf("latency p50 %.0f us, p99 %.0f us, max %.0f us\n", p50, p99, pmax);
    if (failures.load() != 0)
        std::fprintf(stderr, "bench: %d requests failed\n", failures.load());
    return failures.load() == 0 ? 0 : 2;
}
