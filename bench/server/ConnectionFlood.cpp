// The real storyserver while connections are held open against it on
// loopback: idle keep-alive sockets (each sent one request and then nothing)
// and slow-header sockets (one byte every few seconds, reopened when the
// server drops them). Measured meanwhile: a real reader's requests one after
// another, then a crowd of readers each opening a connection at once.
//
//   bench_server_connections [--idle 1000] [--slow 150] [--requests 200] [--crowd 256]
//                            [--trickle-seconds 5] [--server PATH]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "bench/server/BenchServer.h"
#include "tests/server/ApiClient.h"

namespace {
using Clock = std::chrono::steady_clock;

int Connect(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& text) { return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()); }

// Whether the server has closed the socket (without waiting).
bool ClosedByPeer(int fd)
{
    pollfd p { fd, POLLIN | POLLRDHUP, 0 };
    if (poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    return n == 0;
}
}

int main(int argc, char** argv)
{
    using namespace benchserver;
    int idle = std::atoi(Arg(argc, argv, "--idle", "1000"));
    int slow = std::atoi(Arg(argc, argv, "--slow", "150"));
    int requests = std::max(1, std::atoi(Arg(argc, argv, "--requests", "200")));
    int crowd = std::max(1, std::atoi(Arg(argc, argv, "--crowd", "256")));
    int trickle = std::max(1, std::atoi(Arg(argc, argv, "--trickle-seconds", "5")));
    RaiseFileLimit();

    Server server(Arg(argc, argv, "--server", STORYSERVER_PATH));
    if (!server.Prepare())
        return 1;
    // Every socket here comes from 127.0.0.1: the per-address limit is the
    // server's answer to a flood from one address, not what is measured.
    server.Set("maxconnsperaddress", idle + slow + crowd + 64);
    if (!server.AddUser("reader", "bench-password"))
        return 1;
    std::vector<std::string> crowdNames;
    {
        std::vector<std::thread> adders;
        std::atomic<int> next { 0 }, failed { 0 };
        for (int t = 0; t < 8; ++t)
            adders.emplace_back([&] {
                for (int i; (i = next++) < crowd;)
                    failed += !server.AddUser("crowd" + std::to_string(i), "bench-password");
            });
        for (auto& t : adders)
            t.join();
        if (failed)
            return 1;
    }
    if (!server.Start())
        return 1;
    const int port = server.port;

    // Each crowd reader's token, from a login whose connection is closed again.
    std::vector<std::pair<int, std::string>> tokens(static_cast<size_t>(crowd));
    for (int i = 0; i < crowd; ++i) {
        servertest::ApiClient c(port, server.appKey, server.payloadKey);
        if (!c.Login("crowd" + std::to_string(i), "bench-password", server.publicKey).Ok()) {
            std::fprintf(stderr, "bench: crowd login failed\n");
            return 1;
        }
        tokens[static_cast<size_t>(i)] = { c.uid, c.token };
    }

    // The idle sockets: one request each, its answer left unread, then nothing.
    std::vector<int> idleFds;
    const std::string request = "GET /res/none HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < idle; ++i) {
        int fd = Connect(port);
        if (fd < 0 || !SendAll(fd, request)) {
            std::fprintf(stderr, "bench: idle socket %d: %s\n", i, std::strerror(errno));
            break;
        }
        idleFds.push_back(fd);
    }
    // The slow sockets: a request line, then one header byte per trickle period.
    std::vector<int> slowFds(static_cast<size_t>(slow), -1);
    std::atomic<bool> stop { false };
    std::atomic<int> reopened { 0 };
    auto openSlow = [&](int& fd) {
        if (fd >= 0)
            close(fd);
        fd = Connect(port);
        if (fd >= 0 && !SendAll(fd, "POST /api/v2?cmd=1000 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")) {
            close(fd);
            fd = -1;
        }
    };
    for (auto& fd : slowFds)
        openSlow(fd);
    std::thread trickler([&] {
        while (!stop) {
            for (int t = 0; t < trickle * 10 && !stop; ++t)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (auto& fd : slowFds)
                if (fd < 0 || ClosedByPeer(fd) || !SendAll(fd, "a")) {
                    openSlow(fd);
                    ++reopened;
                }
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // The real reader: login, then start-reading requests one after another on its connection,
    // then some on a fresh connection each.
    std::vector<double> kept, fresh;
    int failures = 0;
    servertest::ApiClient reader(port, server.appKey, server.payloadKey);
    auto t0 = Clock::now();
    bool in = reader.Login("reader", "bench-password", server.publicKey).Ok();
    double loginMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!in)
        ++failures;
    for (int k = 0; in && k < requests; ++k) {
        auto t = Clock::now();
        failures += !reader.Call(50101, { { "replay", "0" } }).Ok();
        kept.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }
    for (int k = 0; in && k < std::max(1, requests / 10); ++k) {
        servertest::ApiClient once(port, server.appKey, server.payloadKey);
        once.uid = reader.uid;
        once.token = reader.token;
        auto t = Clock::now();
        failures += !once.Call(50101, { { "replay", "0" } }).Ok();
        fresh.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }

    // The crowd: every reader connects at once and asks for its reading position.
    std::vector<double> waits(static_cast<size_t>(crowd), -1);
    std::atomic<int> ready { 0 }, crowdFailures { 0 };
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    for (int i = 0; i < crowd; ++i) {
        threads.emplace_back([&, i] {
            servertest::ApiClient c(port, server.appKey, server.payloadKey);
            c.uid = tokens[static_cast<size_t>(i)].first;
            c.token = tokens[static_cast<size_t>(i)].second;
            ++ready;
            while (!go)
                std::this_thread::yield();
            auto t = Clock::now();
            crowdFailures += !c.Call(50101, { { "replay", "0" } }).Ok();
            waits[static_cast<size_t>(i)] = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
        });
    }
    while (ready < crowd)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    go = true;
    for (auto& t : threads)
        t.join();

    int idleOpen = 0;
    for (int fd : idleFds)
        idleOpen += !ClosedByPeer(fd);
    stop = true;
    trickler.join();
    // SIGTERM while every idle and slow socket is still open: the time to the exit.
    auto stopStart = Clock::now();
    server.Stop();
    double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stopStart).count();
    for (int fd : idleFds)
        close(fd);
    for (int fd : slowFds)
        if (fd >= 0)
            close(fd);

    std::printf("held open: %zu idle keep-alive sockets (%d still open at the end), %d slow-header sockets (one byte per %d s; "
                "reopened %d times after the server dropped them)\n",
        idleFds.size(), idleOpen, slow, trickle, reopened.load());
    std::printf("real reader: login %.1f ms; %zu requests on its connection: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", loginMs, kept.size(),
        Percentile(kept, 0.5), Percentile(kept, 0.99), Percentile(kept, 1.0));
    std::printf("real reader, a fresh connection each: %zu requests: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", fresh.size(),
        Percentile(fresh, 0.5), Percentile(fresh, 0.99), Percentile(fresh, 1.0));
    int over = static_cast<int>(std::count_if(waits.begin(), waits.end(), [](double w) { return w > 1000; }));
    std::printf("crowd of %d readers at once: p50 %.1f ms, p99 %.1f ms, max %.1f ms; over 1 s: %d; failed: %d\n", crowd, Percentile(waits, 0.5),
        Percentile(waits, 0.99), Percentile(waits, 1.0), over, crowdFailures.load());
    std::printf("SIGTERM with those sockets open: exited after %.0f ms\n", stopMs);
    std::printf("failures of the real reader: %d\n", failures);
    return failures == 0 && crowdFailures == 0 ? 0 : 2;
}
