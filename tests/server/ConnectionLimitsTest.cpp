// The real storyserver under held-open, slow and surplus connections, its
// stop with idle clients, and the bounds on unauthenticated error reports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/ApiClient.h"
#include "tests/server/ServerProcess.h"

using namespace servertest;

namespace {

constexpr const char* kPassword = "rainy-night-42";
using Clock = std::chrono::steady_clock;

// A raw loopback socket, closed with its owner.
class Socket {
public:
    // A failed connect leaves mFd at -1. The object can still be used: Send then returns false and
    // the read methods return an empty string.
    explicit Socket(int port)
    {
        // SOCK_CLOEXEC keeps programs started from this process from inheriting the descriptor; an
        // inherited copy would hold the connection open after this object closed its own.
        mFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (mFd >= 0 && connect(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(mFd);
            mFd = -1;
        }
    }
    Socket(Socket&& o) noexcept
        : mFd(o.mFd)
    {
        // The source gives up the descriptor, or its destructor would close the connection now
        // owned here, for example when a vector of sockets grows.
        o.mFd = -1;
    }
    ~Socket()
    {
        if (mFd >= 0)
            close(mFd);
    }
    bool Ok() const { return mFd >= 0; }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole test process. A partial write counts as failure.
    bool Send(const std::string& text) const { return mFd >= 0 && send(mFd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()); }
    // Reads until the server closes the connection or `capSeconds` pass; what it sent.
    std::string ReadUntilClosed(int capSeconds, bool* closed = nullptr) const
    {
        std::string got;
        auto deadline = Clock::now() + std::chrono::seconds(capSeconds);
        if (closed)
            *closed = false;
        do { // at least one look, for a cap of 0
            pollfd p { mFd, POLLIN, 0 };
            // In a do-while, continue jumps to the condition, so the deadline is checked after a
            // quiet poll too. With a cap of 0 the poll does not wait and the loop makes one pass.
            if (mFd < 0 || poll(&p, 1, capSeconds > 0 ? 50 : 0) <= 0)
                continue;
            char buf[4096];
            ssize_t n = recv(mFd, buf, sizeof buf, 0);
            // 0 is an orderly close and a negative value an error such as a reset; both are
            // reported as closed.
            if (n <= 0) {
                if (closed)
                    *closed = true;
                break;
            }
            got.append(buf, static_cast<size_t>(n));
        } while (Clock::now() < deadline);
        return got;
    }
    // Reads until `text` arrived, the connection closed or `capSeconds` passed.
    std::string ReadUntil(const std::string& text, int capSeconds) const
    {
        std::string got;
        auto deadline = Clock::now() + std::chrono::seconds(capSeconds);
        // The search covers everything received so far, so a text split over two reads is found.
        // The result may hold bytes beyond the text, and callers must check it, since a timeout
        // also returns what came.
        while (mFd >= 0 && Clock::now() < deadline && got.find(text) == std::string::npos) {
            pollfd p { mFd, POLLIN, 0 };
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buf[4096];
            ssize_t n = recv(mFd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

private:
    int mFd = -1;
};

// Asks for a resource that does not exist, so a 404 status line is the sign of being served.
// HTTP/1.1 keeps the connection open unless told otherwise, which leaves an idle connection after
// the answer.
const std::string kGet = "GET /res/none HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// Lifts the soft limit on open files to the hard limit, as far as the system allows. Child
// processes inherit the limit they are started under, so this has to run before the server starts.
void RaiseFileLimit()
{
    rlimit lim {};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

} // namespace

TEST(ServerConnectionsTest, ARealReaderIsServedWhileIdleAndSlowSocketsAreHeldOpen)
{
    RaiseFileLimit();
    ServerProcess server;
    server.SetSetting("maxconnsperaddress", 1000);
    ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));
    ASSERT_TRUE(server.AddUser("reader", kPassword));

    // Idle keep-alive sockets, each having sent one request and read nothing
    // back; slow ones whose headers never end.
    std::vector<Socket> idle, slow;
    for (int i = 0; i < 200; ++i) {
        idle.emplace_back(server.Port());
        ASSERT_TRUE(idle.back().Send(kGet)) << "idle socket " << i;
    }
    for (int i = 0; i < 30; ++i) {
        slow.emplace_back(server.Port());
        // The request stops inside a header, without the blank line that ends the headers, so the
        // server cannot start to answer it.
        ASSERT_TRUE(slow.back().Send("POST /api/v2?cmd=1000 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a")) << "slow socket " << i;
    }

    ApiClient reader(server.Port(), server.AppKey(), server.PayloadKey());
    // The login and the calls after it run while the 230 other sockets are still open, which is
    // the point of the test.
    auto login = reader.Login("reader", kPassword, server.PublicKey());
    ASSERT_TRUE(login.Ok()) << login.status << " " << login.body;
    for (int i = 0; i < 3; ++i) {
        auto start = reader.Call(50101, { { "replay", "0" } });
        EXPECT_TRUE(start.Ok()) << start.status << " " << start.body;
    }
    // Every idle socket got its answer too, and stays open for its next request.
    for (size_t i = 0; i < idle.size(); ++i)
        EXPECT_NE(idle[i].ReadUntil("\r\n\r\n", 30).find("HTTP/1.1 404"), std::string::npos) << "idle socket " << i;
    // A second request on a connection that has already been answered once.
    idle.front().Send(kGet);
    EXPECT_NE(idle.front().ReadUntil("\r\n\r\n", 30).find("HTTP/1.1 404"), std::string::npos) << "a kept-alive connection serves again";
}

TEST(ServerConnectionsTest, DeadlinesCloseSilentSlowAndIdleConnections)
{
    ServerProcess server;
    // Each deadline is one second, far below the 30 seconds the loop waits, so a slow machine does
    // not turn a working deadline into a failure.
    server.SetSetting("headerseconds", 1);
    server.SetSetting("bodyseconds", 1);
    server.SetSetting("keepaliveseconds", 1);
    ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));
    struct Case {
        const char* what;
        std::string first;          // sent at once
        std::string trickle;        // then one byte of it every 200 ms until the server closes
        bool answered = false;      // an answer comes before the close
    };
    // 200 bytes at one every 200 ms last about 40 seconds, longer than the 30-second wait, so the
    // trickle cannot run dry and let the case pass as mere silence.
    std::string endless(200, 'a');
    for (const auto& k : std::vector<Case> {
             { "silent after connecting", "", "", false },
             { "headers that never end, a byte at a time", "GET /res/x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", endless, false },
             { "a body promised and never sent", "POST /api/v2?cmd=1000 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nab", "", false },
             { "idle after an answered request", kGet, "", true },
         }) {
        Socket s(server.Port());
        // For the silent case this sends zero bytes, which counts as success because 0 equals the
        // size of the text.
        ASSERT_TRUE(s.Send(k.first)) << k.what;
        std::string got;
        bool closed = false;
        auto deadline = Clock::now() + std::chrono::seconds(30);
        size_t sent = 0;
        while (!closed && Clock::now() < deadline) {
            // The result of the trickled send is ignored because the server may close at any
            // moment; the read that follows detects the close. With a cap of 0 that read returns
            // at once, so the sleep sets the pace.
            if (sent < k.trickle.size())
                s.Send(k.trickle.substr(sent++, 1));
            got += s.ReadUntilClosed(0, &closed);
            if (!closed)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // The trickle outlasts the wait: only a deadline from the headers' start, not from the last byte, ends it.
        EXPECT_TRUE(closed) << k.what << ": the server keeps the connection";
        // Checked in both directions: the idle case must have had its 404 before the close, and
        // the unfinished requests must not have one.
        EXPECT_EQ(got.find("HTTP/1.1 404") != std::string::npos, k.answered) << k.what << ": " << got;
    }
}

TEST(ServerConnectionsTest, ConnectionsFromOneAddressAreBounded)
{
    ServerProcess server;
    server.SetSetting("maxconnsperaddress", 8);
    ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));
    std::vector<Socket> held;
    // Waiting for each answer makes sure all eight connections are accepted and counted before the
    // ninth is opened.
    for (int i = 0; i < 8; ++i) {
        held.emplace_back(server.Port());
        ASSERT_TRUE(held.back().Send(kGet));
        ASSERT_NE(held.back().ReadUntil("\r\n\r\n", 30).find("HTTP/1.1 404"), std::string::npos) << "connection " << i << " is served";
    }
    Socket surplus(server.Port());
    bool closed = false;
    // The result is not checked, since the server may have closed the connection before the
    // request is written.
    surplus.Send(kGet);
    std::string got = surplus.ReadUntilClosed(30, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(got, "") << "the ninth connection is closed unanswered";

    // A place freed is a place for the next connection (the server sees the close a moment later).
    held.pop_back();
    bool served = false;
    for (int attempt = 0; attempt < 100 && !served; ++attempt) {
        // Each attempt's socket closes at the end of its round, so a refused attempt does not take
        // up a place itself.
        Socket next(server.Port());
        next.Send(kGet);
        served = next.ReadUntil("\r\n\r\n", 5).find("HTTP/1.1 404") != std::string::npos;
        if (!served)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(served);
}

// The measured time is asserted loosely: a busy machine may be slow to run
// the exit, while a server waiting on its idle connections takes their full
// keep-alive time (30 s).
TEST(ServerConnectionsTest, SigtermWithIdleClientsExitsAtOnceAndCleanly)
{
    ServerProcess server;
    ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));
    ASSERT_TRUE(server.AddUser("reader", kPassword));
    ApiClient reader(server.Port(), server.AppKey(), server.PayloadKey());
    ASSERT_TRUE(reader.Login("reader", kPassword, server.PublicKey()).Ok());
    ASSERT_TRUE(reader.Call(50101, { { "replay", "0" } }).Ok());
    std::vector<Socket> idle;
    for (int i = 0; i < 50; ++i) {
        idle.emplace_back(server.Port());
        idle.back().Send(kGet);
        // The answer is awaited so that every socket is idle between requests, not in the middle
        // of one, when the signal arrives.
        ASSERT_NE(idle.back().ReadUntil("\r\n\r\n", 30).find("HTTP/1.1"), std::string::npos);
    }
    auto t0 = Clock::now();
    int status = server.Terminate(60);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_EQ(status, 0) << "a clean exit";
    EXPECT_LT(seconds, 10.0);
    bool closed = false;
    // The test's end of the socket is still open, so a close seen here comes from the server's
    // side.
    idle.front().ReadUntilClosed(5, &closed);
    EXPECT_TRUE(closed);
}

