/*
 * Serves HTTP and HTTPS over Boost.Asio and Beast. Accept admits a connection against the limits
 * and gives it a Session, which reads a request on its own strand, passes it to the handler on the
 * worker pool, and writes the answer back on the strand before waiting for the next request. The
 * Impl is shared by the sessions and holds the loop, the limits and the connection counts. Bind
 * must succeed before Run, and Run returns after BeginStop has closed the acceptor and Drain has
 * let the connections end.
 */
#include "server/HttpTransport.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "engine/core/Log.h"
#include "server/RefusalLog.h"

namespace server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {
std::string_view View(beast::string_view s) { return { s.data(), s.size() }; }

// The size test must come first, since std::equal reads as many characters from b as a has. The
// casts are needed because tolower is undefined for negative char values.
bool IEquals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// Connections the process can hold: the open-file limit less a margin for
// the database, logs and static files.
int FileLimitForConnections()
{
    rlimit lim {};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    // An open-file limit of 1024 leaves 960 connections; very low limits still give 16.
    return std::max(16, static_cast<int>(lim.rlim_cur) - 64);
}
}

// Returns a copy. A header that is present but empty looks the same as a missing one.
std::string HttpRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (IEquals(key, name))
            return value;
    return {};
}

// For "/a?x=1" this is "/a"; without a question mark it is the whole target. The view points into
// target, so it must not outlive the request.
std::string_view HttpRequest::Path() const
{
    std::string_view t(target);
    return t.substr(0, t.find('?'));
}

// For "/a?x=1" this is "x=1"; "/a" and "/a?" both give an empty view.
std::string_view HttpRequest::Query() const
{
    size_t q = target.find('?');
    return q == std::string::npos ? std::string_view() : std::string_view(target).substr(q + 1);
}

// Lets the Impl keep plain and TLS sessions in one map. Sessions post both calls to their own
// strand, so they can be made from another thread.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    // On stop: a connection with no request in flight closes at once.
    virtual void CloseIfIdle() = 0;
    virtual void CloseNow() = 0;
};

// Held by shared_ptr because sessions and pending callbacks keep it alive, possibly longer than
// the HttpTransport itself.
struct HttpTransport::Impl : std::enable_shared_from_this<HttpTransport::Impl> {
    HttpLimits limits;
    Handler handler;
    // Declared before the acceptor, signals and timer, which are built on it and must be destroyed
    // before it.
    net::io_context io;
    // Keeps the loops running while nothing is pending; Drain releases it so that Run can end.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
    tcp::acceptor acceptor { io };
    net::signal_set signals { io };
    net::thread_pool pool;
    std::optional<ssl::context> tls;
    std::string setupError;
    std::atomic<bool> stopping { false };
    net::steady_timer drainTimer { io };
    std::chrono::steady_clock::time_point stopAt;

    // Guards sessions, perAddress and open, which the accept callback and session destructors
    // change from different threads.
    std::mutex mutex;
    // Weak pointers, because a session gives its place back in its destructor, and an owning map
    // would keep that from ever running.
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;
    std::unordered_map<std::string, int> perAddress;
    int open = 0;
    RefusalLog refusedAddress { "connections refused over the per-address limit" };
    RefusalLog refusedTotal { "connections refused over the connection limit" };

    Impl(HttpLimits l, Handler h)
        : limits(l)
        , handler(std::move(h))
        , pool(static_cast<size_t>(std::max(1, l.workers)))
    {
        limits.maxConnections = std::min(limits.maxConnections, FileLimitForConnections());
    }

