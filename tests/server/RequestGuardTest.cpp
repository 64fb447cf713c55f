#include "server/RequestGuard.h"

#include <gtest/gtest.h>

#include "net/payload/RequestSign.h"

using server::RequestGuard;

namespace {

constexpr const char* kAppKey = "0123456789abcdef0123456789abcdef";
constexpr int64_t kNow = 1800000000000;

RequestSign::Values Values(int64_t time)
{
    RequestSign::Values v;
    v.cmd = 50101;
    v.uid = "42";
    v.vn = "1.2.0";
    v.mid = "device-7";
    v.token = "t0k3n";
    v.lineid = 0;
    v.time = time;
    return v;
}

TEST(RequestGuardTest, AcceptsWhatTheClientSignsAndReadsTheCommonQuery)
{
    RequestGuard guard(kAppKey, 300);
    auto v = Values(kNow);
    auto outcome = guard.Check(RequestSign::Query(v), RequestSign::Sign(RequestSign::SignedPart(v), kAppKey), kNow);
    ASSERT_TRUE(outcome.query) << outcome.refusal.msg;
    EXPECT_EQ(outcome.query->cmd, 50101);
    EXPECT_EQ(outcome.query->uid, 42);
    EXPECT_EQ(outcome.query->token, "t0k3n");
    EXPECT_EQ(outcome.query->lineid, 0);

    v.lineid.reset(); // before the configuration is loaded: "&lineid=&ot=1"
    v.time = kNow + 1;
    auto noLine = guard.Check(RequestSign::Query(v), RequestSign::Sign(RequestSign::SignedPart(v), kAppKey), kNow);
    ASSERT_TRUE(noLine.query) << noLine.refusal.msg;
    EXPECT_EQ(noLine.query->lineid, 0);
}

TEST(RequestGuardTest, RefusesBadSignaturesTimesAndReplays)
{
    struct Case {
        const char* what;
        int64_t time;
        std::string key;
        int code;
    };
    for (const auto& [what, time, key, code] : std::vector<Case> {
             { "another app key", kNow, "ffffffffffffffffffffffffffffffff", 1002 },
             { "just outside the window (past)", kNow - 300001, kAppKey, 1003 },
             { "just outside the window (future)", kNow + 300001, kAppKey, 1003 },
         }) {
        RequestGuard guard(kAppKey, 300);
        auto v = Values(time);
        auto outcome = guard.Check(RequestSign::Query(v), RequestSign::Sign(RequestSign::SignedPart(v), key), kNow);
        EXPECT_FALSE(outcome.query) << what;
        EXPECT_EQ(outcome.refusal.code, code) << what;
    }
    RequestGuard guard(kAppKey, 300);
    auto edge = Values(kNow - 300000);
    std::string sign = RequestSign::Sign(RequestSign::SignedPart(edge), kAppKey);
    auto inside = guard.Check(RequestSign::Query(edge), sign, kNow);
    ASSERT_TRUE(inside.query) << "the window's edge is inside";
    // Replays are refused by the store once the request passed its token
    // check; the guard names the identity and how long it must be kept.
    EXPECT_EQ(inside.query->sign, sign);
    EXPECT_GT(guard.ForgetAfter(*inside.query), kNow) << "kept while the time check still lets it in";
    EXPECT_FALSE(guard.Check(RequestSign::Query(edge), sign, guard.ForgetAfter(*inside.query)).query)
        << "and refused by the time check once forgotten";
}

TEST(RequestGuardTest, ClientAddressTrustsOnlyTheNamedProxies)
{
    const std::vector<std::string> proxies { "10.0.0.5" };
    struct Case {
        const char* what;
        const char* peer;
        const char* forwarded;
        const char* address;
    };
    for (const auto& [what, peer, forwarded, address] : std::vector<Case> {
             { "direct client", "203.0.113.9", "", "203.0.113.9" },
             { "a client claiming to be forwarded", "203.0.113.9", "198.51.100.1", "203.0.113.9" },
             { "through the proxy", "10.0.0.5", "198.51.100.1", "198.51.100.1" },
             { "the proxy's own entry is the last one", "10.0.0.5", "6.6.6.6, 198.51.100.1", "198.51.100.1" },
             { "the proxy without the header", "10.0.0.5", "", "10.0.0.5" },
             { "an empty last entry", "10.0.0.5", "198.51.100.1, ", "10.0.0.5" },
         }) {
        EXPECT_EQ(RequestGuard::ClientAddress(peer, forwarded, proxies), address) << what;
    }
}

TEST(RequestGuardTest, RefusesMalformedQueries)
{
    auto v = Values(kNow);
    std::string query = RequestSign::Query(v);
    std::string sign = RequestSign::Sign(RequestSign::SignedPart(v), kAppKey);
    for (const auto& [what, q] : std::vector<std::pair<const char*, std::string>> {
             { "repeated key", query + "&uid=43" },
             { "unknown key", query + "&admin=1" },
             { "pair without =", query + "&novelid" },
             { "missing time", "cmd=50101&pl=1&uid=42&vn=1.2.0&mid=device-7&token=" },
             { "pl other than 1", "cmd=50101&pl=2&uid=42&vn=1.2.0&mid=device-7&time=1800000000000&token=" },
             { "negative uid", "cmd=50101&pl=1&uid=-4&vn=1.2.0&mid=device-7&time=1800000000000&token=" },
             { "cmd not a number", "cmd=abc&pl=1&uid=42&vn=1.2.0&mid=device-7&time=1800000000000&token=" },
         }) {
        RequestGuard guard(kAppKey, 300);
        auto outcome = guard.Check(q, sign, kNow);
        EXPECT_FALSE(outcome.query) << what;
        EXPECT_EQ(outcome.refusal.code, 1001) << what;
    }
}

TEST(RequestGuardTest, ParsesOnlyWholeDecimalIntegers)
{
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    for (auto [text, value] : std::initializer_list<Case> {
             { "0", 0 }, { "-17", -17 }, { "2147483647", 2147483647 }, { "2147483648", std::nullopt },
             { "", std::nullopt }, { "12a", std::nullopt }, { " 1", std::nullopt }, { "+1", std::nullopt }, { "1.0", std::nullopt },
         })
        EXPECT_EQ(RequestGuard::ParseInt(text), value) << text;
}

TEST(RequestGuardTest, SplitsFormBodiesAndRefusesRepeatedNames)
{
    std::vector<std::pair<std::string, std::string>> out;
    ASSERT_TRUE(RequestGuard::SplitForm("a=1&data=ab%2B%2F%3D&name=%E7%82%BD%E5%BF%B5&empty=", out));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].second, "ab+/=");
    EXPECT_EQ(out[2].second, "炽念");
    EXPECT_EQ(out[3].second, "");
    EXPECT_TRUE(RequestGuard::SplitForm("", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(RequestGuard::SplitForm("a=1&a=2", out));
    EXPECT_FALSE(RequestGuard::SplitForm("a=1&&b=2", out));
    EXPECT_FALSE(RequestGuard::SplitForm("=1", out));
}

TEST(RequestGuardTest, CutsTextsAtACharacterBoundary)
{
    struct Case {
        const char* text;
        size_t max;
        const char* cut;
    };
    for (auto [text, max, cut] : std::initializer_list<Case> {
             { "雨夜来客", 12, "雨夜来客" },  // exactly fits
             { "雨夜来客", 11, "雨夜来" },    // the fourth character would be split
             { "雨夜来客", 10, "雨夜来" },
             { "ab雨", 3, "ab" },
             { "😀x", 3, "" },                // a four-byte character never in part
             { "plain ascii", 5, "plain" },
             { "", 4, "" },
         }) {
        std::string got = RequestGuard::CutUtf8(text, max);
        EXPECT_EQ(got, cut) << text << " " << max;
        EXPECT_LE(got.size(), max);
    }
}

} // namespace
