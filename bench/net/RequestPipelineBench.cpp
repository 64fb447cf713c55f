// Round trips per second through the whole request pipeline (MsgNetHttp →
// bus → HttpReq → libcurl multi → loopback server → envelope reading →
// typed callback) with a fixed number of requests in flight.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <netinet/tcp.h>

#include <chrono>
#include <thread>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/net/HttpClient.h"
#include "framework/MsgCenter.h"
#include "net/HttpReq.h"
#include "net/MsgNetHttp.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"

namespace {

struct Answer {
    int id = 0;
    std::string name;
    DS_JSON(id, name)
};

// Sends the requests; also takes the bus's entry announcement, which has no
// entry to go to here.
class BenchSender : public LogicBase {
public:
    void Start() override
    {
        MsgIds = { ChannelLogic::GameEntry };
        RegistMsg(MsgIds);
    }
};

// A loopback server that keeps connections alive, as a game server does.
class LoopbackServer {
public:
    LoopbackServer()
    {
        mServer.new_task_queue = [] { return new httplib::ThreadPool(32); };
        mServer.set_keep_alive_max_count(100000);
        // Idle connections close soon, so that stopping the server does not
        // wait out the default five seconds.
        mServer.set_keep_alive_timeout(1);
        // Accepted sockets inherit this; without it the answer's second write
        // waits for the client's delayed acknowledgement.
        mServer.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        });
        mServer.Post(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"code":1,"msg":"","data":{"id":7,"name":"线索"},"cmd":50100,"time":0})", "application/json");
        });
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        while (!mServer.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer()
    {
        mServer.stop();
        mThread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort); }

private:
    httplib::Server mServer;
    std::thread mThread;
    int mPort = 0;
};

void BM_RequestPipelineRoundTrips(benchmark::State& state)
{
    const int inFlight = static_cast<int>(state.range(0));
    constexpr int kPerBatch = 512;
    constexpr double kBatchLimitSeconds = 20;

    engine::Log::SetStderrLevel(engine::eLogLevel::Error);
    LoopbackServer server;
    engine::HeadlessBackend backend(engine::HeadlessBackend::eClock::Real);
    auto& engine = engine::Engine::Instance();
    engine.Reset();
    engine.SetBackend(&backend);
    NetEnvironment::Reset();
    NetEnvironment::Instance().AppKey = "0123456789abcdef0123456789abcdef";
    SYSTEM_DEFINE::ServerUrlInfo = JServerUrl { server.Url(), server.Url(), {} };

    auto* root = engine::Node::Create("MsgCenter");
    root->AddComponent<MsgCenter>();
    engine::Node::Create("Net", root)->AddComponent<HttpReq>();
    auto* sender = engine::Node::Create("Sender")->AddComponent<BenchSender>();
    double last = backend.NowSeconds();
    auto frame = [&] {
        double now = backend.NowSeconds();
        engine.Step(now - last);
        last = now;
    };
    frame();

    int started = 0, done = 0, failed = 0;
    std::function<void()> sendOne = [&] {
        ++started;
        auto msg = MsgNetHttp::Create(50100);
        msg->AddBusinfo("chapterid", started).AddBusinfo("conid", 3);
        msg->SetActionFail([&](const std::string&) { ++failed; });
        msg->SetActionResult([&] {
            ++done;
            if (started < kPerBatch)
                sendOne();
        });
        msg->SetActionSuc<Answer>([](ResponseInfo<Answer>& r) { benchmark::DoNotOptimize(r.data->id); }, true);
        msg->Send(sender, false);
    };

    for (auto _ : state) {
        started = done = 0;
        for (int i = 0; i < inFlight; ++i)
            sendOne();
        auto begin = std::chrono::steady_clock::now();
        while (done < kPerBatch) {
            frame();
            if (std::chrono::steady_clock::now() - begin > std::chrono::duration<double>(kBatchLimitSeconds)) {
                state.SkipWithError("a batch did not finish in time");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kPerBatch);
    state.counters["failed"] = failed;
    engine.Reset();
    SYSTEM_DEFINE::ServerUrlInfo.reset();
}

BENCHMARK(BM_RequestPipelineRoundTrips)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