    // A connection's place, taken on accept; false when a limit refuses it.
    bool Admit(const std::string& peer)
    {
        std::lock_guard lock(mutex);
        // The total is tested first, so a refusal here adds no entry to perAddress.
        if (open >= limits.maxConnections) {
            refusedTotal.Note(peer + " at " + std::to_string(open) + " connections");
            return false;
        }
        int& mine = perAddress[peer];
        if (mine >= limits.maxPerAddress) {
            refusedAddress.Note(peer + " holds " + std::to_string(mine));
            // The lookup above created the entry, so with a per-address limit of zero it is taken
            // out again.
            if (mine == 0)
                perAddress.erase(peer);
            return false;
        }
        ++mine;
        ++open;
        return true;
    }
    void Leave(SessionBase* s, const std::string& peer)
    {
        std::lock_guard lock(mutex);
        sessions.erase(s);
        auto it = perAddress.find(peer);
        // Entries are dropped at zero, so the map holds only addresses that are connected now.
        if (it != perAddress.end() && --it->second <= 0)
            perAddress.erase(it);
        --open;
    }
    void Register(const std::shared_ptr<SessionBase>& s)
    {
        std::lock_guard lock(mutex);
        sessions[s.get()] = s;
    }
    std::vector<std::shared_ptr<SessionBase>> Live()
    {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<SessionBase>> out;
        // The owning pointers leave with the result. If one turns out to be the last, the
        // session's destructor then calls Leave after this lock is released; under the lock it
        // would deadlock.
        for (auto& [_, weak] : sessions)
            if (auto s = weak.lock())
                out.push_back(std::move(s));
        return out;
    }
    int OpenCount()
    {
        std::lock_guard lock(mutex);
        return open;
    }

    void Accept();
    void BeginStop();
    void Drain();
};

namespace {

// The step a connection is at. CloseIfIdle relies on it: up to Header no request has been fully
// announced, while from Body on there is one to answer.
enum class eState { Handshake, Idle, Header, Body, Busy, Writing, Closing };

// One connection, run as a chain in which each asynchronous step starts the next. Every callback
// holds a shared pointer to the session, so it lives exactly as long as something is pending. Its
// steps run on the stream's strand, so the members need no lock; the worker job must not touch
// them.
template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    template <class... Args>
    Session(std::shared_ptr<HttpTransport::Impl> owner, std::string peer, Args&&... args)
        : mOwner(std::move(owner))
        , mPeer(std::move(peer))
        , mStream(std::forward<Args>(args)...)
    {
    }
    // Returns the place taken by Admit, so a session may be created only after Admit gave true.
    ~Session() override { mOwner->Leave(this, mPeer); }

    void Start()
    {
        // The accept callback does not run on this connection's strand, so the first step is moved
        // there.
        net::dispatch(mStream.get_executor(), [self = this->shared_from_this()] { self->Begin(); });
    }

    void CloseIfIdle() override
    {
        net::post(mStream.get_executor(), [self = this->shared_from_this()] {
            // The state is read on the strand, where it cannot change meanwhile. A half-received
            // header is dropped; a request whose body is arriving may finish.
            if (self->mState == eState::Idle || self->mState == eState::Header || self->mState == eState::Handshake)
                self->Shut();
        });
    }
    void CloseNow() override
    {
        net::post(mStream.get_executor(), [self = this->shared_from_this()] { self->Shut(); });
    }

private:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

    beast::tcp_stream& Lowest() { return beast::get_lowest_layer(mStream); }
    const HttpLimits& Limits() const { return mOwner->limits; }

