/*
 * Checks how the chapter cache asks for the files of coming nodes, hands them to waiters and lets
 * go of them. A fake loader on the message bus records every request with its callback, and a test
 * plays the loader by calling that callback with a resource, with nothing, or not at all. No real
 * files are read, so the order of requests and answers is entirely in the test's hands. Answers
 * are matched by the key they carry: the path for textures and sounds, the character id for rigs.
 */
#include "resources/ResCacheFileHelper.h"

#include <gtest/gtest.h>

#include "engine/media/AudioClip.h"
#include "engine/media/Texture.h"
#include "engine/rig/RigBuilder.h"
#include "engine/rig/RigContainer.h"
#include "story/JGameDataMaps.h"
#include "story/StoryConfig.h"
#include "framework/MonoBase.h"
#include "tests/testkit/BusWatcher.h"

using engine::eLogLevel;

namespace {
// Stands in for the local loader: keeps every request so a test answers
// them when and how it likes.
class FakeLoader : public ResBase {
public:
    // Registers in Awake because the tests build a cache straight after SetUp, without running a
    // frame first, and the constructor already sends requests.
    void Awake() override
    {
        MsgIds = { ChannelRes::GetSingleFiles };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        auto& req = msg.As<MsgResSingleFileInfo>();
        // The fields are copied out of the message, so the callback can be called long after the
        // message is gone, and more than once.
        requests.push_back({ req.FileType, req.ReqInfo.first, req.ReqInfo.second, req.SingleResCallBack });
    }
    struct Request {
        eFileType type;
        std::string key, path;
        std::function<void(ResKeyObject)> callBack;
    };
    std::vector<Request> requests;

    std::vector<std::string> Paths() const
    {
        std::vector<std::string> out;
        for (auto& r : requests)
            out.push_back(r.path);
        return out;
    }
    // Returns the first match, or null when the path was never requested. The pointer leads into
    // the vector, so it must not be kept across a new request, which may move the elements.
    Request* Find(const std::string& path)
    {
        for (auto& r : requests)
            if (r.path == path)
                return &r;
        return nullptr;
    }
};

class Sender : public LogicBase { };

JConInfo Node(std::string bg, std::vector<std::string> sounds = {}, std::vector<std::string> voices = {}, std::string bgm = "", std::vector<int> roles = {})
{
    JConInfo c;
    c.conid = 1;
    c.bginfo.SetBgFile(std::move(bg));
    c.sounds = std::move(sounds);
    c.voices = std::move(voices);
    c.bgmfile = std::move(bgm);
    // The first id becomes the speaker and the others the listeners: { 7, 8 } puts 7 in say and 8
    // in to. With no ids the node keeps its default role data.
    if (!roles.empty()) {
        c.roledata.say.roleid = roles[0];
        for (size_t i = 1; i < roles.size(); ++i) {
            JRoleInfo r;
            r.roleid = roles[i];
            c.roledata.to.push_back(r);
        }
    }
    return c;
}

std::shared_ptr<engine::Texture> Tex(int w = 2) { return engine::Texture::Create(w, 2); }
}

class ResCacheFileHelperTest : public testkit::BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        loader = engine::Node::Create("Loader")->AddComponent<FakeLoader>();
        sender = engine::Node::Create("Sender")->AddComponent<Sender>();
        // Characters 7 and 8 have a rig and 9 has an empty cover. In the requests below, the cover
        // "chenmo_spine" shows up as the path "chenmo.rigi".
        for (auto [id, cover] : std::initializer_list<std::pair<int, const char*>> { { 7, "chenmo_spine" }, { 8, "linxi_spine" }, { 9, "" } }) {
            JRoleInfo r;
            r.roleid = id;
            r.spinecover = cover;
            maps.role.push_back(r);
        }
        // The source returns a pointer into this fixture, which is why TearDown resets the
        // configuration before the fixture is destroyed.
        StoryConfig::SetGameDataSource([this] { return &maps; });
        StoryConfig::SetRigPackageExtension("rig");
    }
    void TearDown() override
    {
        StoryConfig::Reset();
        BusTest::TearDown();
    }

    JGameDataMaps maps;
    FakeLoader* loader = nullptr;
    Sender* sender = nullptr;
};

