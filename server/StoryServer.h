#pragma once
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "server/GameService.h"

namespace server {

class HttpTransport;
struct HttpRequest;
struct HttpResponse;

// The HTTP(S) front of the game service: the API at /api/v2, the encrypted
// server-directory file and static content (with Range) under the resource path.
class StoryServer {
public:
    StoryServer(ServerSettings settings, std::shared_ptr<const StoryBook> story, std::unique_ptr<Database> db, RsaPrivateKey rsa);
    ~StoryServer();

    // Binds host:port (port 0 picks a free one) and returns the port.
    engine::Result<int> Bind(const std::string& host, int port);
    // Serves until Stop() or SIGINT/SIGTERM; returns false when serving failed.
    bool Run();
    // Safe from any thread: idle connections close at once, requests in flight finish first.
    void Stop();
    // The directory answer the bootstrap file carries, encrypted with the payload key.
    std::string BootstrapText() const;
    // The address clients reach this server at: the public address setting, else the bound one.
    std::string PublicBase() const;

private:
    HttpResponse Answer(const HttpRequest& req);
    HttpResponse Api(const HttpRequest& req);
    HttpResponse Static(const HttpRequest& req);

    ServerSettings mSettings;
    std::unique_ptr<Database> mDb;
    std::unique_ptr<GameService> mService;
    std::unique_ptr<HttpTransport> mHttp;
    std::string mHost;
    int mPort = 0;
};

} // namespace server