    void Begin()
    {
        // Catches a session registered too late to be in the list BeginStop closes.
        if (mOwner->stopping)
            return Shut();
        if constexpr (kTls) {
            mState = eState::Handshake;
            Lowest().expires_after(std::chrono::seconds(Limits().headerSeconds));
            mStream.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                if (ec)
                    return self->Shut();
                self->WaitForRequest(true);
            });
        } else {
            WaitForRequest(true);
        }
    }

    // Idle until the next request's first bytes: the header deadline for a
    // fresh connection, the keep-alive limit between requests.
    void WaitForRequest(bool fresh)
    {
        if (mOwner->stopping)
            return Shut();
        // An earlier read may have taken in the start of the next request. Waiting for more bytes
        // could then stall, as the client may have nothing left to send.
        if (mBuffer.size() > 0)
            return ReadHeader();
        mState = eState::Idle;
        Lowest().expires_after(std::chrono::seconds(fresh ? Limits().headerSeconds : Limits().keepAliveSeconds));
        mStream.async_read_some(mBuffer.prepare(4096), [self = this->shared_from_this()](beast::error_code ec, size_t n) {
            if (ec)
                return self->Shut();
            self->mBuffer.commit(n);
            self->ReadHeader();
        });
    }

    void ReadHeader()
    {
        mState = eState::Header;
        // A Beast parser handles a single message, so each request needs a new one, with its
        // limits set before reading begins.
        mParser.emplace();
        mParser->header_limit(static_cast<std::uint32_t>(Limits().maxHeaderBytes));
        mParser->body_limit(Limits().maxBodyBytes);
        Lowest().expires_after(std::chrono::seconds(Limits().headerSeconds));
        http::async_read_header(mStream, mBuffer, *mParser, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec)
                return self->ReadFailed(ec);
            self->OnHeader();
        });
    }

    void OnHeader()
    {
        auto& req = mParser->get();
        // A declared length over the limit is refused before "100-continue" would invite the
        // client to send it. A chunked body declares none and is stopped by the parser's own
        // limit, ending in ReadFailed.
        if (auto length = mParser->content_length(); length && *length > Limits().maxBodyBytes)
            return Refuse(413);
        if (mParser->is_done())
            return Dispatch();
        mState = eState::Body;
        // Set once, so this deadline covers the interim answer and the whole body together.
        Lowest().expires_after(std::chrono::seconds(Limits().bodySeconds));
        if (IEquals(View(req[http::field::expect]), "100-continue")) {
            auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, req.version());
            // Beast keeps only a reference to the message, so the callback holds it until the
            // write is done.
            http::async_write(mStream, *cont, [self = this->shared_from_this(), cont](beast::error_code ec, size_t) {
                if (ec)
                    return self->Shut();
                self->ReadBody();
            });
            return;
        }
        ReadBody();
    }

    void ReadBody()
    {
        http::async_read(mStream, mBuffer, *mParser, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec)
                return self->ReadFailed(ec);
            self->Dispatch();
        });
    }

    void ReadFailed(beast::error_code ec)
    {
        if (ec == http::error::body_limit)
            return Refuse(413);
        // A closed or timed-out connection gets no answer; unreadable HTTP gets a 400.
        bool unreadable = &ec.category() == &http::make_error_code(http::error::bad_target).category() && ec != http::error::end_of_stream
            && ec != http::error::partial_message;
        if (unreadable)
            return Refuse(400);
        Shut();
    }

    HttpRequest Request(int refusal)
    {
        HttpRequest out;
        out.peer = mPeer;
        out.refusal = refusal;
        if (mParser) {
            auto& req = mParser->get();
            out.method = std::string(req.method_string());
            out.target = std::string(req.target());
            for (const auto& field : req)
                out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
            // A refused body is too large or incomplete, so the handler sees only the fields
            // parsed so far.
            if (!refusal)
                out.body = std::move(req.body());
        }
        return out;
    }

    // The transport's own refusal, worded by the handler; the connection then closes.
    void Refuse(int status)
    {
        // The rest of the refused request may still be on its way, so the start of a following one
        // could not be found.
        mClose = true;
        mVersion = mParser ? mParser->get().version() : 11;
        // Request must copy what it needs first, because Run destroys the parser.
        Run(Request(status));
    }

    void Dispatch()
    {
        auto& req = mParser->get();
        // Version and keep-alive are saved now, as the parser is gone by the time the answer is
        // written.
        mVersion = req.version();
        mClose = !req.keep_alive();
        Run(Request(0));
    }

    // The handler runs on the worker pool; the answer is written back on this connection's strand.
    void Run(HttpRequest request)
    {
        mState = eState::Busy;
        // The handler has no time limit here; Write sets the next deadline.
        Lowest().expires_never();
        mParser.reset();
        // The job owns its request and uses only the handler and the stream's executor. An
        // exception's text goes to the log, while the client gets a plain 500.
        net::post(mOwner->pool, [self = this->shared_from_this(), request = std::move(request)]() mutable {
            HttpResponse response;
            try {
                response = self->mOwner->handler(request);
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("request failed: ") + e.what());
                response = HttpResponse {};
                response.status = 500;
                response.contentType = "text/plain";
                response.body = "internal error";
            }
            net::post(self->mStream.get_executor(), [self, response = std::move(response)]() mutable { self->Write(std::move(response)); });
        });
    }

    void Write(HttpResponse response)
    {
        // During a stop this answer is the connection's last, and the client is told so through
        // the keep-alive setting below.
        if (mOwner->stopping)
            mClose = true;
        mState = eState::Writing;
        bool fromFile = !response.file.empty();
        mFile = std::move(response.file);
        mFileOffset = response.fileOffset;
        // Zero for HEAD and for answers from memory, which makes SendFile go straight on to Done.
        mFileLeft = response.headOnly || !fromFile ? 0 : response.fileLength;
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(response.status), mVersion);
        if (!response.contentType.empty())
            res->set(http::field::content_type, response.contentType);
        // Inserted rather than set, so a name given several times, such as Set-Cookie, is sent
        // each time.
        for (auto& [name, value] : response.headers)
            res->insert(name, value);
        res->keep_alive(!mClose);
        if (!mClose)
            res->set(http::field::keep_alive, "timeout=" + std::to_string(Limits().keepAliveSeconds));
        if (fromFile || response.headOnly) {
            // Announces the length without attaching a body: a HEAD for a 5-byte body says 5 and
            // sends none, and a file's bytes follow from SendFile.
            res->content_length(fromFile ? response.fileLength : response.body.size());
        } else {
            res->body() = std::move(response.body);
            res->prepare_payload();
        }
        Lowest().expires_after(std::chrono::seconds(Limits().writeSeconds));
        http::async_write(mStream, *res, [self = this->shared_from_this(), res](beast::error_code ec, size_t) {
            if (ec)
                return self->Shut();
            self->SendFile();
        });
    }

    // A static file's bytes, a piece at a time.
    void SendFile()
    {
        if (mFileLeft == 0) {
            mFile.clear();
            if (mFd >= 0) {
                ::close(mFd);
                mFd = -1;
            }
            return Done();
        }
        // Opened at the first piece and kept until the last. The headers are already sent by now,
        // so a failure can only be shown by closing.
        if (mFd < 0 && (mFd = ::open(mFile.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
            return Shut();
        // A length of 200,000 goes out as three pieces of 65,536 bytes and one of 3,392, provided
        // each read is full.
        mChunk.resize(static_cast<size_t>(std::min<uint64_t>(mFileLeft, 64 * 1024)));
        ssize_t n = ::pread(mFd, mChunk.data(), mChunk.size(), static_cast<off_t>(mFileOffset));
        if (n <= 0)
            return Shut(); // the file shrank under the answer: the client sees a short body
        // Advances by what was read, not by what was asked for, so a short read loses nothing.
        mFileOffset += static_cast<uint64_t>(n);
        mFileLeft -= static_cast<uint64_t>(n);
        // Renewed for each piece, so a large file may take long as long as the client keeps
        // reading.
        Lowest().expires_after(std::chrono::seconds(Limits().writeSeconds));
        net::async_write(mStream, net::buffer(mChunk.data(), static_cast<size_t>(n)), [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec)
                return self->Shut();
            self->SendFile();
        });
    }

    void Done()
    {
        if (mClose)
            return Finish();
        WaitForRequest(false);
    }

    // Closing after an answer: the client may still be sending (a refused
    // body), so the sending side closes first and what arrives is read away
    // for a moment; closing at once would reset the connection and could
    // destroy the answer before the client reads it.
    void Finish()
    {
        mState = eState::Closing;
        beast::error_code ec;
        if constexpr (!kTls) {
            Lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
            // Set once and not renewed by Discard, so a client that keeps sending is still cut off
            // after two seconds.
            Lowest().expires_after(std::chrono::seconds(2));
            Discard();
        } else {
            Lowest().expires_after(std::chrono::seconds(2));
            // The TLS shutdown exchanges closing messages with the client; whether it succeeds or
            // times out, the socket is then closed.
            mStream.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->Shut(); });
        }
    }
    void Discard()
    {
        mBuffer.consume(mBuffer.size());
        // The bytes read are never committed, so the buffer stays empty however much arrives.
        mStream.async_read_some(mBuffer.prepare(16384), [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec)
                return self->Shut();
            self->Discard();
        });
    }

    void Shut()
    {
        // Closing makes pending operations fail, and their callbacks call Shut again. Those
        // callbacks also drop their hold on the session, which lets it be destroyed.
        if (mShut)
            return;
        mShut = true;
        mState = eState::Closing;
        beast::error_code ec;
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ec);
        Lowest().close();
        if (mFd >= 0) {
            ::close(mFd);
            mFd = -1;
        }
    }

    // Declared first so that it is released last: the stream uses the Impl's loop and TLS context
    // until it is destroyed.
    std::shared_ptr<HttpTransport::Impl> mOwner;
    std::string mPeer;
    Stream mStream;
    // Kept across requests, since it may already hold bytes of the next one.
    beast::flat_buffer mBuffer;
    std::optional<http::request_parser<http::string_body>> mParser;
    eState mState = eState::Idle;
    unsigned mVersion = 11;
    bool mClose = false;
    bool mShut = false;
    std::string mFile;
    uint64_t mFileOffset = 0, mFileLeft = 0;
    int mFd = -1;
    std::vector<char> mChunk;
};

} // namespace

