#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    std::map<std::string, std::string> values;
};

// Checks what every request carries before any command runs: the query's
// shape, the C-Sign signature, the request time against the server's clock,
// and that a signature is never used twice.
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

private:
    bool Remember(const std::string& sign, int64_t nowMs);

    std::string mAppKey;
    int64_t mWindowMs;
    std::mutex mMutex;
    std::unordered_map<std::string, int64_t> mSeen; // signature -> when it stops mattering
    int64_t mNextPurge = 0;
};

} // namespace server
