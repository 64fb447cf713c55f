#include "server/StoryServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "net/payload/AesEncryptUtil.h"

namespace server {

namespace {
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
constexpr const char* kJson = "application/json; charset=utf-8";

// The command the request names, for the answer's echo (0 when it names none).
int CmdOf(const httplib::Request& req)
{
    size_t q = req.target.find('?');
    return q == std::string::npos ? 0 : RequestGuard::PeekCmd(std::string_view(req.target).substr(q + 1));
}
}

StoryServer::StoryServer(ServerSettings settings, std::shared_ptr<const StoryBook> story, std::unique_ptr<Database> db, RsaPrivateKey rsa)
    : mSettings(std::move(settings))
    , mDb(std::move(db))
{
    mService = std::make_unique<GameService>(mSettings, std::move(story), *mDb, std::move(rsa));
    if (!mSettings.tlscert.empty())
        mHttp = std::make_unique<httplib::SSLServer>(mSettings.tlscert.c_str(), mSettings.tlskey.c_str());
    else
        mHttp = std::make_unique<httplib::Server>();
    // With the library's defaults a keep-alive request waits for delayed ACKs
    // (about 40 ms each), a connection is dropped after five requests, and the
    // small default pool stalls once a dozen clients keep connections open.
    mHttp->set_tcp_nodelay(true);
    mHttp->set_keep_alive_max_count(100000);
    mHttp->set_keep_alive_timeout(30);
    mHttp->set_read_timeout(10, 0);
    mHttp->set_write_timeout(10, 0);
    size_t threads = static_cast<size_t>(mSettings.threads);
    mHttp->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Bodies above the command limit still get a readable envelope from the
    // service; only absurd sizes are cut off by the transport.
    mHttp->set_payload_max_length(static_cast<size_t>(mSettings.maxbodybytes) * 4 + 1024);
    Routes();
}

StoryServer::~StoryServer() = default;

std::string StoryServer::PublicBase() const
{
    if (!mSettings.publicurl.empty())
        return mSettings.publicurl;
    return std::string(mSettings.tlscert.empty() ? "http://" : "https://") + mHost + ":" + std::to_string(mPort);
}

std::string StoryServer::BootstrapText() const
{
    std::string base = PublicBase();
    JServerUrl directory { base, base, { base } };
    return AesEncryptUtil::Encrypt(engine::json::Write(directory), AesEncryptUtil::GetHash(mSettings.payloadkey));
}

void StoryServer::Routes()
{
    // The body is taken through a content reader: the library's own form
    // parsing would refuse form bodies above 8 KB with a bare 413.
    mHttp->Post("/api/v2", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        std::string body;
        size_t keep = static_cast<size_t>(mSettings.maxbodybytes) + 1; // enough for the service to see it is too large
        bool whole = reader([&](const char* data, size_t length) {
            if (body.size() < keep)
                body.append(data, std::min(length, keep - body.size()));
            return true;
        });
        size_t q = req.target.find('?');
        std::string_view query = q == std::string::npos ? std::string_view() : std::string_view(req.target).substr(q + 1);
        if (!whole) {
            // Beyond the transport's limit the library stops reading (and answers 413).
            res.set_content(ApiReply::Fail(eApiCode::TOO_LARGE, "请求内容过大").Envelope(RequestGuard::PeekCmd(query), NowMs() / 1000), kJson);
            return;
        }
        std::string client = RequestGuard::ClientAddress(req.remote_addr, req.get_header_value("X-Forwarded-For"), mSettings.trustedproxies);
        auto answer = mService->Handle(query, req.get_header_value("C-Sign"), body, NowMs(), client);
        res.set_content(answer.Text(NowMs() / 1000), kJson);
    });
    if (!mSettings.bootstrapfile.empty()) {
        mHttp->Get(mSettings.resourcepath + "/" + mSettings.bootstrapfile, [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "no-store");
            res.set_content(BootstrapText(), "text/plain");
        });
    }
    if (!mSettings.resourcedir.empty() && !mHttp->set_mount_point(mSettings.resourcepath, mSettings.resourcedir))
        engine::Log::Warning("resource folder " + mSettings.resourcedir + " does not exist; no static content is served");
    mHttp->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty())
            return;
        ApiReply reply = ApiReply::Fail(res.status == 413 ? eApiCode::TOO_LARGE : eApiCode::BAD_PARAMS,
            res.status == 413 ? "请求内容过大" : "请求无效: HTTP " + std::to_string(res.status));
        res.set_content(reply.Envelope(CmdOf(req), NowMs() / 1000), kJson);
    });
    mHttp->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            if (ep)
                std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        engine::Log::Error("request failed: " + what);
        res.status = 500;
        res.set_content(ApiReply::Fail(eApiCode::NOT_ALLOWED, "服务器内部错误").Envelope(CmdOf(req), NowMs() / 1000), kJson);
    });
}

engine::Result<int> StoryServer::Bind(const std::string& host, int port)
{
    if (!mHttp->is_valid())
        return engine::Result<int>::Fail("the TLS certificate or key cannot be loaded");
    mHost = host;
    // The library's default also sets SO_REUSEPORT, with which a second
    // server binds the same port and silently takes half the connections.
    // Restarting on a port in TIME_WAIT is all that is wanted.
    mHttp->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    if (port == 0) {
        int bound = mHttp->bind_to_any_port(host);
        if (bound <= 0)
            return engine::Result<int>::Fail("cannot listen on " + host);
        mPort = bound;
    } else {
        if (!mHttp->bind_to_port(host, port))
            return engine::Result<int>::Fail("cannot listen on " + host + ":" + std::to_string(port));
        mPort = port;
    }
    mService->Packages().SetBaseUrl(PublicBase() + mSettings.resourcepath + "/packages");
    return mPort;
}

bool StoryServer::Run() { return mHttp->listen_after_bind(); }

void StoryServer::Stop() { mHttp->stop(); }

} // namespace server