void HttpTransport::Impl::Accept()
{
    // Each accepted socket gets a strand of its own, which keeps a session's callbacks from
    // overlapping although several threads run the loop.
    acceptor.async_accept(net::make_strand(io), [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        if (self->stopping)
            return;
        if (ec) {
            // Out of file descriptors: wait for some to close instead of spinning.
            auto retry = std::make_shared<net::steady_timer>(self->io, std::chrono::milliseconds(ec == net::error::no_descriptors ? 100 : 1));
            // The callback holds the timer, which would otherwise be destroyed on return and
            // cancel its wait.
            retry->async_wait([self, retry](beast::error_code) {
                if (!self->stopping)
                    self->Accept();
            });
            return;
        }
        beast::error_code peerEc;
        auto endpoint = socket.remote_endpoint(peerEc);
        // The client may be gone already; such connections are counted together under "?".
        std::string peer = peerEc ? "?" : endpoint.address().to_string();
        if (!self->Admit(peer)) {
            // Over a limit the socket is closed without an HTTP answer.
            socket.close(peerEc);
        } else {
            socket.set_option(tcp::no_delay(true), peerEc);
            if (self->tls) {
                auto s = std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(self, peer, std::move(socket), *self->tls);
                self->Register(s);
                s->Start();
            } else {
                auto s = std::make_shared<Session<beast::tcp_stream>>(self, peer, std::move(socket));
                // Registered before it starts, so that a stop can find it from its first step on.
                self->Register(s);
                s->Start();
            }
        }
        // Only one accept is pending at a time; without this call no further connection would be
        // taken.
        self->Accept();
    });
}

