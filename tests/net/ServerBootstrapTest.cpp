/*
 * Checks how the server directory is fetched at start-up: a GET for an encrypted file, decrypted
 * and parsed into the shared server addresses. A small component runs the coroutine and keeps its
 * outcome, and the tests run frames until that outcome is there. Failures must leave the addresses
 * unset and give the reader a fixed text, with the cause only in the log.
 */
#include "net/ServerBootstrap.h"

#include <gtest/gtest.h>

#include "tests/net/NetFixture.h"

namespace {

// Runs the bootstrap as a step, the way the start-up screen does.
class BootstrapRunner : public LogicBase {
public:
    // Empty while the bootstrap is running, so having a value is the sign that the callback has
    // run.
    std::optional<engine::Status> result;
    void Begin()
    {
        // Clears the previous outcome; otherwise a second run would look finished at once.
        result.reset();
        StartCoroutine(ServerBootstrap::Run([this](bool ok, const std::string& reason) {
            // A failure without a reason is given a visible placeholder, so it shows up in a
            // comparison.
            result = ok ? engine::Status() : engine::Status::Fail(reason.empty() ? "<empty>" : reason);
        }));
    }
};

class ServerBootstrapTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // The base fixture fills in the server addresses. They are cleared so that whatever a test
        // finds there was stored by the bootstrap.
        SYSTEM_DEFINE::ServerUrlInfo.reset();
        NetEnvironment::Instance().BootstrapHost = server.Url("/res");
        NetEnvironment::Instance().BootstrapFile = "0123456789abcdef0123456789abcdef.txt";
        runner = engine::Node::Create("Entry")->AddComponent<BootstrapRunner>();
        StartComponents();
    }
    engine::Status Run()
    {
        runner->Begin();
        EXPECT_TRUE(RunUntilDone([this] { return runner->result.has_value(); }));
        return runner->result.value_or(engine::Status::Fail("did not finish"));
    }
    // Uses the fixture's payload key, which the bootstrap must share to read the file.
    std::string Encrypted(const std::string& plain) { return AesEncryptUtil::Encrypt(plain).Value(); }
    BootstrapRunner* runner = nullptr;
};

// The stored addresses are bare hosts; the getters add the /api/v2 path. The request also carries
// the current time as v.
TEST_F(ServerBootstrapTest, ReadsTheDirectory)
{
    std::string plain = R"({"login":"http://l.example","game":"http://g.example","clist":["http://c1","http://c2"]})";
    server.Reply(Encrypted(plain));
    engine::Status s = Run();
    ASSERT_TRUE(s.Ok()) << s.Error();
    ASSERT_TRUE(SYSTEM_DEFINE::ServerUrlInfo);
    EXPECT_EQ(SYSTEM_DEFINE::GetGameUrl(), "http://g.example/api/v2");
    EXPECT_EQ(SYSTEM_DEFINE::GetLoginUrl(), "http://l.example/api/v2");
    EXPECT_EQ(SYSTEM_DEFINE::ServerUrlInfo->clist, (std::vector<std::string> { "http://c1", "http://c2" }));
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Info, "解析cdn内容：" + plain));
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/res/0123456789abcdef0123456789abcdef.txt");
    EXPECT_EQ(seen[0].Param("v"), std::to_string(now));
}

// Covers an HTTP error, text that is not cipher text, and decrypted text that is not a complete
// JSON object.
TEST_F(ServerBootstrapTest, FailuresKeepNoDirectoryShowTheNetworkTextAndLogTheCause)
{
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::string logged;
    };
    std::string notJson = Encrypted("[\"http://x\"]");
    std::string brokenJson = Encrypted("{\"login\":");
    // The literal is split before the 3 because a hex escape would take that digit as its own. The
    // length is given to keep exactly ten bytes, ending in an incomplete UTF-8 sequence.
    const std::string garbage("\xff\xfe" "m\x01" "3$aU\xe4\xb8", 10);
    for (const auto& c : std::vector<Case> {
             { "http error", "x", 500, "初始化服务器地址失败：HTTP/1.1 500" },
             { "not cipher text", "<html>cdn error</html>", 200, "<html>cdn error</html>" },
             { "garbage bytes", garbage, 200, "\\xff\\xfem\\x013$aU\\xe4\\xb8" },
             { "not an object", notJson, 200, "初始化服务器地址失败：" + notJson },
             { "broken object", brokenJson, 200, "初始化服务器地址失败：JSON" },
             { "empty", "", 200, "初始化服务器地址失败：" },
         }) {
        server.Reply(c.body, c.status);
        // Without this, a line from an earlier case could satisfy the check below.
        log.Clear();
        engine::Status s = Run();
        EXPECT_FALSE(s.Ok()) << c.name;
        EXPECT_EQ(s.Error(), "网络异常，请稍后重试哦~") << c.name << ": the reader sees the network text, never the fetched bytes";
        EXPECT_FALSE(SYSTEM_DEFINE::ServerUrlInfo) << c.name;
        EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, c.logged)) << c.name;
        if (c.status != 200) {
            EXPECT_FALSE(log.Contains("Base64")) << c.name << ": an error text is never decrypted";
        }
        // Bytes that are not valid text must be logged in escaped form, as the garbage case
        // expects.
        for (auto& line : log.Lines())
            EXPECT_EQ(line.text.find("\xff"), std::string::npos) << c.name << ": raw bytes in the log";
    }
}

// Being offline has its own text, different from the one for a failed fetch, and is detected
// before anything is sent.
TEST_F(ServerBootstrapTest, NoNetworkFailsWithoutARequest)
{
    NetEnvironment::Instance().Reachability = [] { return eNetReachability::NotReachable; };
    engine::Status s = Run();
    EXPECT_FALSE(s.Ok());
    EXPECT_EQ(s.Error(), "请检查当前的网络链接");
    EXPECT_EQ(server.Count(), 0u);
}

// The limit here is ten seconds, twice that of ordinary requests: still pending after 9.5 seconds,
// failed within the next 2.
TEST_F(ServerBootstrapTest, SlowHostTimesOutAfterTenSeconds)
{
    server.On([this](const httplib::Request&, httplib::Response& res) {
        server.Hold(60);
        res.set_content("x", "text/plain");
    });
    runner->Begin();
    ASSERT_TRUE(RunUntilDone([this] { return server.Count() == 1; }));
    RunFor(9.5);
    EXPECT_FALSE(runner->result);
    ASSERT_TRUE(RunUntilDone([this] { return runner->result.has_value(); }, 2));
    EXPECT_EQ(runner->result->Error(), "网络异常，请稍后重试哦~");
}

} // namespace