TEST_F(ResCacheFileHelperTest, PrefetchesThreeNodesAheadInTextureRigAudioOrder)
{
    std::vector<JConInfo> chapter {
        Node("bg/a.png", { "s/knock.mp3", "" }, { "v/1.mp3" }, "m/theme.mp3", { 7, 8 }),
        Node("bg/a.png"),
        Node("clear", {}, {}, "follow"),
        Node("bg/b.png", {}, {}, "clear", { 9 }),
        Node("black"),
    };
    // The constructor itself sends the requests for the first three nodes, so they are recorded
    // before the next line runs.
    ResCacheFileHelper cache(chapter, 3, sender);
    EXPECT_EQ(cache.mCurCacheCount(), 3);
    // Node 1 gives all six paths: background, both rigs, the one named sound, voice and music. Its
    // empty sound name is skipped.
    EXPECT_EQ(loader->Paths(), (std::vector<std::string> { "bg/a.png", "chenmo.rigi", "linxi.rigi", "s/knock.mp3", "v/1.mp3", "m/theme.mp3" }))
        << "node 2 repeats the background, node 3 has only screen words and follow";
    EXPECT_EQ(loader->requests[1].key, "7") << "rigs are keyed by character id";
    EXPECT_EQ(loader->requests[1].type, eFileType::SpineObj);
    EXPECT_EQ(loader->requests[0].type, eFileType::Texture);
    EXPECT_EQ(loader->requests[5].type, eFileType::Audio);

    // Moves on to node 4, whose only new file is its background.
    cache.CacheNextFile();
    EXPECT_EQ(loader->requests.back().path, "bg/b.png") << "a character without a rig and music \"clear\" ask for nothing";
    EXPECT_EQ(loader->requests.size(), 7u);
    // The first of these three calls takes node 5, where "black" asks for nothing. The other two
    // find no node left, so the count stays at 5.
    cache.CacheNextFile();
    cache.CacheNextFile();
    cache.CacheNextFile();
    EXPECT_EQ(cache.mCurCacheCount(), 5) << "nothing past the last node";
    EXPECT_EQ(loader->requests.size(), 7u);
}

// A choice's reply nodes are not in the chapter's list: they are asked for
// one by one, without moving the chapter's own prefetch, and nothing already
// asked for is asked again.
TEST_F(ResCacheFileHelperTest, ReplyNodesAreCachedOutsideTheChaptersList)
{
    ResCacheFileHelper cache({ Node("bg/a.png", {}, {}, "", { 7 }), Node("bg/b.png") }, 1, sender);
    ASSERT_EQ(loader->requests.size(), 2u);
    // The background and the rig of character 7 were requested by the constructor, so this reply
    // node adds just the rig of character 8 and the voice.
    cache.CacheNode(Node("bg/a.png", {}, { "v/reply.mp3" }, "", { 7, 8 }));
    EXPECT_EQ(loader->Paths(), (std::vector<std::string> { "bg/a.png", "chenmo.rigi", "linxi.rigi", "v/reply.mp3" }));
    // Still 1: had the reply moved the count, the next call would skip the chapter's second node
    // and never ask for its background.
    EXPECT_EQ(cache.mCurCacheCount(), 1);
    cache.CacheNextFile();
    EXPECT_EQ(loader->requests.back().path, "bg/b.png");
}

