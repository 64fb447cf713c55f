// Load on the story server's store: concurrent readers on loopback, each
// looping start-reading (50101), a choice (50261) and a save (50251),
// against one server on SQLite, one on PostgreSQL, or two on one PostgreSQL.
// Bounded: each reader stops after --rounds rounds or --seconds seconds.
//
//   bench_server_store_load [--store sqlite|postgresql] [--servers 1|2] [--readers 8]
//                           [--rounds 200] [--seconds 20] [--pool 64] [--threads 64] [--durable 1]
//                           [--generator-cpus 9] [--server-cpus 10/11] [--database-cpus 12]
//                           [--storyserver PATH]
//
// PostgreSQL runs as a throw-away cluster of the benchmark's own on a free
// loopback port (durable: fsync and synchronous commit on, as in production).
// The --…-cpus options pin each part to its own processors (lists such as
// "9", "10-11" or "9,12"; for the servers one list each, separated by "/", or
// one list they share), so that on one machine the parts do not take their
// processor time from each other; the postmaster's backends inherit its
// processors. The run then shows how busy each of those processors was.
// --storyserver measures another build's server (an older one, to compare).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/AccountStore.h"
#include "server/Database.h"
#include "story/StoreRecords.h"
#include "tests/server/ApiClient.h"
#include "tests/store/PostgresCluster.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

pid_t Spawn(std::vector<std::string> args, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    // The servers' logs would drown the figures.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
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

// Starts a server and returns its port (0 when it did not come up).
std::string gStoryserver = STORYSERVER_PATH;

int StartServer(const std::string& settings, const std::string& database, pid_t& pid)
{
    int out[2];
    if (pipe(out) != 0)
        return 0;
    pid = Spawn({ gStoryserver, "--settings", settings, "--story", std::string(SERVER_FIXTURES) + "/story", "--db", database,
                    "--listen", "127.0.0.1:0" },
        out[1]);
    close(out[1]);
    std::string text;
    char buf[256];
    while (text.find('\n') == std::string::npos) {
        ssize_t got = read(out[0], buf, sizeof buf);
        if (got <= 0)
            break;
        text.append(buf, static_cast<size_t>(got));
    }
    close(out[0]);
    size_t at = text.find("127.0.0.1:");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 10);
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    size_t k = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// "9", "10-11", "9,12-13" as a set of processors; nullopt when it is not such a list.
std::optional<std::vector<int>> CpuList(const std::string& text)
{
    std::vector<int> cpus;
    std::stringstream in(text);
    std::string piece;
    while (std::getline(in, piece, ',')) {
        int first = -1, last = -1;
        char dash = 0, extra = 0;
        int n = std::sscanf(piece.c_str(), "%d%c%d%c", &first, &dash, &last, &extra);
        if (n == 1)
            last = first;
        else if (n != 3 || dash != '-')
            return std::nullopt;
        if (first < 0 || last < first || last >= CPU_SETSIZE)
            return std::nullopt;
        for (int c = first; c <= last; ++c)
            cpus.push_back(c);
    }
    if (cpus.empty())
        return std::nullopt;
    std::sort(cpus.begin(), cpus.end());
    cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
    return cpus;
}

std::string CpuText(const std::vector<int>& cpus)
{
    std::string out;
    for (int c : cpus)
        out += (out.empty() ? "" : ",") + std::to_string(c);
    return out;
}

// The calling thread runs on these processors (and what it starts inherits
// them) until the guard ends; no list leaves it as it was.
class PinnedHere {
public:
    explicit PinnedHere(const std::vector<int>& cpus)
    {
        if (cpus.empty())
            return;
        mSaved = sched_getaffinity(0, sizeof mOld, &mOld) == 0;
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c : cpus)
            CPU_SET(c, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) {
            std::fprintf(stderr, "bench: cannot run on processors %s: %s\n", CpuText(cpus).c_str(), std::strerror(errno));
            mFailed = true;
        }
    }
    ~PinnedHere()
    {
        if (mSaved)
            sched_setaffinity(0, sizeof mOld, &mOld);
    }
    PinnedHere(const PinnedHere&) = delete;
    PinnedHere& operator=(const PinnedHere&) = delete;
    bool Failed() const { return mFailed; }
    // From now on the pinning stays (for the load generator itself).
    void Keep() { mSaved = false; }

private:
    cpu_set_t mOld {};
    bool mSaved = false;
    bool mFailed = false;
};

