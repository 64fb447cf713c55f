/*
 * Sends real requests over local sockets to a scripted server and checks both the answer and what
 * the server recorded. A test sends, runs engine frames until the call is done, and only then
 * reads the response, because transfers move on while frames run and callbacks come on the main
 * thread. The HttpCall handle keeps its transfer alive: dropping it cancels the request unless it
 * was detached. Server handlers run on other threads, so state they share with a test is atomic or
 * held by the server. The last test needs no server and checks only how addresses are escaped.
 */
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/core/Component.h"
#include "engine/core/LoopWake.h"
#include "engine/core/Node.h"
#include "tests/engine/net/ScriptedServer.h"
#include "tests/testkit/TestApp.h"

using namespace engine;

namespace {

// client is the shared instance that all code reaches through Instance(), while the server is new
// for each test, so its request count starts at zero.
class HttpClientTest : public testkit::EngineTest {
protected:
    // Frames until the call ends, pausing a little each frame so the server's
    // threads and the sockets move on.
    bool Finish(const HttpCall& call, double simSeconds = 20)
    {
        return backend.RunUntil([&] { return call.IsDone(); }, simSeconds, 0.002);
    }
    HttpClient& client = HttpClient::Instance();
    testkit::ScriptedServer server;
};

TEST_F(HttpClientTest, GetDeliversStatusBodyAndHeaders)
{
    server.On([](const httplib::Request& req, httplib::Response& res) {
        // Sends the request's own header back, so one check on the answer covers headers in both
        // directions.
        res.set_header("X-Echo", req.get_header_value("X-Token"));
        res.set_content("你好", "text/plain");
    });
    HttpCall call = client.Send(HttpRequest::Get(server.Url("/hello?a=1")).Header("X-Token", "abc"));
    ASSERT_TRUE(Finish(call));
    const HttpResponse& r = call.Response();
    EXPECT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.Text(), "你好");
    // Asked for in lower case although the server set X-Echo: header names don't depend on case.
    EXPECT_EQ(r.Header("x-echo"), "abc");
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/hello?a=1");
}

TEST_F(HttpClientTest, PostSendsUrlEncodedFormInOrder)
{
    HttpCall call = client.Send(HttpRequest::Post(server.Url("/f"), { { "b", "x y&z" }, { "a", "中+/=" } }));
    ASSERT_TRUE(Finish(call));
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // Fields keep the order given, b before a. A space becomes %20 and a real plus %2B, so neither
    // can be taken for the other when decoded. The Chinese character is three UTF-8 bytes, hence
    // three escapes.
    EXPECT_EQ(seen[0].body, "b=x%20y%26z&a=%E4%B8%AD%2B%2F%3D");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].Param("b"), "x y&z");
    EXPECT_EQ(seen[0].Param("a"), "中+/=");
}

TEST_F(HttpClientTest, PostWithoutFieldsHasAnEmptyBody)
{
    HttpCall call = client.Send(HttpRequest::Post(server.Url("/e")));
    ASSERT_TRUE(Finish(call));
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_TRUE(seen[0].body.empty());
}

TEST_F(HttpClientTest, RangeAsksForTheBytes)
{
    // Hands over all ten bytes and looks at no header; the 206 status and the cut are made from
    // the Range header outside this handler.
    server.On([](const httplib::Request&, httplib::Response& res) { res.set_content("0123456789", "application/octet-stream"); });
    // Both ends are included, so 2 to 5 is four bytes. The call with a single argument names no
    // end and reads to the last byte.
    HttpCall open = client.Send(HttpRequest::Get(server.Url("/r")).Range(2, 5));
    HttpCall tail = client.Send(HttpRequest::Get(server.Url("/r")).Range(7));
    ASSERT_TRUE(Finish(open));
    ASSERT_TRUE(Finish(tail));
    EXPECT_EQ(open.Response().status, 206);
    EXPECT_EQ(open.Response().Text(), "2345");
    EXPECT_EQ(tail.Response().Text(), "789");
    std::vector<std::string> ranges;
    for (auto& s : server.Requests())
        ranges.push_back(s.Header("Range"));
    // Both calls are in flight together and may reach the server in either order.
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, (std::vector<std::string> { "bytes=2-5", "bytes=7-" }));
}

