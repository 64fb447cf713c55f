#include "engine/net/HttpClient.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LoopWake.h"
#include "engine/core/Time.h"
#include "engine/net/HttpTransfer.h"

namespace engine {

namespace {
    using detail::HttpTransfer;

    size_t OnBody(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<HttpTransfer*>(user);
        size_t n = size * count;
        if (t->request.maxBodyBytes && static_cast<size_t>(t->bodyBytes) + n > t->request.maxBodyBytes) {
            t->bodyTooLarge = true;
            return 0; // makes libcurl stop with a write error
        }
        t->response.body.append(data, n);
        t->bodyBytes += static_cast<int64_t>(n);
        return n;
    }

    size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<HttpTransfer*>(user);
        size_t n = size * count;
        std::string_view line(data, n);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.remove_suffix(1);
        // A redirect or an interim answer starts a new header block.
        if (line.starts_with("HTTP/")) {
            t->response.headers.clear();
            // "HTTP/1.1 206 Partial Content": the status, for callers that
            // look at the answer before it ends.
            auto space = line.find(' ');
            long status = 0;
            for (size_t i = space == std::string_view::npos ? line.size() : space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
                status = status * 10 + (line[i] - '0');
            t->headerStatus = status;
            return n;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos)
            return n;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        return n;
    }

    int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<HttpTransfer*>(user);
        t->received = static_cast<int64_t>(now);
        t->total = static_cast<int64_t>(total);
        return 0;
    }

    double SteadySeconds()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

    bool IsFileUrl(std::string_view url)
    {
        return url.size() >= 7 && std::equal(url.begin(), url.begin() + 7, "file://", [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    }

    // Watches the sockets of the transfers in flight on a thread of its own
    // and wakes the frame loop when one is ready or libcurl's timer is due,
    // so an answer is taken up at once rather than after the loop's pause.
    // libcurl itself is only called on the main thread: after each poll it
    // hands over the sockets to watch, and a socket closed meanwhile costs at
    // most one wake too many.
    class SocketWatch {
    public:
        ~SocketWatch()
        {
            {
                std::lock_guard lock(mMutex);
                mStop = true;
                Interrupt();
            }
            mArmed.notify_all();
            if (mThread.joinable())
                mThread.join();
            if (mInterrupt >= 0)
                ::close(mInterrupt);
        }

        // Watches `fds` until one is ready or `timeoutMs` passes (-1: no
        // timer); an empty set stops watching.
        void Watch(std::vector<pollfd> fds, int timeoutMs)
        {
            if (mInterrupt < 0)
                return;
            {
                // The interrupt is written under the lock: one the watcher
                // sees after taking a set always means a newer set (or the end).
                std::lock_guard lock(mMutex);
                mNext = std::move(fds);
                mNextTimeout = timeoutMs;
                mPending = true;
                if (!mThread.joinable())
                    mThread = std::thread([this] { Run(); });
                Interrupt();
            }
            mArmed.notify_all();
        }

    private:
        void Interrupt()
        {
            if (mInterrupt < 0)
                return;
            uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(mInterrupt, &one, sizeof one);
        }

        void Run()
        {
            std::vector<pollfd> fds;
            for (;;) {
                int timeout = -1;
                {
                    std::unique_lock lock(mMutex);
                    mArmed.wait(lock, [this] { return mPending || mStop; });
                    if (mStop)
                        return;
                    fds = std::move(mNext);
                    mNext.clear();
                    timeout = mNextTimeout;
                    mPending = false;
                    // Interrupts so far came with this set or older ones.
                    uint64_t count = 0;
                    [[maybe_unused]] ssize_t n = ::read(mInterrupt, &count, sizeof count);
                }
                const bool watching = !fds.empty() || timeout >= 0;
                fds.push_back({ mInterrupt, POLLIN, 0 });
                // A signal's interruption counts as a wake: at most one too many.
                ::poll(fds.data(), fds.size(), watching ? timeout : -1);
                // A newer set (or the end) came: watch that instead.
                if (fds.back().revents & POLLIN)
                    continue;
                if (watching)
                    LoopWake::Wake();
                // Until the main thread has polled and hands over the sockets
                // again, nothing more is watched: a ready socket stays ready.
            }
        }

        std::mutex mMutex;
        std::condition_variable mArmed;
        std::vector<pollfd> mNext;
        int mNextTimeout = -1;
        bool mPending = false;
        bool mStop = false;
        int mInterrupt = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        std::thread mThread;
    };

    SocketWatch& Watcher()
    {
        static SocketWatch watch;
        return watch;
    }

    // Hands the sockets of the running transfers to the watcher (only where a
    // frame loop can be woken).
    void WatchSockets(CURLM* multi, bool running)
    {
        if (!LoopWake::HasWaker())
            return;
        if (!running) {
            Watcher().Watch({}, -1);
            return;
        }
        long due = -1;
        curl_multi_timeout(multi, &due);
        if (due == 0) {
            LoopWake::Wake();
            return;
        }
        fd_set readable, writable, failed;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        int maxFd = -1;
        curl_multi_fdset(multi, &readable, &writable, &failed, &maxFd);
        std::vector<pollfd> fds;
        for (int fd = 0; fd <= maxFd; ++fd) {
            short events = 0;
            if (FD_ISSET(fd, &readable))
                events |= POLLIN;
            if (FD_ISSET(fd, &writable))
                events |= POLLOUT;
            if (FD_ISSET(fd, &failed))
                events |= POLLPRI;
            if (events)
                fds.push_back({ fd, events, 0 });
        }
        // No socket to watch yet (a name being resolved): look again soon.
        int timeout = due < 0 ? -1 : static_cast<int>(std::min<long>(due, 1000));
        if (fds.empty())
            timeout = timeout < 0 ? 10 : std::min(timeout, 10);
        Watcher().Watch(std::move(fds), timeout);
    }
}

HttpClient& HttpClient::Instance()
{
    static HttpClient client;
    return client;
}

HttpClient::HttpClient()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    mMulti = curl_multi_init();
}

HttpClient::~HttpClient()
{
    for (auto& [easy, t] : mTransfers) {
        curl_multi_remove_handle(static_cast<CURLM*>(mMulti), static_cast<CURL*>(easy));
        curl_easy_cleanup(static_cast<CURL*>(easy));
        curl_slist_free_all(t->headerList);
        t->easy = nullptr;
        t->headerList = nullptr;
    }
    mTransfers.clear();
    curl_multi_cleanup(static_cast<CURLM*>(mMulti));
}

std::string HttpClient::EscapeUrl(std::string_view url)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        bool escape = c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}';
        if (c == '%' && !(i + 2 < url.size() && IsHex(url[i + 1]) && IsHex(url[i + 2])))
            escape = true;
        if (escape) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