TEST_F(ResCacheFileHelperTest, ShortChaptersAndNonPositiveCounts)
{
    // Three nodes are wanted but two exist, so the count stops at 2.
    ResCacheFileHelper two({ Node("bg/1.png"), Node("bg/2.png") }, 3, sender);
    EXPECT_EQ(loader->requests.size(), 2u);
    EXPECT_EQ(two.mCurCacheCount(), 2);
    two.CacheNextFile();
    EXPECT_EQ(loader->requests.size(), 2u);

    loader->requests.clear();
    ResCacheFileHelper none({ Node("bg/1.png") }, 0, sender);
    none.CacheNextFile();
    EXPECT_TRUE(loader->requests.empty()) << "no count, no content list held";

    // Built with a valid count, so it does hold its content list; its own first request is cleared
    // away and the count is then forced below zero.
    ResCacheFileHelper negative({ Node("bg/1.png") }, 1, sender);
    loader->requests.clear();
    negative.mCurCacheCount(-1);
    negative.CacheNextFile();
    EXPECT_TRUE(loader->requests.empty());
}

TEST_F(ResCacheFileHelperTest, WaitersAreCalledOnceAndTheLastOneWins)
{
    ResCacheFileHelper cache({ Node("bg/a.png") }, 1, sender);
    int first = 0, second = 0;
    std::shared_ptr<engine::Texture> got;
    // No answer has come yet, so this callback is kept as the waiter for the path. The next call
    // for the same path replaces it and logs an error.
    cache.TryGetTexture2D("bg/a.png", [&](auto) { ++first; });
    cache.TryGetTexture2D("bg/a.png", [&](auto t) {
        ++second;
        got = t;
    });
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "重复请求时会将上一个请求移除，只返回最后一个请求"));
    auto tex = Tex();
    loader->Find("bg/a.png")->callBack({ "bg/a.png", ResObject(tex) });
    EXPECT_EQ(first, 0) << "a replaced waiter is never called";
    EXPECT_EQ(second, 1);
    EXPECT_EQ(got, tex);

    // A plain flag checked right after the call, with no frame run in between, proves that the
    // callback ran inside it.
    bool sync = false;
    cache.TryGetTexture2D("bg/a.png", [&](auto t) { sync = t == tex; });
    EXPECT_TRUE(sync) << "a cached texture calls back before TryGetTexture2D returns";

    log.Clear();
    // A second answer for the same key, with a texture of another width. The waiter was used up by
    // the first answer, so its count stays at 1.
    loader->Find("bg/a.png")->callBack({ "bg/a.png", ResObject(Tex(4)) });
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "已存在key=bg/a.png的资源"));
    EXPECT_EQ(cache.mTextureContainer->GetRes("bg/a.png"), tex) << "the first entry stays";
    EXPECT_EQ(second, 1);
}

TEST_F(ResCacheFileHelperTest, FailedOrMistypedLoadsAddNothingUsable)
{
    ResCacheFileHelper cache({ Node("bg/a.png", { "s/1.wav" }, {}, "", { 7 }) }, 1, sender);
    int calls = 0;
    cache.TryGetTexture2D("bg/a.png", [&](auto) { ++calls; });
    // An empty answer, without key or resource, is how a failed load looks to the cache.
    loader->Find("bg/a.png")->callBack({});
    EXPECT_EQ(calls, 0) << "a failed load never calls its waiter";
    EXPECT_EQ(cache.mTextureContainer->mHadSendReqList.size(), 1u) << "and stays recorded as requested";

    // The loader answering a rig request with a texture stores an absent rig.
    loader->Find("chenmo.rigi")->callBack({ "7", ResObject(Tex()) });
    EXPECT_EQ(cache.TryGetSpine("7"), nullptr);
    EXPECT_EQ(cache.TryGetSpine("8"), nullptr) << "a rig never asked for";

    std::shared_ptr<engine::AudioClip> clip = engine::AudioClip::Create("c", 10, 1, 8000);
    std::shared_ptr<engine::AudioClip> heard;
    cache.TryGetAudio("s/1.wav", [&](auto c) { heard = c; });
    // The clip is good but its key is empty, so it can't be matched to a request. The waiter stays
    // in place and is served by the next answer, which has the key.
    loader->Find("s/1.wav")->callBack({ "", ResObject(clip) });
    EXPECT_EQ(heard, nullptr) << "an answer without its key is dropped";
    loader->Find("s/1.wav")->callBack({ "s/1.wav", ResObject(clip) });
    EXPECT_EQ(heard, clip);
}

