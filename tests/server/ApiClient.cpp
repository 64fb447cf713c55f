/*
 * Sends signed commands to a server on the loopback address and turns the answers into Reply
 * objects. Call picks a time, has SignedQuery build the query and its signature, and passes both
 * to Send, which does the HTTP work; tests that need their own query or signature use Send
 * directly. Login goes through Call as well and stores the uid and token that later signatures
 * include. Get fetches plain paths, unsigned.
 */
#include "tests/server/ApiClient.h"

#include <httplib.h>

#include <atomic>
#include <chrono>

#include "net/payload/AesEncryptUtil.h"
#include "net/payload/RequestSign.h"
#include "net/payload/RsaUtils.h"

namespace servertest {

namespace {
struct LoginUser {
    int uid = 0;
    std::string token;
    DS_JSON(uid, token)
};
}

ApiClient::ApiClient(int port, std::string appKey, std::string payloadKey)
    : mHttp(std::make_unique<httplib::Client>("127.0.0.1", port))
    , mAppKey(std::move(appKey))
    , mPayloadKey(std::move(payloadKey))
{
    mHttp->set_keep_alive(true);
    mHttp->set_tcp_nodelay(true); // as libcurl does; without it each request waits ~40 ms for a delayed ACK
    mHttp->set_connection_timeout(5);
    mHttp->set_read_timeout(10);
}

ApiClient::~ApiClient() = default;

void ApiClient::SetSourceAddress(const std::string& address) { mHttp->set_interface(address); }
ApiClient::ApiClient(ApiClient&&) noexcept = default;

std::pair<std::string, std::string> ApiClient::SignedQuery(int cmd, int64_t timeMs) const
{
    RequestSign::Values v;
    v.cmd = cmd;
    v.uid = std::to_string(uid);
    v.vn = "1.0.0";
    v.vc = "100";
    v.mid = device;
    v.sys = RequestSign::CleanSystem("Debian 12");
    v.model = RequestSign::CleanModel(" headless ");
    v.lineid = lineid;
    v.token = token;
    v.time = timeMs;
    // Query and signature are made from the same values, so they agree with each other. The key
    // goes into the signature only.
    return { RequestSign::Query(v), RequestSign::Sign(RequestSign::SignedPart(v), mAppKey) };
}

ApiClient::Reply ApiClient::Call(int cmd, const Params& params)
{
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Two calls within one millisecond would carry the same signature; the
    // server takes that as a replay. Clients in several threads share the count.
    static std::atomic<int64_t> last { 0 };
    // Takes the clock time, or one more than the last time used if the clock has not moved past
    // it: with last at 1000 and a clock of 1000, the call gets 1001. When another thread wins the
    // exchange, previous is reloaded with its value and the maximum is worked out again.
    int64_t previous = last.load();
    int64_t mine = 0;
    do
        mine = std::max(now + clockOffsetMs, previous + 1);
    while (!last.compare_exchange_weak(previous, mine));
    now = mine;
    auto [query, sign] = SignedQuery(cmd, now);
    return Send(query, sign, RequestSign::FormEncode(params));
}

ApiClient::Reply ApiClient::Send(const std::string& query, const std::string& sign, const std::string& body)
{
    httplib::Headers headers = { { "C-Sign", sign }, { "User-Agent", "QznFiction/1/1.0.0/hobev/Debian12/headless" } };
    auto res = mHttp->Post(("/api/v2?" + query).c_str(), headers, body, "application/x-www-form-urlencoded");
    Reply reply;
    // Without an HTTP answer, as on a refused connection or a timeout, the defaults stay: status 0
    // and code -1, so Ok() is false.
    if (!res)
        return reply;
    reply.status = res->status;
    reply.body = res->body;
    // A body that is no envelope leaves code at -1 while status and body still show what came.
    if (auto env = engine::json::Parse<Envelope>(res->body))
        reply.envelope = env.Value();
    return reply;
}

std::string ApiClient::Encrypt(const std::string& json) const
{
    return AesEncryptUtil::Encrypt(json, AesEncryptUtil::GetHash(mPayloadKey));
}

ApiClient::Reply ApiClient::Login(const std::string& name, const std::string& password, const std::string& publicKey)
{
    // The client's own password encryption, so the server is tested against what it really sends.
    auto pwd = RsaUtils::Encrypt(password, publicKey);
    // Cleared before the call, so the login request does not carry the previous reader's identity,
    // and a failed login leaves the client logged out.
    uid = 0;
    token.clear();
    auto reply = Call(10003, { { "username", name }, { "pwd", pwd ? pwd.Value() : "" }, { "debug", "0" } });
    if (reply.Ok()) {
        auto user = reply.Data<LoginUser>();
        uid = user.uid;
        token = user.token;
    }
    return reply;
}

std::string ApiClient::Get(const std::string& path, const std::string& range, int* status)
{
    httplib::Headers headers;
    if (!range.empty())
        headers.emplace("Range", range);
    auto res = mHttp->Get(path.c_str(), headers);
    // A status of 0 tells a missing answer from an answer with an empty body; both return an empty
    // string.
    if (status)
        *status = res ? res->status : 0;
    return res ? res->body : std::string();
}

} // namespace servertest
