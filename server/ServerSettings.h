#pragma once
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/json/Json.h"

namespace server {

// The server's settings file. Keys are secrets handed out with the settings,
// never compiled in; `init-settings` generates a fresh set.
struct ServerSettings {
    std::string listen = "127.0.0.1:0";
    // "sqlite:PATH" (or a bare path) or "postgresql://USER@HOST:PORT/NAME";
    // a PostgreSQL password only here or in the PGPASSFILE.
    std::string database;
    std::string storydir;
    std::string appkey;     // 32 lowercase hexadecimal characters, shared with the client
    std::string payloadkey; // 16 letters or digits, shared with the client
    std::string rsaprivatekey; // PEM text of the key whose public half the client holds
    std::string tlscert;    // PEM file paths; both set = HTTPS
    std::string tlskey;
    std::string publicurl;  // base address the client reaches, e.g. "http://127.0.0.1:8080"; empty = the listen address
    std::string resourcepath = "/res";
    std::string resourcedir; // static content served under resourcepath (never the story folder: it holds the rules)
    std::string bootstrapfile; // 32 hexadecimal characters + ".txt"
    int signwindowseconds = 300;
    int tokendays = 30;
    int maxbodybytes = 65536;
    int threads = 64; // workers answering requests (connections need no thread of their own)
    int databasepool = 16; // PostgreSQL connections per server
    // Reverse proxies whose X-Forwarded-For names the reader's address (for login throttling and error-report limits).
    std::vector<std::string> trustedproxies;
    // Connections: deadlines for a request's headers (from its first byte, or
    // from the connection's opening) and body, the idle time allowed between
    // two requests, and how many may be open in all and from one address.
    int headerseconds = 10;
    int bodyseconds = 30;
    int keepaliveseconds = 30;
    int maxconnections = 10000;
    int maxconnsperaddress = 512;
    // Error reports (they need no login): how many a minute one address or one
    // device may send, the bytes kept of each, and how many are kept (oldest dropped).
    int reportsperminute = 6;
    int reportbytes = 16384;
    int reportskept = 5000;
    DS_JSON(listen, database, storydir, appkey, payloadkey, rsaprivatekey, tlscert, tlskey, publicurl, resourcepath,
        resourcedir, bootstrapfile, signwindowseconds, tokendays, maxbodybytes, threads, databasepool, trustedproxies,
        headerseconds, bodyseconds, keepaliveseconds, maxconnections, maxconnsperaddress, reportsperminute, reportbytes,
        reportskept)

    static engine::Result<ServerSettings> Load(const std::string& path);
    // Every setting the server cannot run without, with the reason when one is missing or malformed.
    engine::Status Validate() const;
};

} // namespace server