void HttpTransport::Impl::BeginStop()
{
    // A signal and Stop may both arrive, but only the first goes on. The flag is set before the
    // sessions are listed, so one that is missed sees it in Begin.
    if (stopping.exchange(true))
        return;
    beast::error_code ec;
    acceptor.close(ec);
    // The pending signal wait would otherwise count as work and keep the loops from ending.
    signals.cancel(ec);
    for (auto& s : Live())
        s->CloseIfIdle();
    stopAt = std::chrono::steady_clock::now() + std::chrono::seconds(limits.drainSeconds);
    Drain();
}

// Waits for the connections with a request in flight to finish (each closes
// after its answer), then for at most the drain time, then closes the rest.
void HttpTransport::Impl::Drain()
{
    // Checked every 20 ms. The count falls when a session is destroyed, not merely when its socket
    // closes.
    if (OpenCount() == 0 || std::chrono::steady_clock::now() >= stopAt) {
        for (auto& s : Live())
            s->CloseNow();
        // The loops end once the closing is done and nothing else is left.
        work.reset();
        return;
    }
    drainTimer.expires_after(std::chrono::milliseconds(20));
    drainTimer.async_wait([self = shared_from_this()](beast::error_code) { self->Drain(); });
}

HttpTransport::HttpTransport(HttpLimits limits, Handler handler, std::string tlsCert, std::string tlsKey)
    : mImpl(std::make_shared<Impl>(limits, std::move(handler)))
{
    // Either path alone turns TLS on, so giving only one ends in a setup error and not in plain
    // HTTP.
    if (!tlsCert.empty() || !tlsKey.empty()) {
        mImpl->tls.emplace(ssl::context::tls_server);
        beast::error_code ec;
        mImpl->tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 | ssl::context::no_tlsv1
                | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
            ec);
        mImpl->tls->use_certificate_chain_file(tlsCert, ec);
        // The failure is stored instead of thrown; Bind returns it, and the key is tried only once
        // the certificate has loaded.
        if (ec)
            mImpl->setupError = "the TLS certificate " + tlsCert + " cannot be loaded: " + ec.message();
        else if (mImpl->tls->use_private_key_file(tlsKey, ssl::context::pem, ec); ec)
            mImpl->setupError = "the TLS key " + tlsKey + " cannot be loaded: " + ec.message();
    }
}