HttpCall HttpClient::Send(HttpRequest request)
{
    auto t = std::make_shared<HttpTransfer>();
    t->request = std::move(request);
    t->startedAt = SteadySeconds();
    CURL* easy = curl_easy_init();
    if (!easy) {
        t->response.result = eHttpResult::NetworkError;
        t->response.error = "could not start a transfer";
        return HttpCall(t);
    }
    t->easy = easy;
    const HttpRequest& r = t->request;

    std::string url = EscapeUrl(r.url);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // Only web and local reads; a redirect may never lead to a local file.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string& ca = r.caFile.empty() ? mDefaultCaFile : r.caFile;
    if (!ca.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    if (r.timeoutSeconds > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds * 1000));
    if (r.rangeFrom) {
        std::string range = std::to_string(*r.rangeFrom) + "-" + (r.rangeTo ? std::to_string(*r.rangeTo) : std::string());
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    }

    // A server that never sends "100 Continue" would stall a larger form for a second.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    for (const auto& [name, value] : r.headers) {
        // A line break inside a header would start a header of its own.
        std::string line = name + ": " + value;
        std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    if (r.method == eHttpMethod::Post && !IsFileUrl(r.url)) {
        std::string payload;
        if (r.body) {
            payload = *r.body;
        } else {
            bool first = true;
            for (const auto& [key, value] : r.form) {
                char* k = curl_easy_escape(easy, key.data(), static_cast<int>(key.size()));
                char* v = curl_easy_escape(easy, value.data(), static_cast<int>(value.size()));
                if (!first)
                    payload += '&';
                first = false;
                payload += k ? k : "";
                payload += '=';
                payload += v ? v : "";
                curl_free(k);
                curl_free(v);
            }
            if (!r.form.empty())
                t->headerList = curl_slist_append(t->headerList, "Content-Type: application/x-www-form-urlencoded");
        }
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, payload.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);

    if (curl_multi_add_handle(static_cast<CURLM*>(mMulti), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        curl_slist_free_all(t->headerList);
        t->easy = nullptr;
        t->headerList = nullptr;
        t->response.result = eHttpResult::NetworkError;
        t->response.error = "could not start a transfer";
        return HttpCall(t);
    }
    mTransfers.emplace(easy, t);
    EnsurePolled();
    // The transfer starts at the next poll: that frame comes at once.
    if (LoopWake::HasWaker())
        LoopWake::Wake();
    return HttpCall(t);
}

void HttpClient::EnsurePolled()
{
    // Registered afresh with every request: the engine drops its systems when
    // it is reset, and a second poll in one frame does no harm.
    Engine& engine = Engine::Instance();
    if (mSystem)
        engine.RemoveSystem(mSystem);
    mSystem = engine.AddSystem(eFramePhase::Early, [this] { Poll(); });
}

void HttpClient::Cancel(HttpTransfer& t)
{
    if (t.easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(mMulti), static_cast<CURL*>(t.easy));
        mTransfers.erase(t.easy);
        curl_easy_cleanup(static_cast<CURL*>(t.easy));
        t.easy = nullptr;
    }
    curl_slist_free_all(t.headerList);
    t.headerList = nullptr;
    t.request.onComplete = nullptr;
    t.request.onProgress = nullptr;
    if (!t.response.IsDone()) {
        t.response.result = eHttpResult::Cancelled;
        t.response.error = "Request aborted";
    }
}

