#pragma once
// Internal state of one transfer, shared by the client and the caller's handle.
#include <cstdint>

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

struct curl_slist;

namespace engine::detail {

struct HttpTransfer {
    HttpRequest request;
    HttpResponse response;
    void* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[256] = {};
    double startedAt = 0; // steady-clock seconds
    int64_t received = 0;
    int64_t total = 0;
    int64_t reported = -1;
    bool bodyTooLarge = false;
    bool detached = false;
};

} // namespace engine::detail
