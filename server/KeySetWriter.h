#pragma once
#include <string>

#include "engine/core/Result.h"

namespace server {

// Writes a fresh local key set: the server's settings (private key, payload
// key, application key) and the fields of the client's settings.json that
// must match them. Other fields already in the client file are kept.
class KeySetWriter {
public:
    struct Options {
        std::string clientPath;
        std::string serverPath;
        std::string publicUrl = "http://127.0.0.1:8080";
        std::string listen; // default: the host and port of publicUrl
        std::string database;
        std::string storyDir;
    };
    static engine::Status Write(const Options& options);
    // `count` letters and digits from a cryptographic source.
    static std::string RandomAlnum(size_t count);
};

} // namespace server