TEST_F(HttpClientTest, FileUrlsReadLocalBytesWithRangeAndProgress)
{
    testkit::TempDir dir;
    // The length is given because the bytes contain a zero, where a plain string literal would
    // end. The literal is split after \xff because the letters e and f would otherwise be read as
    // more hex digits.
    std::string bytes("ab\0cd\xff" "ef", 8);
    {
        // The inner scope closes the stream, so the bytes are in the file before the client opens
        // it.
        std::ofstream out(dir.File("data 1.bin"), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    int64_t lastReceived = -1;
    // The space in the file name goes into the address unescaped and still has to lead to the
    // file.
    auto whole = HttpRequest::Get("file://" + dir.File("data 1.bin"));
    whole.onProgress = [&](int64_t received, int64_t) { lastReceived = received; };
    HttpCall all = client.Send(whole);
    HttpCall part = client.Send(HttpRequest::Get("file://" + dir.File("data 1.bin")).Range(2, 4));
    HttpCall missing = client.Send(HttpRequest::Get("file://" + dir.File("nope.bin")));
    ASSERT_TRUE(Finish(all));
    ASSERT_TRUE(Finish(part));
    ASSERT_TRUE(Finish(missing));
    EXPECT_TRUE(all.Response().Ok()) << all.Response().error;
    ASSERT_EQ(all.Response().Bytes().size(), bytes.size());
    EXPECT_EQ(all.Response().body, bytes);
    // The last progress report has to name the full size, 8 bytes.
    EXPECT_EQ(lastReceived, static_cast<int64_t>(bytes.size()));
    // Bytes 2 to 4 with both ends included are three bytes: the zero, c and d.
    EXPECT_EQ(part.Response().body, bytes.substr(2, 3));
    EXPECT_EQ(missing.Response().result, eHttpResult::NetworkError);
    EXPECT_FALSE(missing.Response().error.empty());
}

TEST_F(HttpClientTest, FailuresAreClassified)
{
    server.On([](const httplib::Request& req, httplib::Response& res) {
        res.status = req.path == "/404" ? 404 : 500;
        res.set_content("<html>oops</html>", "text/html");
    });
    testkit::ScriptedServer closed;
    // The address is taken while the server still runs and has a port. After Stop nothing listens
    // there, so the connection is refused.
    std::string refusedUrl = closed.Url("/x");
    closed.Stop();

    struct Case {
        std::string url;
        eHttpResult result;
        // Stays 0 when no HTTP answer came at all, which sets a failed connection apart from an
        // error status.
        long status;
    };
    for (const auto& c : std::vector<Case> {
             { server.Url("/404"), eHttpResult::HttpError, 404 },
             { server.Url("/500"), eHttpResult::HttpError, 500 },
             { refusedUrl, eHttpResult::NetworkError, 0 },
             { "gopher://127.0.0.1/x", eHttpResult::NetworkError, 0 },
             { "", eHttpResult::NetworkError, 0 },
         }) {
        HttpCall call = client.Send(HttpRequest::Get(c.url));
        ASSERT_TRUE(Finish(call)) << c.url;
        EXPECT_EQ(call.Response().result, c.result) << c.url;
        EXPECT_EQ(call.Response().status, c.status) << c.url;
        EXPECT_FALSE(call.Response().error.empty()) << c.url;
        // The server did send a page with its 404 and 500, but a failed response carries no body,
        // so an error page can't be taken for data.
        EXPECT_TRUE(call.Response().body.empty()) << c.url;
    }
}

TEST_F(HttpClientTest, TimeOutRunsOnTheRealClockNotTheSimulatedOne)
{
    server.On([this](const httplib::Request&, httplib::Response& res) {
        // Keeps the answer back so that the client's time limit of 2 seconds runs out first.
        server.Hold(30);
        res.set_content("late", "text/plain");
    });
    const auto started = std::chrono::steady_clock::now();
    auto realSince = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    HttpCall call = client.Send(HttpRequest::Get(server.Url("/slow")).Timeout(2));
    // Ten simulated seconds in a moment: frames alone never make a request give up.
    RunFor(10);
    // On a slow machine the ten simulated seconds may take more than two real ones, and then the
    // call may rightly have ended. The check is made only while the limit can't have passed.
    if (realSince() < 2.0) {
        EXPECT_FALSE(call.IsDone()) << "the simulated clock ended the request";
    }
    // This limit counts simulated seconds, so it is set high enough for the small pauses in the
    // frames to add up to the real time needed.
    ASSERT_TRUE(Finish(call, 60));
    EXPECT_EQ(call.Response().result, eHttpResult::Timeout);
    // A timeout is a result of its own but still counts as a network error for callers that ask
    // only that.
    EXPECT_TRUE(call.Response().IsNetworkError());
    EXPECT_GE(realSince(), 2.0);
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(HttpClientTest, OversizedBodyFails)
{
    server.On([](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(5000, 'x'), "text/plain"); });
    auto request = HttpRequest::Get(server.Url("/big"));
    // Well below the 5000 bytes the server sends. The part that did arrive is not handed out, as
    // the empty body below shows.
    request.maxBodyBytes = 1000;
    HttpCall call = client.Send(request);
    ASSERT_TRUE(Finish(call));
    EXPECT_EQ(call.Response().result, eHttpResult::NetworkError);
    EXPECT_TRUE(call.Response().body.empty());
}

TEST_F(HttpClientTest, CallbacksRunOnceOnTheMainThreadAndNotAfterCancel)
{
    server.On([this](const httplib::Request& req, httplib::Response& res) {
        // Only this path is held, so the fast call can finish while the slow one is still open.
        if (req.path == "/slow")
            server.Hold(30);
        res.set_content("ok", "text/plain");
    });
    int completed = 0;
    std::string text;
    auto request = HttpRequest::Get(server.Url("/fast"));
    request.onComplete = [&](const HttpResponse& r) {
        ++completed;
        text = r.Text();
    };
    HttpCall fast = client.Send(request);

    int cancelledCalls = 0;
    auto slow = HttpRequest::Get(server.Url("/slow"));
    slow.onComplete = [&](const HttpResponse&) { ++cancelledCalls; };
    HttpCall slowCall = client.Send(slow);

    ASSERT_TRUE(Finish(fast));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(text, "ok");
    // The finished call no longer counts, although its handle is still held; the one left is the
    // slow call.
    EXPECT_EQ(client.InFlight(), 1u);
    // Replacing the handle with an empty one drops the transfer at once, without a frame in
    // between.
    slowCall = {};
    EXPECT_EQ(client.InFlight(), 0u);
    // Gives a callback that outlived its call the chance to run and be counted.
    RunFrames(5);
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(completed, 1);
}

TEST_F(HttpClientTest, DetachedCallStillCallsBack)
{
    int completed = 0;
    auto request = HttpRequest::Get(server.Url("/d"));
    // Adds 100 for a failure, so only a single successful call can leave exactly 1.
    request.onComplete = [&](const HttpResponse& r) { completed += r.Ok() ? 1 : 100; };
    // The handle is a temporary that ends with this statement. Without Detach the transfer would
    // be cancelled right here.
    client.Send(request).Detach();
    ASSERT_TRUE(backend.RunUntil([&] { return completed > 0; }, 20, 0.002));
    EXPECT_EQ(completed, 1);
}

// A component that fetches in a step, as the client's components do.
class Fetcher : public Component {
public:
    std::string url;
    std::string got;
    bool resumed = false;
    // Tests set url after AddComponent returns and before they run any frame, so it is in place
    // when the fetch starts.
    void Start() override { StartCoroutine(Fetch()); }
    Task Fetch()
    {
        // The handle lives inside the coroutine, so destroying the component destroys it too and
        // cancels the transfer.
        HttpCall call = HttpClient::Instance().Send(HttpRequest::Get(url));
        const HttpResponse& r = co_await call;
        // Set only after the await, which lets a test tell a resumed step from one that is still
        // waiting.
        resumed = true;
        got = r.Text();
    }
};

TEST_F(HttpClientTest, AwaitedFromAStep)
{
    server.Reply("awaited");
    auto* f = Node::Create("F")->AddComponent<Fetcher>();
    f->url = server.Url("/a");
    ASSERT_TRUE(backend.RunUntil([&] { return f->resumed; }, 20, 0.002));
    EXPECT_EQ(f->got, "awaited");
}

TEST_F(HttpClientTest, DestroyingTheOwnerCancelsItsTransfer)
{
    server.On([this](const httplib::Request&, httplib::Response& res) {
        server.Hold(30);
        res.set_content("late", "text/plain");
    });
    Node* node = Node::Create("F");
    auto* f = node->AddComponent<Fetcher>();
    f->url = server.Url("/slow");
    // Waits until the server has the request, so the node is destroyed in the middle of a transfer
    // and not before it began.
    ASSERT_TRUE(backend.RunUntil([&] { return server.Count() == 1; }, 20, 0.002));
    EXPECT_EQ(client.InFlight(), 1u);
    Node::Destroy(node);
    RunFrames(2);
    EXPECT_EQ(client.InFlight(), 0u);
}

// A loop that waits between frames is woken when an answer arrives, with no
// poll in between: the sockets in flight are watched off the main thread.
// Without a waker (a headless loop) nothing is watched.
TEST_F(HttpClientTest, AnAnswerWakesAWaitingLoop)
{
    // Written by the test and read on the server's thread.
    std::atomic<bool> release { false };
    server.On([&](const httplib::Request&, httplib::Response& res) {
        // Gives up after about a minute, so the server's thread ends even when the test stops
        // before releasing it.
        for (int i = 0; i < 60000 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        res.set_content("late", "text/plain");
    });
    // Atomic because the waker may be called off the main thread.
    std::atomic<int> wakes { 0 };
    LoopWake::SetWaker([&] { ++wakes; });
    // Removes the waker on every way out, including a failed ASSERT, because it refers to the
    // local counter above. Being declared after the counter, this object is destroyed before it.
    // Take then clears a wake left pending, so it can't leak into a later test.
    struct Unset {
        ~Unset()
        {
            LoopWake::SetWaker(nullptr);
            LoopWake::Take();
        }
    } unset;

    // The answer is still delivered on the main thread, in a poll.
    std::thread::id calledOn;
    auto late = HttpRequest::Get(server.Url("/late"));
    late.onComplete = [&](const HttpResponse&) { calledOn = std::this_thread::get_id(); };
    HttpCall call = client.Send(late);
    EXPECT_TRUE(LoopWake::Take()) << "a new transfer wants the next frame at once";
    // Frames until the server holds the request.
    ASSERT_TRUE(backend.RunUntil([&] { return server.Count() == 1; }, 60, 0.002));
    // The loop as a window runs it: a frame takes the wake and polls, then
    // waits. The answer is let go once the loop waits; every wait until it
    // is in ends by a wake, never by running out.
    int frames = 0;
    while (!call.IsDone() && frames < 1000) {
        // The wake is taken before polling. One that arrives during the poll then stays pending
        // and ends the next wait at once; taken after the poll, it would be lost and the loop
        // would sleep on.
        LoopWake::Take();
        client.Poll();
        ++frames;
        if (call.IsDone())
            break;
        // Reached only after a poll that found no answer, so the answer must come while the loop
        // waits or just before it does.
        release = true;
        ASSERT_TRUE(LoopWake::WaitFor(60)) << "a wait was not ended by the answer";
    }
    ASSERT_TRUE(call.IsDone());
    EXPECT_GE(wakes.load(), 1);
    EXPECT_EQ(call.Response().Text(), "late");
    EXPECT_EQ(calledOn, std::this_thread::get_id());

    // With no waker installed nothing is watched and nothing wakes.
    LoopWake::SetWaker(nullptr);
    // Clears what the first half left behind, so the checks below see only what the second request
    // causes.
    LoopWake::Take();
    // Makes the server hold again, for the second request.
    release = false;
    HttpCall quiet = client.Send(HttpRequest::Get(server.Url("/late")));
    EXPECT_FALSE(LoopWake::Take());
    // Two, because the server still counts the first request.
    ASSERT_TRUE(backend.RunUntil([&] { return server.Count() == 2; }, 60, 0.002));
    client.Poll();
    release = true;
    ASSERT_TRUE(Finish(quiet));
    EXPECT_FALSE(LoopWake::Pending());
}

// Characters with a meaning in an address pass unchanged, so an address already built keeps its
// structure.
TEST(HttpClientEscapeTest, EscapesOnlyWhatCannotStandInAUrl)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A percent sign stays only when two hex digits follow: %41 is kept, while 100% becomes 100%25
    // and %zz becomes %25zz. This way an address that is already escaped isn't escaped twice.
    for (auto [in, out] : std::initializer_list<Case> {
             { "http://h/p?a=1&b=x/y:z", "http://h/p?a=1&b=x/y:z" },
             { "http://h/p?m=Pixel 7&s=a\tb", "http://h/p?m=Pixel%207&s=a%09b" },
             { "http://h/?v=中", "http://h/?v=%E4%B8%AD" },
             { "http://h/?a=%41&b=100%&c=%zz", "http://h/?a=%41&b=100%25&c=%25zz" },
             { "http://h/?q=\"<>|{}`^\\", "http://h/?q=%22%3C%3E%7C%7B%7D%60%5E%5C" },
         })
        EXPECT_EQ(HttpClient::EscapeUrl(in), out) << in;
}

} // namespace
