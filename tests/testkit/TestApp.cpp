/*
 * Captures engine log lines, resets the engine around each test and manages scratch folders. A
 * subscription callback appends log lines under a mutex, and the queries take the same mutex.
 */
#include "tests/testkit/TestApp.h"

#include <cstdlib>
#include <filesystem>

namespace testkit {

LogCapture::LogCapture()
{
    // The callback captures this, so the subscription must not outlive the object; the destructor
    // ends it.
    mHandle = engine::Log::Subscribe([this](engine::eLogLevel level, const std::string& text) {
        std::lock_guard lock(mMutex);
        mLines.push_back({ level, text });
    });
}

LogCapture::~LogCapture() { engine::Log::Unsubscribe(mHandle); }

std::vector<LogCapture::Line> LogCapture::Lines() const
{
    // The lock covers the copy, so a caller can walk the result while new lines arrive.
    std::lock_guard lock(mMutex);
    return mLines;
}

// Takes no lock itself, because Count locks mMutex and a std::mutex must not be locked twice by
// one thread.
bool LogCapture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

bool LogCapture::Contains(engine::eLogLevel level, const std::string& fragment) const
{
    std::lock_guard lock(mMutex);
    for (auto& l : mLines)
        if (l.level == level && l.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

int LogCapture::Count(const std::string& fragment) const
{
    std::lock_guard lock(mMutex);
    int n = 0;
    for (auto& l : mLines)
        if (l.text.find(fragment) != std::string::npos)
            ++n;
    return n;
}

void LogCapture::Clear()
{
    std::lock_guard lock(mMutex);
    mLines.clear();
}

void EngineTest::SetUp()
{
    engine::Engine::Instance().Reset();
    engine::Engine::Instance().SetBackend(&backend);
}

void EngineTest::TearDown()
{
    engine::Engine::Instance().Reset();
}

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "ds-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    mPath = made ? made : tmpl;
}

TempDir::~TempDir()
{
    // With an error_code, a folder that cannot be removed does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

} // namespace testkit
