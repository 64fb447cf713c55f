/*
 * Runs the image downloader against loopback sockets and checks when it downloads, when it reads
 * its copy on disk and when it stays silent. One server answers from its own thread with a real
 * picture or with bytes that are none, and a second socket never replies. Fetch starts a request
 * and returns a record that the callback fills in; the tests then run frames until that record,
 * the request count, a file or a log line shows the outcome. The downloader's file list and
 * timeout are static, so they are put back after every test.
 */
#include "resources/AsyncImageDownload.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/media/Texture.h"
#include "engine/ui/RawImage.h"
#include "tests/resources/ResLoaderTestKit.h"

using engine::eLogLevel;

namespace {
// A loopback picture server that counts its requests.
class PictureServer {
public:
    // The order matters: routes are set and the port is bound before the thread starts to listen,
    // so Url() already has the real port when a test asks for it.
    PictureServer()
    {
        mPng = restest::Png(6, 3);
        mServer.Get("/p.png", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(mPng, "image/png");
        });
        // The reply is a normal success labelled as a PNG, so the download itself works and only
        // the decoding can fail.
        mServer.Get("/garbage.png", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("not a picture", "image/png");
        });
        // One request per connection, so stopping never waits on an idle keep-alive.
        mServer.set_keep_alive_max_count(1);
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        // Waits until the server really runs. A stop() that came earlier would have nothing to
        // stop, and the join() in the destructor could then wait forever.
        while (!mServer.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PictureServer()
    {
        // Stopping ends the listen call on the thread, which lets join() return. The thread has to
        // be joined, since destroying a joinable std::thread terminates the program.
        mServer.stop();
        mThread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    // Atomic because the server raises it on its own threads while the test reads it.
    std::atomic<int> hits { 0 };

private:
    httplib::Server mServer;
    std::string mPng;
    int mPort = 0;
    std::thread mThread;
};

// A loopback port that takes connections and never answers.
class SilentHost {
public:
    // The address is zeroed, so port 0 is bound and the system picks a free one, which getsockname
    // then reads back. Nothing calls accept: the system completes connections into the listen
    // queue by itself, so a client connects, sends its request and waits until its own timeout.
    SilentHost()
    {
        mFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(mFd, 8);
        socklen_t len = sizeof a;
        getsockname(mFd, reinterpret_cast<sockaddr*>(&a), &len);
        mPort = ntohs(a.sin_port);
    }
    ~SilentHost() { close(mFd); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/never.png"; }

private:
    int mFd = -1;
    int mPort = 0;
};
}

class AsyncImageDownloadTest : public restest::LoaderTest<AsyncImageDownload> {
protected:
    void TearDown() override
    {
        // Both are static and would reach the next test: left-over names in the list, or the
        // half-second timeout set by the failure test.
        AsyncImageDownload::files.clear();
        AsyncImageDownload::downloadTimeoutSeconds = 15;
        restest::LoaderTest<AsyncImageDownload>::TearDown();
    }
    // The count tells two outcomes apart that both leave the texture null: 1 means answered
    // without a picture, 0 means never answered.
    struct Got {
        int count = 0;
        std::shared_ptr<engine::Texture> texture;
    };
    std::shared_ptr<Got> Fetch(const std::string& url)
    {
        auto got = std::make_shared<Got>();
        // The callback holds its own share of the record, so an answer that comes after the test
        // has dropped its handle still writes to a live object.
        loader->SetAsyncImage(url, [got](std::shared_ptr<engine::Texture> t) {
            ++got->count;
            got->texture = std::move(t);
        });
        return got;
    }
    // The file is waited for separately, so the tests don't depend on it being written before the
    // callback runs.
    bool AwaitFile(const std::string& path)
    {
        return RunUntil([&] { return std::filesystem::exists(path); }, 10);
    }
};

TEST_F(AsyncImageDownloadTest, CacheNamesAreStableSignedHashes)
{
    EXPECT_EQ(AsyncImageDownload::CacheName(""), "-2128831035") << "FNV-1a offset basis as int32";
    // The hash has its top bit set, so as a signed number it turns negative: 3826002220 -
    // 4294967296 = -468965076. Cache names can therefore begin with a minus sign.
    EXPECT_EQ(AsyncImageDownload::CacheName("a"), std::to_string(static_cast<int32_t>(0xe40c292cu)));
    EXPECT_EQ(AsyncImageDownload::CacheName("http://x/1.png"), AsyncImageDownload::CacheName("http://x/1.png"));
    EXPECT_NE(AsyncImageDownload::CacheName("http://x/1.png"), AsyncImageDownload::CacheName("http://x/2.png"));
    EXPECT_EQ(AsyncImageDownload::ImageCachePath(), DataDir() + "ImageCache/");
    EXPECT_TRUE(std::filesystem::is_directory(AsyncImageDownload::ImageCachePath())) << "made when the component is created";
}

TEST_F(AsyncImageDownloadTest, DownloadsOnceThenReadsTheCachedCopy)
{
    PictureServer server;
    std::string url = server.Url("/p.png");
    auto first = Fetch(url);
    ASSERT_TRUE(RunUntil([&] { return first->count > 0; }));
    ASSERT_TRUE(first->texture);
    EXPECT_EQ(first->texture->Width(), 6);
    EXPECT_TRUE(first->texture->IsReadable());
    std::string file = AsyncImageDownload::ImageCachePath() + AsyncImageDownload::CacheName(url);
    ASSERT_TRUE(AwaitFile(file));
    // The list holds bare cache names, without the directory that the file path above puts in
    // front.
    EXPECT_EQ(AsyncImageDownload::files, (std::vector<std::string> { AsyncImageDownload::CacheName(url) }));

    auto second = Fetch(url);
    ASSERT_TRUE(RunUntil([&] { return second->count > 0; }));
    ASSERT_TRUE(second->texture);
    EXPECT_EQ(second->texture->Height(), 3);
    EXPECT_EQ(server.hits.load(), 1) << "the second request never reaches the network";
    EXPECT_EQ(first->count, 1);

    engine::Node::Destroy(loader->GetNode());
    RunFrames(1);
    EXPECT_FALSE(std::filesystem::exists(file)) << "this run's downloads go with the component";
    EXPECT_TRUE(AsyncImageDownload::files.empty());
}

TEST_F(AsyncImageDownloadTest, PutsThePictureIntoARawImage)
{
    PictureServer server;
    auto* image = engine::Node::Create("Portrait")->AddComponent<engine::RawImage>();
    // Starts fully transparent, so the white colour expected below shows that the loader also
    // makes the element visible instead of just setting its texture.
    image->SetColor({ 1, 1, 1, 0 });
    loader->SetAsyncImage(server.Url("/p.png"), image);
    ASSERT_TRUE(RunUntil([&] { return image->GetTexture() != nullptr; }));
    EXPECT_EQ(image->GetColor(), engine::Color::White());

    // An element destroyed before its picture arrives is left alone.
    auto* gone = engine::Node::Create("Gone")->AddComponent<engine::RawImage>();
    // The query makes this a different url with its own cache name, so the copy saved above can't
    // answer it. The server still matches the route, because a query is not part of the path.
    loader->SetAsyncImage(server.Url("/p.png?2"), gone);
    engine::Node::Destroy(gone->GetNode());
    int hitsBefore = server.hits.load();
    ASSERT_TRUE(RunUntil([&] { return server.hits.load() > hitsBefore; }));
    // Gives the answer time to reach the destroyed element; the test passes if nothing breaks on
    // the way.
    Settle();
}

TEST_F(AsyncImageDownloadTest, FailuresNeverCallBack)
{
    PictureServer server;
    struct Case {
        const char* what;
        std::string url;
        const char* log;
    };
    SilentHost silent;
    // Set before the first request so that the silent host is given up after half a second instead
    // of the usual 15.
    AsyncImageDownload::downloadTimeoutSeconds = 0.5;
    // Three ways to fail before a body arrives: the server has no such route, the port takes no
    // connection, and the connection opens but stays without a reply. The awaited log line
    // includes the url, so one case can't pass on another's message.
    for (const auto& c : std::vector<Case> {
             { "not found", server.Url("/missing.png"), "下载网络图片网络错误：" },
             { "refused connection", "http://127.0.0.1:1/x.png", "下载网络图片网络错误：" },
             { "host never answers", silent.Url(), "下载网络图片网络错误：" },
         }) {
        SCOPED_TRACE(c.what);
        log.Clear();
        auto got = Fetch(c.url);
        ASSERT_TRUE(RunUntil([&] { return log.Contains(eLogLevel::Error, c.log + c.url); }, 30));
        // The error is logged by now; the extra time lets a callback that wrongly followed it be
        // counted before the check.
        Settle();
        EXPECT_EQ(got->count, 0);
    }
    // A body that is no picture answers with no texture and caches nothing.
    auto got = Fetch(server.Url("/garbage.png"));
    ASSERT_TRUE(RunUntil([&] { return got->count > 0; }));
    EXPECT_EQ(got->texture, nullptr);
    Settle();
    EXPECT_FALSE(std::filesystem::exists(AsyncImageDownload::ImageCachePath() + AsyncImageDownload::CacheName(server.Url("/garbage.png"))));
}

TEST_F(AsyncImageDownloadTest, ALeftOverCopyIsReusedEvenWhenEmpty)
{
    // This address refuses connections, so an answer can only come from the copy placed on disk
    // beforehand.
    std::string url = "http://127.0.0.1:1/left-over.png";
    Write(AsyncImageDownload::ImageCachePath() + AsyncImageDownload::CacheName(url), "");
    auto got = Fetch(url);
    // An empty copy reads fine and decodes to nothing: answered with no texture.
    ASSERT_TRUE(RunUntil([&] { return got->count > 0; }));
    Settle();
    EXPECT_EQ(got->count, 1);
    EXPECT_EQ(got->texture, nullptr);
    EXPECT_TRUE(AsyncImageDownload::files.empty()) << "a left-over copy is reused, not counted as this run's";
}
