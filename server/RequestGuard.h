#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/ApiReply.h"

namespace server {

// The common query of one request after its checks.
struct ApiQuery {
    int cmd = 0;
    int uid = 0;
    std::string token;
    int lineid = 0; // empty lineid counts as the main story
    int64_t time = 0;
    std::string sign; // the checked signature: the request's identity for replay protection
    std::map<std::string, std::string> values;
};

// Checks what every request carries before any command runs: the query's
// shape, the C-Sign signature and the request time against the server's
// clock. That a signature is used once is kept in the store (GuardStore),
// and only for requests that passed their token or password check.
class RequestGuard {
public:
    RequestGuard(std::string appKey, int windowSeconds)
        : mAppKey(std::move(appKey))
        , mWindowMs(int64_t(windowSeconds) * 1000)
    {
    }
    struct Outcome {
        std::optional<ApiQuery> query;
        ApiReply refusal;
        int cmd = 0; // the query's command when it reads as one, refused or not, for the answer's echo
    };
    Outcome Check(std::string_view rawQuery, std::string_view sign, int64_t nowMs);

    // Splits an x-www-form-urlencoded text into decoded pairs; false when a
    // name repeats or a pair has no "=".
    static bool SplitForm(std::string_view text, std::vector<std::pair<std::string, std::string>>& out);
    // The value of the query's first "cmd" key when it is a whole number; 0
    // otherwise. Only for echoing the command in an answer: it checks nothing.
    static int PeekCmd(std::string_view rawQuery);
    // A decimal 32-bit integer and nothing else.
    static std::optional<int> ParseInt(std::string_view text);
    // At most `maxBytes` of a UTF-8 text, cut before a character that would
    // not fit whole (a byte cut could split one and store broken text).
    static std::string CutUtf8(std::string_view text, size_t maxBytes);

    // How long a signature must be remembered: until its time leaves the window.
    int64_t ForgetAfter(const ApiQuery& q) const { return q.time + mWindowMs + 1; }

    // The reader's address: the peer, or when the peer is one of the trusted
    // reverse proxies, the last address it appended to X-Forwarded-For.
    static std::string ClientAddress(std::string_view peer, std::string_view forwardedFor, const std::vector<std::string>& trustedProxies);

private:
    std::string mAppKey;
    int64_t mWindowMs;
};

} // namespace server
