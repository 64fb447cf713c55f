/*
 * Holds typed settings in memory and mirrors them to one JSON file. Open fills the maps from disk,
 * the getters read them, and the setters and deletions end in SaveLocked, which writes the
 * complete set again. Methods here that touch the store hold mMutex for their whole body.
 * EraseLocked and SaveLocked do not lock, because their callers already hold that non-recursive
 * mutex and a second lock from the same thread would be undefined.
 */
#include "engine/platform/Preferences.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"

namespace engine {

Preferences& Preferences::Instance()
{
    static Preferences instance;
    return instance;
}

// Starts from an empty store whatever happens next, so no value of a previously opened file
// carries over into this one. The path is stored before reading, which means later changes are
// written to it even when parsing fails.
Status Preferences::Open(const std::string& path)
{
    std::lock_guard lock(mMutex);
    mPath = path;
    mValues = {};
    mLastError.clear();
    std::error_code ec;
    // A first run has no file yet, which is a success with no values. With the error_code overload
    // a failed check counts as a missing file instead of throwing.
    if (!std::filesystem::exists(path, ec))
        return {};
    auto text = AtomicFile::Read(path);
    if (!text)
        return Status::Fail("preferences: " + text.Error());
    auto values = json::Parse<Values>(text.Value());
    if (!values) {
        // The next change rewrites the file whole; the damaged copy is kept beside it.
        std::filesystem::copy_file(path, path + ".damaged", std::filesystem::copy_options::overwrite_existing, ec);
        return Status::Fail("preferences " + path + ": " + values.Error());
    }
    mValues = std::move(values.Value());
    return {};
}

Status Preferences::OpenDefault()
{
    std::error_code ec;
    std::filesystem::create_directories(Paths::PersistentDataPath(), ec);
    return Open(Paths::PersistentDataPath() + "/preferences.json");
}

void Preferences::Close()
{
    std::lock_guard lock(mMutex);
    mPath.clear();
    mValues = {};
    mLastError.clear();
}

int Preferences::GetInt(std::string_view key, int defaultValue) const
{
    std::lock_guard lock(mMutex);
    auto it = mValues.ints.find(std::string(key));
    return it == mValues.ints.end() ? defaultValue : it->second;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const
{
    std::lock_guard lock(mMutex);
    auto it = mValues.floats.find(std::string(key));
    return it == mValues.floats.end() ? defaultValue : it->second;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const
{
    std::lock_guard lock(mMutex);
    auto it = mValues.strings.find(std::string(key));
    return it == mValues.strings.end() ? std::string(defaultValue) : it->second;
}

bool Preferences::HasKey(std::string_view key) const
{
    std::lock_guard lock(mMutex);
    std::string k(key);
    return mValues.ints.count(k) || mValues.floats.count(k) || mValues.strings.count(k);
}

// Setters call this before storing, so a key that changes type moves between the maps: SetInt("a",
// 1) followed by SetString("a", "x") leaves just the text.
void Preferences::EraseLocked(const std::string& key)
{
    mValues.ints.erase(key);
    mValues.floats.erase(key);
    mValues.strings.erase(key);
}

void Preferences::SetInt(std::string_view key, int value)
{
    std::lock_guard lock(mMutex);
    std::string k(key);
    // Setting the value a key already has returns before the file is written again.
    if (auto it = mValues.ints.find(k); it != mValues.ints.end() && it->second == value)
        return;
    EraseLocked(k);
    mValues.ints[k] = value;
    SaveLocked();
}

void Preferences::SetFloat(std::string_view key, float value)
{
    std::lock_guard lock(mMutex);
    std::string k(key);
    if (auto it = mValues.floats.find(k); it != mValues.floats.end() && it->second == value)
        return;
    EraseLocked(k);
    mValues.floats[k] = value;
    SaveLocked();
}

void Preferences::SetString(std::string_view key, std::string_view value)
{
    std::lock_guard lock(mMutex);
    std::string k(key);
    if (auto it = mValues.strings.find(k); it != mValues.strings.end() && it->second == value)
        return;
    EraseLocked(k);
    mValues.strings[k] = std::string(value);
    SaveLocked();
}

void Preferences::DeleteKey(std::string_view key)
{
    std::lock_guard lock(mMutex);
    EraseLocked(std::string(key));
    SaveLocked();
}

void Preferences::DeleteAll()
{
    std::lock_guard lock(mMutex);
    mValues = {};
    SaveLocked();
}

std::string Preferences::LastError() const
{
    std::lock_guard lock(mMutex);
    return mLastError;
}

void Preferences::SaveLocked()
{
    if (mPath.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(mPath).parent_path(), ec);
    // A disk that stays full would fail on each change, so a failure is logged when its text
    // differs from the last one. A success clears that text, and the same failure is then logged
    // anew.
    if (Status s = AtomicFile::Write(mPath, json::Write(mValues) + "\n"); !s) {
        // The values stay in memory; the next change tries the file again.
        if (mLastError != s.Error())
            Log::Error("preferences not saved: " + s.Error());
        mLastError = s.Error();
    } else {
        mLastError.clear();
    }
}

} // namespace engine
