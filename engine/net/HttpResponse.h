#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// How a transfer ended.
enum class eHttpResult {
    Pending,
    Success,      // an answer with a status below 400, or a local file read
    NetworkError, // no answer: connection, TLS, DNS, a broken or too large body
    HttpError,    // the server answered with a status of 400 or above
    Timeout,      // the time-out passed first
    Cancelled,    // the caller or the owner gave up
};

// What came back from one transfer.
class HttpResponse {
public:
    eHttpResult result = eHttpResult::Pending;
    long status = 0;   // HTTP status; 0 for file:// and when nothing came back
    std::string error; // empty on success
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    bool Ok() const { return result == eHttpResult::Success; }
    bool IsDone() const { return result != eHttpResult::Pending; }
    // A transport failure without an HTTP answer (time-outs count here).
    bool IsNetworkError() const { return result == eHttpResult::NetworkError || result == eHttpResult::Timeout || result == eHttpResult::Cancelled; }
    bool IsHttpError() const { return result == eHttpResult::HttpError; }

    const std::string& Text() const { return body; }
    std::span<const uint8_t> Bytes() const { return { reinterpret_cast<const uint8_t*>(body.data()), body.size() }; }
    // The first header of that name, compared without case; empty when absent.
    std::string_view Header(std::string_view name) const;
};

} // namespace engine