void HttpClient::Finish(const std::shared_ptr<HttpTransfer>& t, int code)
{
    CURL* easy = static_cast<CURL*>(t->easy);
    HttpResponse& resp = t->response;
    long status = 0;
    if (easy)
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    resp.status = status;
    if (code == CURLE_OK) {
        if (status >= 400) {
            resp.result = eHttpResult::HttpError;
            resp.error = "HTTP/1.1 " + std::to_string(status);
        } else {
            resp.result = eHttpResult::Success;
        }
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        resp.result = eHttpResult::Timeout;
        resp.error = "Request timeout";
    } else if (t->bodyTooLarge) {
        resp.result = eHttpResult::NetworkError;
        resp.error = "Response body too large";
    } else {
        resp.result = eHttpResult::NetworkError;
        resp.error = t->errorText[0] ? std::string(t->errorText) : std::string(curl_easy_strerror(static_cast<CURLcode>(code)));
    }
    if (resp.result != eHttpResult::Success)
        resp.body.clear();
    if (easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(mMulti), easy);
        mTransfers.erase(easy);
        curl_easy_cleanup(easy);
        t->easy = nullptr;
    }
    curl_slist_free_all(t->headerList);
    t->headerList = nullptr;
}

void HttpClient::Poll()
{
    if (mTransfers.empty()) {
        if (mSystem) {
            Engine::Instance().RemoveSystem(mSystem);
            mSystem = 0;
            WatchSockets(static_cast<CURLM*>(mMulti), false);
        }
        return;
    }
    auto* multi = static_cast<CURLM*>(mMulti);
    int running = 0;
    curl_multi_perform(multi, &running);
    // From a near server (loopback, the local network) the next step of a
    // transfer is often ready within a millisecond: a window's frame takes
    // it now rather than a frame later, waiting two milliseconds at most.
    if (running > 0 && LoopWake::HasWaker()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        for (int round = 0; round < 4 && running > 0; ++round) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            int ready = 0;
            if (left <= 0 || curl_multi_wait(multi, nullptr, 0, static_cast<int>(std::min<long long>(left, 1)), &ready) != CURLM_OK || ready == 0)
                break;
            curl_multi_perform(multi, &running);
        }
    }

    std::vector<std::pair<std::shared_ptr<HttpTransfer>, int>> finished;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE)
            continue;
        auto it = mTransfers.find(m->easy_handle);
        if (it != mTransfers.end())
            finished.emplace_back(it->second, static_cast<int>(m->data.result));
    }
    // Time-outs run on the machine's steady clock, never on the engine's: a
    // simulated clock runs frames far faster than a socket answers, and a
    // request must not give up because frames ran while the peer worked.
    double now = SteadySeconds();
    std::vector<std::shared_ptr<HttpTransfer>> progressing;
    for (auto& entry : mTransfers) {
        auto& t = entry.second; // a named variable, not a binding: lambdas capture it with every compiler
        bool done = std::any_of(finished.begin(), finished.end(), [&](auto& f) { return f.first == t; });
        if (done)
            continue;
        if (t->request.timeoutSeconds > 0 && now - t->startedAt >= t->request.timeoutSeconds)
            finished.emplace_back(t, static_cast<int>(CURLE_OPERATION_TIMEDOUT));
        else if (t->request.onProgress && t->received != t->reported)
            progressing.push_back(t);
    }
    for (auto& [t, code] : finished)
        Finish(t, code);

    // Callbacks last: they may send or cancel other transfers.
    auto guarded = [](auto&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Exception(std::string("HTTP callback failed: ") + e.what());
        } catch (...) {
            Log::Exception("HTTP callback failed");
        }
    };
    for (auto& t : progressing) {
        if (t->response.IsDone() || !t->request.onProgress)
            continue;
        t->reported = t->received;
        auto fn = t->request.onProgress;
        guarded([&] { fn(t->received, t->total); });
    }
    for (auto& item : finished) {
        auto& t = item.first;
        if (t->request.onProgress && t->response.Ok() && t->received != t->reported) {
            t->reported = t->received;
            auto fn = t->request.onProgress;
            guarded([&] { fn(t->received, t->total); });
        }
        if (auto fn = std::move(t->request.onComplete)) {
            t->request.onComplete = nullptr;
            t->request.onProgress = nullptr;
            guarded([&] { fn(t->response); });
        }
    }
    // Callbacks may have started or cancelled transfers: the sockets of those
    // now running are watched until the next poll.
    if (!mTransfers.empty())
        WatchSockets(multi, true);
}

} // namespace engine
