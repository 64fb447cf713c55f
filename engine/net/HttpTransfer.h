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
    // Body bytes received in all, whatever the caller has taken out already.
    int64_t bodyBytes = 0;
    // Status of the header block received so far (0 before one has come).
    long headerStatus = 0;
    bool bodyTooLarge = false;
    bool detached = false;
};

} // namespace engine::detail