TEST(ServerErrorReportsTest, ReportsAreRateLimitedBySenderCutAndKeptToABoundedNumber)
{
    struct Sent {
        const char* what;
        std::string device;
        int code;
    };
    {
        // The first server, with its low rate limit, lives only in this block; the size and count
        // limits below get a server of their own.
        ServerProcess server;
        server.SetSetting("reportsperminute", 3);
        ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));
        ApiClient c(server.Port(), server.AppKey(), server.PayloadKey());
        // Three reports use up the allowance of 3 per minute, and the fourth gets 1010. Another
        // device name from the same address gets 1010 too, so changing the name does not bring a
        // new allowance.
        for (const auto& [what, device, code] : std::vector<Sent> {
                 { "first", "device-a", 1 },
                 { "second", "device-a", 1 },
                 { "third", "device-a", 1 },
                 { "fourth from the same device", "device-a", 1010 },
                 { "from another device at the same address", "device-b", 1010 },
             }) {
            c.device = device;
            auto reply = c.Call(1301, { { "errordata", std::string("crash: ") + what } });
            EXPECT_EQ(reply.Code(), code) << what << ": " << reply.body;
        }
    }
    ServerProcess server;
    // High enough for all eight reports to pass, so that only the limits on number and size come
    // into play.
    server.SetSetting("reportsperminute", 100);
    server.SetSetting("reportskept", 5);
    server.SetSetting("reportbytes", 100);
    ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));
    ApiClient c(server.Port(), server.AppKey(), server.PayloadKey());
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(c.Call(1301, { { "errordata", "report " + std::to_string(i) + " " + std::string(300, 'x') } }).Ok());
    // The server is stopped before its database is opened, so the rows read below are final.
    server.Stop();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(server.DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT report FROM error_reports ORDER BY id", -1, &q, nullptr), SQLITE_OK);
    std::vector<std::string> kept;
    while (sqlite3_step(q) == SQLITE_ROW)
        kept.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    sqlite3_close(db);
    ASSERT_EQ(kept.size(), 5u) << "the oldest are dropped";
    // Reports 0 to 7 were sent and 5 are kept, so 0, 1 and 2 are gone and 3 is the oldest left.
    // Each was 309 bytes long, 9 of prefix and 300 of filler, before the cut to 100.
    EXPECT_EQ(kept.front().substr(0, 9), "report 3 ");
    EXPECT_EQ(kept.back().substr(0, 9), "report 7 ");
    for (const auto& report : kept)
        EXPECT_EQ(report.size(), 100u) << "cut to the size kept";
}
