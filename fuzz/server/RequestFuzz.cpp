// The server's reading of a request from arbitrary bytes: the query (shape,
// signature, time), the form body, and an encrypted record, both as the
// cipher text a client sends and as the plain JSON inside a good cipher.
// The input is split at its first two newlines into query, body and record.
// Checks: no crash, a refusal names its reason, a text cut for size is no
// longer than asked, and a record comes back from its cipher unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/payload/AesEncryptUtil.h"
#include "server/RequestGuard.h"
#include "server/ServerRecords.h"
#include "story/ChapterRecords.h"
#include "story/StoreRecords.h"

namespace {
std::string_view Cut(std::string_view& rest)
{
    size_t nl = rest.find('\n');
    std::string_view part = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    return part;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static server::RequestGuard guard("0123456789abcdef0123456789abcdef", 300);
    static const auto key = AesEncryptUtil::GetHash("fuzzfuzzfuzz1234");
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view query = Cut(rest);
    std::string_view body = Cut(rest);
    std::string_view record = rest;

    (void)server::RequestGuard::PeekCmd(query);
    auto outcome = guard.Check(query, "00000000000000000000000000000000", 1700000000000);
    if (!outcome.query && outcome.refusal.IsOk())
        __builtin_trap(); // a refusal always says why

    std::vector<std::pair<std::string, std::string>> pairs;
    if (server::RequestGuard::SplitForm(body, pairs) && !body.empty() && pairs.empty())
        __builtin_trap(); // a body that reads as a form has its pairs
    (void)server::RequestGuard::ParseInt(record.substr(0, 24));
    std::string cut = server::RequestGuard::CutUtf8(record, record.size() / 2);
    if (cut.size() > record.size() / 2)
        __builtin_trap();

    // The record as the client's cipher text, then as the JSON inside a good one.
    if (auto plain = AesEncryptUtil::Decrypt(record, key); plain)
        (void)engine::json::Parse<JReqStoreInfo>(plain.Value());
    std::string cipher = AesEncryptUtil::Encrypt(record, key);
    auto back = AesEncryptUtil::Decrypt(cipher, key);
    if (!back) // the cipher refuses plain text that is not UTF-8
        return 0;
    if (back.Value() != record)
        __builtin_trap();
    (void)engine::json::Parse<JReqStoreInfo>(back.Value());
    (void)engine::json::Parse<ReqNextChapter>(back.Value());
    (void)engine::json::Parse<server::ReqSureShareInfo>(back.Value());
    return 0;
}
