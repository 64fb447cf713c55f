/*
 * Turns a raw query string into either a checked ApiQuery or a refusal that still carries the
 * command for the answer. Check runs its tests in a fixed order, from shape and key set through
 * the numbers to the signature and last the time window, and the first failure decides the code
 * sent back. The other functions are stateless helpers for form text, numbers, the peer address
 * and cutting UTF-8.
 */
#include "server/RequestGuard.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "net/payload/RequestSign.h"

namespace server {

namespace {
const std::set<std::string_view> kQueryKeys = { "cmd", "pl", "uid", "vn", "mid", "time", "novelid", "lineid", "ot",
    "model", "sys", "chl", "token", "sc", "vc" };
// The client sends every key of the query at every request, empty ones
// included ("lineid=" before the configuration is loaded, "token=" without a
// user, "sc=" without a sub-channel): a query missing one comes from a client
// that drifted from the protocol.
const std::set<std::string_view>& kRequiredKeys = kQueryKeys;

// Same strictness as ParseInt, for millisecond times that do not fit 32 bits. Overflow shows up in
// ec, trailing text as p stopping short of the end.
std::optional<int64_t> ParseInt64(std::string_view text)
{
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size())
        return std::nullopt;
    return v;
}
}

// Negative numbers pass, since from_chars takes a leading minus, so callers that need a range test
// it themselves as Check does for uid and lineid. "12x" stops at the x and is refused.
std::optional<int> RequestGuard::ParseInt(std::string_view text)
{
    int v = 0;
    if (text.size() > 1 && text[0] == '+')
        return std::nullopt;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size())
        return std::nullopt;
    return v;
}

int RequestGuard::PeekCmd(std::string_view rawQuery)
{
    size_t start = 0;
    while (start <= rawQuery.size()) {
        // Without a further "&" find gives npos, which min turns into the text's end; start then
        // becomes size + 1 and the loop stops after this pair.
        size_t end = std::min(rawQuery.find('&', start), rawQuery.size());
        std::string_view pair = rawQuery.substr(start, end - start);
        if (pair.rfind("cmd=", 0) == 0)
            return ParseInt(pair.substr(4)).value_or(0);
        start = end + 1;
    }
    return 0;
}

bool RequestGuard::SplitForm(std::string_view text, std::vector<std::pair<std::string, std::string>>& out)
{
    out.clear();
    if (text.empty())
        return true;
    std::set<std::string> names;
    size_t start = 0;
    // The <= lets a trailing "&" count as one more, empty pair: "a=1&" reaches start 4 at size 4,
    // finds no "=" and is refused.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view pair = text.substr(start, end - start);
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            return false;
        std::string name = RequestSign::FormDecode(pair.substr(0, eq));
        // Names are compared after decoding, so two spellings of one name count as a repeat. On
        // false, out may already hold the earlier pairs.
        if (name.empty() || !names.insert(name).second)
            return false;
        out.emplace_back(std::move(name), RequestSign::FormDecode(pair.substr(eq + 1)));
        start = end + 1;
    }
    return true;
}

RequestGuard::Outcome RequestGuard::Check(std::string_view rawQuery, std::string_view sign, int64_t nowMs)
{
    Outcome out;
    out.cmd = PeekCmd(rawQuery);
    auto refuse = [&](eApiCode code, std::string msg) {
        out.refusal = ApiReply::Fail(code, std::move(msg));
        return out;
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!SplitForm(rawQuery, pairs))
        return refuse(eApiCode::BAD_PARAMS, "请求参数格式错误");
    ApiQuery q;
    for (auto& [k, v] : pairs) {
        if (!kQueryKeys.count(k))
            return refuse(eApiCode::BAD_PARAMS, "未知的公共参数: " + k);
        q.values[k] = v;
    }
    for (auto key : kRequiredKeys)
        if (!q.values.count(std::string(key)))
            return refuse(eApiCode::BAD_PARAMS, "缺少公共参数: " + std::string(key));
    // The key check above guarantees these entries exist, so operator[] adds nothing to the map
    // here.
    auto cmd = ParseInt(q.values["cmd"]);
    auto uid = ParseInt(q.values["uid"]);
    auto time = ParseInt64(q.values["time"]);
    if (!cmd || !uid || *uid < 0 || !time || q.values["pl"] != "1")
        return refuse(eApiCode::BAD_PARAMS, "公共参数格式错误");
    if (auto it = q.values.find("lineid"); it != q.values.end() && !it->second.empty()) {
        auto line = ParseInt(it->second);
        if (!line || *line < 0)
            return refuse(eApiCode::BAD_PARAMS, "公共参数格式错误: lineid");
        q.lineid = *line;
    }
    q.cmd = *cmd;
    q.uid = *uid;
    q.time = *time;
    q.token = q.values["token"];

    RequestSign::Values v;
    v.cmd = q.cmd;
    // uid is signed as the text that arrived, not as the parsed number, so "07" is not signed as
    // "7".
    v.uid = q.values["uid"];
    v.vn = q.values["vn"];
    v.mid = q.values["mid"];
    v.time = q.time;
    std::string expected = RequestSign::Sign(RequestSign::SignedPart(v), mAppKey);
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must match
    // first; its run time does not depend on where the bytes differ.
    if (sign.size() != expected.size() || CRYPTO_memcmp(sign.data(), expected.data(), expected.size()) != 0)
        return refuse(eApiCode::BAD_SIGN, "签名校验失败");
    // Both ends are inclusive. With a window of 300 s, a time of 1000000 passes while nowMs is
    // 700000 to 1300000, and ForgetAfter gives 1300001, the first moment it no longer can.
    if (q.time < nowMs - mWindowMs || q.time > nowMs + mWindowMs)
        return refuse(eApiCode::STALE_TIME, "请求时间无效，请校准设备时间");
    q.sign = std::move(expected);
    out.query = std::move(q);
    return out;
}

std::string RequestGuard::ClientAddress(std::string_view peer, std::string_view forwardedFor, const std::vector<std::string>& trustedProxies)
{
    if (forwardedFor.empty() || std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end())
        return std::string(peer);
    // The proxy appends the address it saw; anything before it came from the client and proves nothing.
    size_t comma = forwardedFor.rfind(',');
    // "a, b" gives " b" and, once trimmed, "b"; "a," leaves nothing and falls back to the peer.
    std::string_view last = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    while (!last.empty() && last.front() == ' ')
        last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ')
        last.remove_suffix(1);
    if (last.empty() || last.size() > 64)
        return std::string(peer);
    return std::string(last);
}

std::string RequestGuard::CutUtf8(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    // text[end] is the first byte left out. For the bytes 61 C3 A9 and a limit of 2, A9 is a
    // continuation byte, so end moves to 1 and only 61 is kept.
    size_t end = maxBytes;
    // Back to the first byte of the character that straddles the cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

} // namespace server