HttpTransport::~HttpTransport()
{
    // Waits for the queued requests, so that no handler call is still running once the transport
    // is gone.
    mImpl->pool.join();
}

const std::string& HttpTransport::SetupError() const { return mImpl->setupError; }

engine::Result<int> HttpTransport::Bind(const std::string& host, int port)
{
    if (!mImpl->setupError.empty())
        return engine::Result<int>::Fail(mImpl->setupError);
    std::string where = host + ":" + std::to_string(port);
    beast::error_code ec;
    // The host may be a name (localhost) or an address.
    tcp::resolver resolver(mImpl->io);
    auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty())
        return engine::Result<int>::Fail("cannot listen on " + where + ": " + (ec ? ec.message() : "no such address"));
    // Only the first address found is tried, even when the name resolves to several.
    tcp::endpoint endpoint = found.begin()->endpoint();
    auto& acceptor = mImpl->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    // Restarting on a port in TIME_WAIT is wanted; sharing it with a second
    // server (SO_REUSEPORT) is not.
    if (!ec)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    // Each step runs only if those before it succeeded, so ec keeps the first failure for the
    // message.
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        beast::error_code ignored;
        // Leaves the acceptor closed, which is how Run knows that there is nothing to serve.
        acceptor.close(ignored);
        return engine::Result<int>::Fail("cannot listen on " + where + ": " + ec.message());
    }
    // Asked of the socket, because with port 0 the system chose the number.
    return static_cast<int>(acceptor.local_endpoint().port());
}

bool HttpTransport::Run()
{
    auto& impl = *mImpl;
    if (!impl.acceptor.is_open())
        return false;
    impl.work.emplace(impl.io.get_executor());
    impl.signals.add(SIGINT);
    impl.signals.add(SIGTERM);
    // BeginStop cancels this wait, which then arrives with an error and is ignored.
    impl.signals.async_wait([self = mImpl](beast::error_code ec, int) {
        if (!ec)
            self->BeginStop();
    });
    impl.Accept();
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread runs the loop as well: two I/O threads mean one
    // extra here.
    for (int i = 1; i < std::max(1, impl.limits.ioThreads); ++i)
        threads.emplace_back([&impl] { impl.io.run(); });
    impl.io.run();
    for (auto& t : threads)
        t.join();
    // A request that outlived the drain time still ends on its connection, which is closed.
    impl.pool.join();
    // Workers that finished late posted their answers to a loop that had ended. It must be
    // restarted to run them; the writes fail on the closed sockets and the sessions are released.
    impl.io.restart();
    impl.io.run();
    impl.refusedAddress.Flush();
    impl.refusedTotal.Flush();
    return impl.stopping;
}

void HttpTransport::Stop()
{
    // Posted so that the stop runs on a loop thread. A call made before Run stays queued and takes
    // effect once the loop starts.
    net::post(mImpl->io, [self = mImpl] { self->BeginStop(); });
}

} // namespace server
