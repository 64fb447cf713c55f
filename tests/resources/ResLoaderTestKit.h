#pragma once
// A bus with the local loader on it, over scratch packaged-assets and data
// directories, and helpers that write files and record answers.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/media/Texture.h"
#include "engine/platform/Paths.h"
#include "framework/ResMsgRecords.h"
#include "startup/GlobalPath.h"
#include "tests/testkit/BusWatcher.h"

namespace restest {

// Every answer of one request.
struct Answers {
    int count = 0;
    ResKeyObject last;
    uint64_t frame = 0;
};

inline std::string Png(int w = 8, int h = 4)
{
    auto t = engine::Texture::Create(w, h, { 0.2f, 0.4f, 0.6f, 1 });
    auto png = t->EncodePNG();
    return std::string(png->begin(), png->end());
}

// A mono 16-bit WAV of `frames` samples at 8 kHz.
inline std::string Wav(int frames = 800)
{
    auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    std::string w = "RIFF";
    le(w, 36 + frames * 2, 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, 1, 2);
    le(w, 1, 2);
    le(w, 8000, 4);
    le(w, 16000, 4);
    le(w, 2, 2);
    le(w, 16, 2);
    w += "data";
    le(w, frames * 2, 4);
    for (int i = 0; i < frames; ++i)
        le(w, static_cast<uint32_t>(static_cast<int16_t>((i % 40) * 500 - 10000)) & 0xffff, 2);
    return w;
}

template <class Loader>
class LoaderTest : public testkit::BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        engine::Paths::SetPersistentDataPath(dir.File("data"));
        engine::Paths::SetStreamingAssetsPath(dir.File("assets"));
        // The data directory is taken once per run; each test has its own.
        GlobalPath::InitPersistentDataPath();
        loader = engine::Node::Create("Loader")->template AddComponent<Loader>();
        // Past the bus's own start-up (its entry announcement included).
        RunFor(0.2);
        log.Clear();
    }
    void TearDown() override
    {
        BusTest::TearDown();
        engine::Paths::Reset();
    }

    std::string PackagedDir() const { return dir.File("assets/CS/FilesCache/"); }
    std::string DataDir() const { return dir.File("data/CS/FilesCache/"); }
    std::string AssetsDir() const { return dir.File("assets/"); }

    static void Write(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::shared_ptr<Answers> Single(eFileType type, std::string key, std::string path, std::string extInfo = "")
    {
        auto answers = std::make_shared<Answers>();
        auto msg = std::make_shared<MsgResSingleFileInfo>();
        msg->FileType = type;
        msg->ReqInfo = { std::move(key), std::move(path) };
        msg->ExtInfo = std::move(extInfo);
        msg->SingleResCallBack = [answers](ResKeyObject r) {
            ++answers->count;
            answers->last = std::move(r);
            answers->frame = engine::Time::frameCount;
        };
        center->SendMsg(std::static_pointer_cast<MsgBase>(msg));
        return answers;
    }

    // Runs frames until `a` has an answer (real reads and decodes take real time).
    bool Await(const std::shared_ptr<Answers>& a, double seconds = 10) { return RunUntil([&] { return a->count > 0; }, seconds); }
    // Runs long enough for any stray answer to show up.
    void Settle()
    {
        for (int i = 0; i < 60; ++i) {
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    testkit::TempDir dir;
    Loader* loader = nullptr;
};

} // namespace restest
