/*
 * Builds the server's answer format: a command returns Ok with a record or Fail with a code, and
 * Envelope wraps either in JSON together with the command number and the time.
 */
#pragma once
#include <string>

#include "engine/json/Json.h"

namespace server {

// Failure codes of the answer envelope (1 is success).
enum class eApiCode : int {
    OK = 1,
    BAD_PARAMS = 1001,
    BAD_SIGN = 1002,
    STALE_TIME = 1003,
    REPLAYED = 1004,
    NOT_LOGGED_IN = 1005,
    BAD_DATA = 1006,
    TOO_LARGE = 1007,
    UNKNOWN_CMD = 1008,
    NOT_FOUND = 1009,
    NOT_ALLOWED = 1010,
    SERVER_BUSY = 1011,
    LOGIN_FAILED = 2001,
    LOGIN_UNSUPPORTED = 2002,
    LINE_LOCKED = 30200,
};

// What a command answers: the envelope's code, message and data (JSON text).
struct ApiReply {
    // A default reply is already a success without data; GameService::CheckParams returns one when
    // it finds nothing wrong.
    int code = 1;
    std::string msg;
    std::string data = "null";

    template <class T>
    static ApiReply Ok(const T& record, std::string msg = {})
    {
        ApiReply r;
        r.data = engine::json::Write(record);
        r.msg = std::move(msg);
        return r;
    }
    static ApiReply Fail(eApiCode code, std::string msg)
    {
        ApiReply r;
        r.code = static_cast<int>(code);
        r.msg = std::move(msg);
        return r;
    }
    bool IsOk() const { return code == 1; }
    // The envelope text: {"code":…,"msg":…,"data":…,"cmd":…,"time":…}.
    std::string Envelope(int cmd, long long timeSeconds) const
    {
        // msg is escaped, while data goes in as it stands and must be valid JSON: Fail leaves it
        // at null.
        std::string out = "{\"code\":" + std::to_string(code) + ",\"msg\":";
        engine::json::WriteString(out, msg);
        out += ",\"data\":" + data + ",\"cmd\":" + std::to_string(cmd) + ",\"time\":" + std::to_string(timeSeconds) + "}";
        return out;
    }
};

} // namespace server
