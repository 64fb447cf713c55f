#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/net/HttpCall.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

namespace engine {

namespace detail {
    struct HttpTransfer;
}

// The HTTP client of the engine: libcurl's multi interface, polled once per
// frame by an early-phase system, so no request ever blocks a frame. Results
// and callbacks are delivered on the main thread.
class HttpClient {
public:
    static HttpClient& Instance();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the transfer; it makes progress from the next frame's poll on.
    HttpCall Send(HttpRequest request);

    // CA bundle used by requests that name none (a local server's own certificate).
    void SetDefaultCaFile(std::string path) { mDefaultCaFile = std::move(path); }
    const std::string& DefaultCaFile() const { return mDefaultCaFile; }

    // Drives every transfer; the frame system calls it, tests may too.
    void Poll();
    size_t InFlight() const { return mTransfers.size(); }

    // Percent-encodes the bytes that may not stand in a URL (blanks, controls,
    // non-ASCII, a "%" without two hex digits) and keeps everything else.
    static std::string EscapeUrl(std::string_view url);

private:
    friend class HttpCall;
    HttpClient();
    void Cancel(detail::HttpTransfer& transfer);
    void EnsurePolled();
    void Finish(const std::shared_ptr<detail::HttpTransfer>& transfer, int curlCode);

    void* mMulti = nullptr;
    std::unordered_map<void*, std::shared_ptr<detail::HttpTransfer>> mTransfers;
    int mSystem = 0;
    std::string mDefaultCaFile;
};

} // namespace engine
