#pragma once
// A test client that speaks the client's protocol: signed query, C-Sign,
// form body, encrypted records, envelope answers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/json/Json.h"

namespace httplib {
class Client;
}

namespace servertest {

struct Envelope {
    int code = -1;
    std::string msg;
    engine::json::Raw data;
    int cmd = 0;
    int64_t time = 0;
    DS_JSON(code, msg, data, cmd, time)
};

class ApiClient {
public:
    using Params = std::vector<std::pair<std::string, std::string>>;
    ApiClient(int port, std::string appKey, std::string payloadKey);
    ~ApiClient();
    ApiClient(ApiClient&&) noexcept;

    struct Reply {
        int status = 0;
        std::string body;
        Envelope envelope;
        bool Ok() const { return status == 200 && envelope.code == 1; }
        int Code() const { return envelope.code; }
        template <class T>
        T Data() const
        {
            auto parsed = engine::json::Parse<T>(envelope.data.text);
            return parsed ? parsed.Value() : T {};
        }
    };
    Reply Call(int cmd, const Params& params = {});
    // The same request with the query and signature as given (for forged and replayed requests).
    Reply Send(const std::string& query, const std::string& sign, const std::string& body);
    // The query and signature Call would use now.
    std::pair<std::string, std::string> SignedQuery(int cmd, int64_t timeMs) const;

    std::string Encrypt(const std::string& json) const;
    template <class T>
    std::string EncryptRecord(const T& record) const { return Encrypt(engine::json::Write(record)); }
    Reply Login(const std::string& name, const std::string& password, const std::string& publicKey);
    std::string Get(const std::string& path, const std::string& range = {}, int* status = nullptr);
    // Connects from this local address (another loopback address such as 127.0.0.2 is another client).
    void SetSourceAddress(const std::string& address);

    int uid = 0;
    std::string token;
    std::optional<int> lineid = 0;
    std::string device = "test-device-01"; // the mid the requests name
    int64_t clockOffsetMs = 0;

private:
    std::unique_ptr<httplib::Client> mHttp;
    std::string mAppKey;
    std::string mPayloadKey;
};

} // namespace servertest