TEST_F(ResCacheFileHelperTest, AWaiterForAVoiceHearsOfAFailedLoad)
{
    ResCacheFileHelper cache({ Node("", {}, { "v/1.wav", "v/2.wav" }) }, 1, sender);
    int calls = 0;
    // Starts with a real clip, so the null seen afterwards must have been written by the callback.
    std::shared_ptr<engine::AudioClip> heard = engine::AudioClip::Create("x", 10, 1, 8000);
    cache.TryGetAudioOrFailure("v/1.wav", [&](auto c) { ++calls; heard = c; });
    loader->Find("v/1.wav")->callBack({});
    EXPECT_EQ(calls, 1) << "a failed load answers";
    EXPECT_EQ(heard, nullptr);
    // Failed before anyone asked: the question is answered at once.
    loader->Find("v/2.wav")->callBack({});
    cache.TryGetAudioOrFailure("v/2.wav", [&](auto c) { ++calls; heard = c; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(heard, nullptr);
    int plain = 0;
    cache.TryGetAudio("v/2.wav", [&](auto) { ++plain; });
    EXPECT_EQ(plain, 0) << "an ordinary waiter still hears nothing of a failure";
}

TEST_F(ResCacheFileHelperTest, TryGetSpineNeverWaits)
{
    ResCacheFileHelper cache({ Node("", {}, {}, "", { 7 }) }, 1, sender);
    EXPECT_EQ(cache.TryGetSpine("7"), nullptr) << "still loading";
    // The smallest rig the test needs, one root bone and no pictures. The builder returns a
    // string, so its bytes are copied into the form the reader takes.
    auto rig = engine::RigContainer::Read([] {
        auto b = engine::RigBuilder::Build(R"({"bones":[{"name":"root"}]})", {}).Value();
        return std::vector<uint8_t>(b.begin(), b.end());
    }()).Value();
    loader->Find("chenmo.rigi")->callBack({ "7", ResObject(rig) });
    EXPECT_EQ(cache.TryGetSpine("7"), rig);
}

TEST_F(ResCacheFileHelperTest, UnloadWithLoadsInFlight)
{
    // Three requests go out: a.png, the sound and b.png. Only the first is answered before the
    // unload, which leaves one texture and one sound in flight.
    std::vector<JConInfo> chapter { Node("bg/a.png", { "s/1.wav" }), Node("bg/b.png") };
    // Held by pointer so that the cache can be destroyed halfway through the test while the loader
    // still keeps its callbacks.
    auto cache = std::make_unique<ResCacheFileHelper>(chapter, 3, sender);
    loader->Find("bg/a.png")->callBack({ "bg/a.png", ResObject(Tex()) });
    int late = 0;
    cache->TryGetTexture2D("bg/b.png", [&](auto) { ++late; });

    log.Clear();
    cache->UnloadAllAsset();
    EXPECT_EQ(cache->mCurCacheCount(), 0);
    EXPECT_TRUE(cache->mTextureContainer->mDicTree.empty());
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "bg/b.png 还加载未完成"));
    EXPECT_TRUE(log.Contains(eLogLevel::Error, "s/1.wav 还加载未完成"));
    EXPECT_FALSE(log.Contains("bg/a.png 还加载未完成")) << "completed loads are forgotten";
    // The stored textures are gone, but the record of the unanswered request stays, and so does
    // its waiter, which the late answer below still reaches.
    EXPECT_EQ(cache->mTextureContainer->mHadSendReqList, (std::vector<std::string> { "bg/b.png" }));
    cache->CacheNextFile();
    EXPECT_EQ(loader->requests.size(), 3u) << "no content list after unloading";

    // A load finishing after the unload still reaches its waiter in the old container.
    loader->Find("bg/b.png")->callBack({ "bg/b.png", ResObject(Tex()) });
    EXPECT_EQ(late, 1);

    // ... and one finishing after the cache is gone touches nothing.
    cache.reset();
    loader->Find("s/1.wav")->callBack({ "s/1.wav", ResObject(engine::AudioClip::Create("c", 10, 1, 8000)) });
}
