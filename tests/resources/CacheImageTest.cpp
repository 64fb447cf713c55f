/*
 * Checks that a downloaded picture is saved under its id and that the saved copy stands in when
 * the url fails or is empty. The fixture points the cache at a temporary directory and counts
 * deliveries, so the steps of the test build on each other: the later ones need the file the first
 * one saved.
 */
#include "resources/CacheImage.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <thread>

#include "engine/media/Texture.h"
#include "engine/platform/Network.h"
#include "tests/resources/ResLoaderTestKit.h"

using engine::eLogLevel;

namespace {
// An empty component is enough here, because the cache only needs one to be handed to it as its
// host.
class Steps : public engine::Component { };
}

class CacheImageTest : public restest::LoaderTest<Steps> {
protected:
    void SetUp() override
    {
        restest::LoaderTest<Steps>::SetUp();
        // Fixes the reported network state, so the result doesn't depend on the machine's own
        // connection. TearDown removes the override again.
        engine::Network::SetReachabilityOverride(engine::eNetworkReachability::ReachableViaLocalAreaNetwork);
        cache = CacheImage::Cache(loader, [this](std::shared_ptr<engine::Texture> t) {
            ++delivered;
            last = std::move(t);
        });
        cache->path = dir.File("data/");
    }
    void TearDown() override
    {
        engine::Network::SetReachabilityOverride(std::nullopt);
        // The callback passed in SetUp captures this fixture, so it is replaced before the fixture
        // goes away.
        CacheImage::Cache(nullptr, nullptr);
        restest::LoaderTest<Steps>::TearDown();
    }
    CacheImage* cache = nullptr;
    int delivered = 0;
    std::shared_ptr<engine::Texture> last;
};

TEST_F(CacheImageTest, SavesDownloadsAndFallsBackToThem)
{
    httplib::Server server;
    server.set_keep_alive_max_count(1);
    std::string png = restest::Png(5, 5);
    server.Get("/a.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string base = "http://127.0.0.1:" + std::to_string(port);

    EXPECT_EQ(cache->FileName("42"), "42.png");
    cache->DownLoad(base + "/a.png", "42");
    ASSERT_TRUE(RunUntil([&] { return delivered == 1; }));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Width(), 5);
    EXPECT_TRUE(std::filesystem::exists(dir.File("data/42.png")));

    // The download fails; the saved copy is delivered instead.
    cache->DownLoad(base + "/gone.png", "42");
    ASSERT_TRUE(RunUntil([&] { return delivered == 2; }));
    EXPECT_TRUE(log.Contains("Failed to load image: " + base + "/gone.png"));

    cache->DownLoad("", "42");
    ASSERT_TRUE(RunUntil([&] { return delivered == 3; })) << "an empty url loads the saved copy";

    log.Clear();
    // Joined to the cache directory, this id would climb out of it, so the request is refused with
    // an error and delivers nothing, although the url itself works.
    cache->DownLoad(base + "/a.png", "../../escape");
    Settle();
    EXPECT_EQ(delivered, 3);
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "拒绝读取资源目录以外的路径："));

    server.stop();
    t.join();
}
