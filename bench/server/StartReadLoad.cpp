// Throughput of the real storyserver with concurrent readers on loopback:
// start-reading (50101) or saving into a slot (50251), each reader on its
// own keep-alive connection. Bounded: each reader stops after --requests
// requests or --seconds seconds, whichever comes first.
//
//   bench_server_start_read [--command start|save] [--clients 8] [--requests 5000] [--seconds 20]
//                           [--threads N]     (the server's request workers; its default otherwise)
//                           [--server PATH]   (another build's storyserver, to compare)
#include <atomic>
#include <chrono>
#include <thread>

#include "bench/server/BenchServer.h"
#include "story/StoreRecords.h"
#include "tests/server/ApiClient.h"

namespace {
using Clock = std::chrono::steady_clock;
}

int main(int argc, char** argv)
{
    using namespace benchserver;
    // atoi gives 0 for text that is no number, which becomes 1 here.
    int clients = std::max(1, std::atoi(Arg(argc, argv, "--clients", "8")));
    int requests = std::max(1, std::atoi(Arg(argc, argv, "--requests", "5000")));
    int seconds = std::max(1, std::atoi(Arg(argc, argv, "--seconds", "20")));
    std::string command = Arg(argc, argv, "--command", "start");
    if (command != "start" && command != "save") {
        std::fprintf(stderr, "bench: --command is start or save\n");
        return 1;
    }
    RaiseFileLimit();
    Server server(Arg(argc, argv, "--server", STORYSERVER_PATH));
    if (!server.Prepare())
        return 1;
    // 0 or no option leaves the server's own default. The setting has to be in the file before
    // Start.
    if (int threads = std::atoi(Arg(argc, argv, "--threads", "0")); threads > 0)
        server.Set("threads", threads);
    for (int i = 0; i < clients; ++i)
        if (!server.AddUser("bench" + std::to_string(i), "bench-password"))
            return 1;
    if (!server.Start())
        return 1;

    // Sized before the threads start and never resized, so each reader fills its own entry without
    // a lock; they are read after the joins.
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            servertest::ApiClient c(server.port, server.appKey, server.payloadKey);
            // The login and a first start-reading are done before the gate opens, in both modes,
            // so neither is in the figures.
            bool in = c.Login("bench" + std::to_string(i), "bench-password", server.publicKey).Ok() && c.Call(50101, { { "replay", "0" } }).Ok();
            // Counted even when the login failed, or the main thread would wait for this reader
            // forever.
            ++ready;
            if (!in) {
                ++failures;
                return;
            }
            while (!go)
                std::this_thread::yield();
            JReqStoreInfo save;
            save.title = "压力测试";
            save.novelid = 3782;
            save.chapterid = 101;
            save.conid = 10102;
            save.conindex = 1;
            save.index = 1;
            save.cont = "侦探先生，我的哥哥失踪了。";
            auto& mine = latencies[static_cast<size_t>(i)];
            mine.reserve(static_cast<size_t>(requests));
            // Each reader's time runs from the opened gate. It is checked only before a request,
            // so the last one may end after the deadline.
            auto deadline = Clock::now() + std::chrono::seconds(seconds);
            for (int k = 0; k < requests && Clock::now() < deadline; ++k) {
                auto t0 = Clock::now();
                servertest::ApiClient::Reply reply;
                if (command == "start") {
                    reply = c.Call(50101, { { "replay", "0" } });
                } else {
                    // Encrypting the record falls inside the timed span, as does reading the
                    // slot's id from the reply below, so save latencies include this client work.
                    reply = c.Call(50251, { { "storeinfo", c.EncryptRecord(save) } });
                    save.storeid = reply.Data<JStoreinfo>().storeid; // overwriting names the slot's save
                }
                // Failed requests are recorded as well, and so count in both the throughput and
                // the percentiles.
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                if (!reply.Ok())
                    ++failures;
            }
        });
    }
    // Holds the start until every reader has logged in or failed, so the load begins with all
    // connections made.
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Taken just before the gate opens, so no reader's request can precede it.
    auto start = Clock::now();
    go = true;
    for (auto& t : threads)
        t.join();
    // Runs to the end of the slowest reader and is read before Stop, which keeps the shutdown out
    // of the throughput: 40,000 requests in 8 s print as 5000 requests/s.
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    server.Stop();

    std::vector<double> all;
    // Percentiles are taken over the requests of all readers together, not averaged per reader.
    for (auto& v : latencies)
        all.insert(all.end(), v.begin(), v.end());
    std::printf("%s, %d clients, keep-alive, loopback\n", command == "start" ? "start-reading (50101)" : "save (50251)", clients);
    std::printf("requests %zu in %.2f s: %.0f requests/s, failures %d\n", all.size(), elapsed, double(all.size()) / elapsed, failures.load());
    std::printf("latency p50 %.0f us, p99 %.0f us, max %.0f us\n", Percentile(all, 0.50), Percentile(all, 0.99), Percentile(all, 1.0));
    if (failures.load() != 0)
        std::fprintf(stderr, "bench: %d requests failed\n", failures.load());
    // 2 means the run finished with failed requests; 1 is kept for a run that could not be set up.
    return failures.load() == 0 ? 0 : 2;
}
