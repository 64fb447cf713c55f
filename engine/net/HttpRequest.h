#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class HttpResponse;

enum class eHttpMethod { Get, Post };

// What to send: build one, then hand it to HttpClient::Send. "file://" URLs
// read a local file through the same path (Range and progress included).
struct HttpRequest {
    using Fields = std::vector<std::pair<std::string, std::string>>;

    eHttpMethod method = eHttpMethod::Get;
    std::string url;
    Fields headers;
    // A POST sends `form` URL-encoded unless `body` is set, which goes as it is.
    Fields form;
    std::optional<std::string> body;
    // Whole-transfer limit on the machine's steady clock (never a simulated
    // one: a peer answers in real time); 0 means none.
    double timeoutSeconds = 0;
    // Byte range "from-to" (inclusive) or "from-" when `rangeTo` is absent.
    std::optional<int64_t> rangeFrom;
    std::optional<int64_t> rangeTo;
    // A CA bundle for a server with its own certificate; empty uses the
    // client's default, then the system's. Peer verification is always on.
    std::string caFile;
    // A larger body fails the transfer; 0 means no limit.
    size_t maxBodyBytes = 0;

    // Called on the main thread from the frame's network poll.
    std::function<void(const HttpResponse&)> onComplete;
    std::function<void(int64_t received, int64_t total)> onProgress;

    static HttpRequest Get(std::string url)
    {
        HttpRequest r;
        r.url = std::move(url);
        return r;
    }
    static HttpRequest Post(std::string url, Fields form = {})
    {
        HttpRequest r;
        r.method = eHttpMethod::Post;
        r.url = std::move(url);
        r.form = std::move(form);
        return r;
    }
    HttpRequest& Header(std::string name, std::string value)
    {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    HttpRequest& Timeout(double seconds)
    {
        timeoutSeconds = seconds;
        return *this;
    }
    HttpRequest& Range(int64_t from, std::optional<int64_t> to = std::nullopt)
    {
        rangeFrom = from;
        rangeTo = to;
        return *this;
    }
};

} // namespace engine