// Busy and total time of every processor since boot, from /proc/stat.
struct CpuTimes {
    std::map<int, std::pair<uint64_t, uint64_t>> busyTotal;
    static CpuTimes Now()
    {
        CpuTimes out;
        std::ifstream in("/proc/stat");
        std::string line;
        while (std::getline(in, line)) {
            int cpu = -1;
            if (std::sscanf(line.c_str(), "cpu%d", &cpu) != 1)
                continue;
            std::stringstream fields(line.substr(line.find(' ')));
            uint64_t v[10] = {};
            for (auto& f : v)
                fields >> f;
            uint64_t idle = v[3] + v[4], total = 0;
            for (int i = 0; i < 8; ++i) // guest time is counted inside user time already
                total += v[i];
            out.busyTotal[cpu] = { total - idle, total };
        }
        return out;
    }
    // Per cent busy of the processor between `before` and this.
    double Busy(const CpuTimes& before, int cpu) const
    {
        auto a = before.busyTotal.find(cpu), b = busyTotal.find(cpu);
        if (a == before.busyTotal.end() || b == busyTotal.end() || b->second.second <= a->second.second)
            return 0;
        return 100.0 * double(b->second.first - a->second.first) / double(b->second.second - a->second.second);
    }
};
}

int main(int argc, char** argv)
{
    std::string store = "sqlite";
    int servers = 1, readers = 8, rounds = 200, seconds = 20, pool = 64, threads = 64, durable = 1;
    std::vector<int> generatorCpus, databaseCpus;
    std::vector<std::vector<int>> serverCpus;
    bool badCpus = false;
    auto cpus = [&](const std::string& text) {
        auto list = CpuList(text);
        if (!list) {
            std::fprintf(stderr, "bench: \"%s\" is not a list of processors (such as 9, 10-11 or 9,12)\n", text.c_str());
            badCpus = true;
            return std::vector<int> {};
        }
        return *list;
    };
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i], value = argv[i + 1];
        if (name == "--store")
            store = value;
        else if (name == "--servers")
            servers = std::clamp(std::atoi(value.c_str()), 1, 2);
        else if (name == "--readers")
            readers = std::clamp(std::atoi(value.c_str()), 1, 1024);
        else if (name == "--rounds")
            rounds = std::max(1, std::atoi(value.c_str()));
        else if (name == "--seconds")
            seconds = std::clamp(std::atoi(value.c_str()), 1, 600);
        else if (name == "--pool")
            pool = std::clamp(std::atoi(value.c_str()), 1, 100);
        else if (name == "--threads")
            threads = std::clamp(std::atoi(value.c_str()), 1, 1024);
        else if (name == "--durable")
            durable = std::atoi(value.c_str());
        else if (name == "--storyserver")
            gStoryserver = value;
        else if (name == "--generator-cpus")
            generatorCpus = cpus(value);
        else if (name == "--database-cpus")
            databaseCpus = cpus(value);
        else if (name == "--server-cpus") {
            serverCpus.clear();
            std::stringstream each(value);
            std::string one;
            while (std::getline(each, one, '/'))
                serverCpus.push_back(cpus(one));
        }
    }
    if (badCpus)
        return 1;
    if (serverCpus.size() > 2) {
        std::fprintf(stderr, "bench: --server-cpus names at most two lists, one per server\n");
        return 1;
    }
    // One list for two servers: they share it; a list for a server not started is not shown.
    while (!serverCpus.empty() && static_cast<int>(serverCpus.size()) < servers)
        serverCpus.push_back(serverCpus.back());
    if (static_cast<int>(serverCpus.size()) > servers)
        serverCpus.resize(static_cast<size_t>(servers));
    if (store != "sqlite" && store != "postgresql") {
        std::fprintf(stderr, "bench: --store is sqlite or postgresql\n");
        return 1;
    }
    if (store == "sqlite" && servers > 1) {
        std::fprintf(stderr, "bench: several servers need PostgreSQL\n");
        return 1;
    }
    char tmpl[] = "/tmp/ds-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    std::string dir = tmpl, settings = dir + "/server.json", clientFile = dir + "/client.json";
    // The folder goes however the run ends.
    struct RemoveAtEnd {
        std::string dir;
        ~RemoveAtEnd() { std::filesystem::remove_all(dir); }
    } removeAtEnd { dir };
    int quiet = open("/dev/null", O_WRONLY);
    bool written = Wait(Spawn({ gStoryserver, "init-settings", "--client", clientFile, "--server", settings }, quiet)) == 0;
    close(quiet);
    if (!written)
        return 1;
    auto readJson = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str(), nullptr, false);
    };
    auto keys = readJson(clientFile);
    auto serverSettings = readJson(settings);
    if (!keys.is_object() || !serverSettings.is_object()) {
        std::fprintf(stderr, "bench: init-settings wrote no settings\n");
        return 1;
    }
    const std::string appKey = keys.value("appKey", ""), payloadKey = keys.value("payloadKey", ""),
                      publicKey = keys.value("serverPublicKey", "");
    // The request workers and the pool of database connections (a request
    // holds a worker and, for its transaction, a connection).
    serverSettings["threads"] = threads;
    serverSettings["databasepool"] = pool;
    std::ofstream(settings) << serverSettings.dump(2);

    std::unique_ptr<storetest::PostgresCluster> cluster;
    std::string database = "sqlite:" + dir + "/bench.sqlite";
    if (store == "postgresql") {
        // The postmaster, and so every backend it forks, runs where it was started.
        PinnedHere pinned(databaseCpus);
        if (pinned.Failed())
            return 1;
        cluster = std::make_unique<storetest::PostgresCluster>(durable != 0);
        if (!cluster->Running()) {
            std::fprintf(stderr, "bench: PostgreSQL: %s\n", cluster->Problem().c_str());
            return 1;
        }
        database = cluster->CreateDatabase();
    }
    {
        // Accounts straight into the store, several at a time (each hashes its password).
        auto db = server::Database::Open(database);
        if (!db) {
            std::fprintf(stderr, "bench: %s\n", db.Error().c_str());
            return 1;
        }
        std::atomic<int> next { 0 }, failed { 0 };
        std::vector<std::thread> makers;
        for (int t = 0; t < 8; ++t)
            makers.emplace_back([&] {
                server::AccountStore accounts(*db.Value());
                for (int i = next++; i < readers; i = next++)
                    if (!accounts.CreateUser("bench" + std::to_string(i), "bench-password"))
                        ++failed;
            });
        for (auto& m : makers)
            m.join();
        if (failed.load() > 0)
            return 1;
    }
    std::vector<pid_t> pids(static_cast<size_t>(servers), -1);
    std::vector<int> ports;
    for (int s = 0; s < servers; ++s) {
        int port = 0;
        {
            PinnedHere pinned(serverCpus.empty() ? std::vector<int> {} : serverCpus[static_cast<size_t>(s)]);
            if (!pinned.Failed())
                port = StartServer(settings, database, pids[static_cast<size_t>(s)]);
        }
        if (port <= 0) {
            std::fprintf(stderr, "bench: a server did not start\n");
            for (pid_t p : pids)
                if (p > 0)
                    kill(p, SIGKILL);
            return 1;
        }
        ports.push_back(port);
    }

    // The readers' threads start from here and inherit the generator's processors.
    PinnedHere generatorPinned(generatorCpus);
    if (generatorPinned.Failed()) {
        for (pid_t p : pids)
            kill(p, SIGKILL);
        return 1;
    }
    generatorPinned.Keep();

    struct Mine {
        std::vector<double> start, choice, save;
    };
    std::vector<Mine> latencies(static_cast<size_t>(readers));
    std::atomic<int> failures { 0 }, ready { 0 };
    std::mutex failedMutex;
    std::map<std::string, int> failedCodes;
    std::atomic<bool> go { false };
    std::vector<std::thread> threadsOut;
    for (int i = 0; i < readers; ++i) {
        threadsOut.emplace_back([&, i] {
            servertest::ApiClient c(ports[static_cast<size_t>(i % servers)], appKey, payloadKey);
            // Logins are not measured; hundreds at once can overrun the
            // transport's listen queue, so a refused connection is tried again.
            auto login = c.Login("bench" + std::to_string(i), "bench-password", publicKey);
            for (int retry = 0; retry < 5 && login.status == 0; ++retry)
                login = c.Login("bench" + std::to_string(i), "bench-password", publicKey);
            bool in = login.Ok();
            if (!in) {
                std::lock_guard lock(failedMutex);
                ++failedCodes["login: HTTP " + std::to_string(login.status) + " code " + std::to_string(login.Code()) + " " + login.envelope.msg];
            }
            ++ready;
            while (!go.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!in) {
                ++failures;
                return;
            }
            auto deadline = Clock::now() + std::chrono::seconds(seconds);
            auto& mine = latencies[static_cast<size_t>(i)];
            int storeid = 0;
            auto timed = [&](std::vector<double>& into, auto&& call) {
                auto t0 = Clock::now();
                auto reply = call();
                into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                if (!reply.Ok()) {
                    ++failures;
                    std::lock_guard lock(failedMutex);
                    ++failedCodes["HTTP " + std::to_string(reply.status) + " code " + std::to_string(reply.Code()) + " " + reply.envelope.msg];
                }
                return reply;
            };
            for (int k = 0; k < rounds && Clock::now() < deadline; ++k) {
                timed(mine.start, [&] { return c.Call(50101, { { "replay", "1" } }); });
                timed(mine.choice, [&] {
                    return c.Call(50261, { { "rootchapterid", "100" }, { "chapterid", "101" }, { "conid", "10103" }, { "opid", "1" },
                                             { "conindex", "0" }, { "branchid", "0" } });
                });
                JReqStoreInfo save;
                save.title = "负载" + std::to_string(k);
                save.novelid = 3782;
                save.chapterid = 101;
                save.conid = 10104;
                save.index = 1;
                save.storeid = storeid;
                auto saved = timed(mine.save, [&] { return c.Call(50251, { { "storeinfo", c.EncryptRecord(save) } }); });
                if (saved.Ok())
                    storeid = saved.Data<JStoreinfo>().storeid;
            }
        });
    }
    while (ready.load() < readers)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto start = Clock::now();
    auto cpuBefore = CpuTimes::Now();
    go = true;
    for (auto& t : threadsOut)
        t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    auto cpuAfter = CpuTimes::Now();
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    for (pid_t p : pids) {
        kill(p, SIGTERM);
        Wait(p);
    }
    cluster.reset();

    std::vector<double> all, starts, choices, saves;
    for (auto& m : latencies) {
        starts.insert(starts.end(), m.start.begin(), m.start.end());
        choices.insert(choices.end(), m.choice.begin(), m.choice.end());
        saves.insert(saves.end(), m.save.begin(), m.save.end());
    }
    all = starts;
    all.insert(all.end(), choices.begin(), choices.end());
    all.insert(all.end(), saves.begin(), saves.end());
    std::printf("store %s%s, %d server(s), %d readers, pool %d, %d request threads per server, loopback\n", store.c_str(),
        store == "postgresql" ? (durable ? " (fsync, synchronous_commit on)" : " (fsync off)") : " (WAL, synchronous=NORMAL)", servers,
        readers, pool, threads);
    std::printf("requests %zu in %.2f s: %.0f requests/s, failures %d\n", all.size(), elapsed, double(all.size()) / elapsed, failures.load());
    std::printf("load average %.1f at the end\n", load);
    auto busy = [&](const char* what, const std::vector<int>& list) {
        if (list.empty())
            return;
        std::printf("%-10s on cpu %-6s busy", what, CpuText(list).c_str());
        for (int c : list)
            std::printf(" %3.0f %%", cpuAfter.Busy(cpuBefore, c));
        std::printf("\n");
    };
    busy("generator", generatorCpus);
    for (size_t s = 0; s < serverCpus.size(); ++s)
        busy(("server " + std::to_string(s + 1)).c_str(), serverCpus[s]);
    busy("database", databaseCpus);
    std::printf("all       p50 %6.2f ms  p99 %7.2f ms\n", Percentile(all, 0.5) / 1000, Percentile(all, 0.99) / 1000);
    for (auto [name, v] : { std::pair { "start", &starts }, { "choice", &choices }, { "save", &saves } })
        std::printf("%-9s p50 %6.2f ms  p99 %7.2f ms\n", name, Percentile(*v, 0.5) / 1000, Percentile(*v, 0.99) / 1000);
    if (failures.load() != 0)
        std::fprintf(stderr, "bench: %d requests failed\n", failures.load());
    for (const auto& [what, n] : failedCodes)
        std::fprintf(stderr, "bench: %d x %s\n", n, what.c_str());
    return failures.load() == 0 ? 0 : 2;
}
