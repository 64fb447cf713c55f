#pragma once
// The server's HTTP(S) transport: connections are served by a few event-loop
// threads without a thread each; requests are answered on a bounded pool of
// workers. Slow and idle connections are cut by deadlines, the number of
// connections is bounded in all and per client address, and a stop closes
// idle connections at once while requests in flight get a few seconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Result.h"

namespace server {

struct HttpRequest {
    std::string method; // "GET", "POST", …
    std::string target; // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string peer; // the client's address
    // Set when the transport refused the request itself (400 unreadable, 413
    // a body above its limit): the handler only words the answer.
    int refusal = 0;

    // The first header of that name (case-insensitive); empty when absent.
    std::string Header(std::string_view name) const;
    std::string_view Path() const;
    std::string_view Query() const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A file's bytes [fileOffset, fileOffset + fileLength) sent instead of body.
    std::string file;
    uint64_t fileOffset = 0;
    uint64_t fileLength = 0;
    bool headOnly = false; // HEAD: the headers of the answer without its bytes
};

struct HttpLimits {
    int headerSeconds = 10;    // from a connection's first byte (or its opening) to the end of the request's headers
    int bodySeconds = 30;      // to read the body
    int keepAliveSeconds = 30; // idle between two requests of a connection
    int writeSeconds = 10;     // per piece of an answer the client must take
    int drainSeconds = 5;      // on stop, for requests in flight
    size_t maxHeaderBytes = 65536;
    size_t maxBodyBytes = 1 << 20;
    int maxConnections = 10000; // bounded further by the open-file limit
    int maxPerAddress = 512;
    int workers = 16;
    int ioThreads = 2;
};

class HttpTransport {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    // TLS when both PEM paths are given.
    HttpTransport(HttpLimits limits, Handler handler, std::string tlsCert = {}, std::string tlsKey = {});
    ~HttpTransport();

    // Why TLS cannot be served (an unreadable certificate or key); empty when it can.
    const std::string& SetupError() const;
    // Binds and listens (port 0 picks a free one); the port, or the system's reason.
    engine::Result<int> Bind(const std::string& host, int port);
    // Serves until Stop() or SIGINT/SIGTERM; false when serving failed.
    bool Run();
    // Safe from any thread.
    void Stop();

    struct Impl;

private:
    std::shared_ptr<Impl> mImpl;
};

} // namespace server
