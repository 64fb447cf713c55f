/*
 * Catches bus messages for tests, redirects the client's writable paths to a scratch folder, and
 * turns strings into files and zip archives. A test registers a Catcher for some ids, runs the
 * code under test, then reads what arrived through All. DataFolderTest sets the paths before the
 * test body and restores them afterwards.
 */
#pragma once
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/Paths.h"
#include "framework/UIBase.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "tests/testkit/BusWatcher.h"

namespace testkit {

// Keeps every message of the ids it is given, for a test to look at.
template <class Base>
class Catcher : public Base {
public:
    explicit Catcher(std::vector<uint16_t> ids)
        : mIds(std::move(ids))
    {
    }
    void Start() override
    {
        this->MsgIds = mIds;
        this->RegistMsg(this->MsgIds);
    }
    // The shared pointer keeps the message alive after dispatch, so the message must itself be
    // owned by a shared_ptr.
    void AnalysisMsg(MsgBase& msg) override { got.push_back(msg.shared_from_this()); }
    // Only the id is compared, so T must be the type sent under it; the pointers stay valid while
    // got holds the messages.
    template <class T>
    std::vector<T*> All(uint16_t id) const
    {
        std::vector<T*> out;
        for (auto& m : got)
            if (m->MsgId == id)
                out.push_back(&m->As<T>());
        return out;
    }
    std::vector<std::shared_ptr<MsgBase>> got;
    std::vector<uint16_t> mIds;
};

// A bus test with a scratch data folder as the client's writable directory.
class DataFolderTest : public BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        engine::Paths::SetPersistentDataPath(data.Path());
        GlobalPath::InitPersistentDataPath();
        GlobalGameConfig::Instance().Reset();
    }
    void TearDown() override
    {
        BusTest::TearDown();
        GlobalGameConfig::Instance().Reset();
        engine::Paths::Reset();
        GlobalPath::InitPersistentDataPath();
    }
    TempDir data;
};

// Binary mode keeps archive bytes unchanged; a file that cannot be opened reads as an empty
// string.
inline std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void WriteAll(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A zip archive of (name, content) pairs, built with libzip.
inline std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    TempDir dir;
    std::string path = dir.File("a.zip");
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (auto& [name, content] : entries) {
        // The last argument, 0, leaves the buffer with the caller, so entries must outlive
        // zip_close, which reads it.
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    zip_close(z);
    return ReadAll(path);
}

} // namespace testkit
