#pragma once
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/json/Json.h"

namespace engine {

// The key-value preferences store: integers, floats and texts by key, kept
// in a JSON file that every change rewrites atomically, so a crash never
// loses the values set before it. A getter of the wrong type or of a missing
// key returns its default. Use the process-wide store through Instance();
// until Open is called it lives in memory only.
class Preferences {
public:
    static Preferences& Instance();

    // Loads the file (a missing or unreadable file leaves the store empty and
    // is reported) and writes every later change there.
    Status Open(const std::string& path);
    // Opens "preferences.json" in the writable data directory.
    Status OpenDefault();
    // Forgets every value and the file: in memory again. Tests start from here.
    void Close();
    const std::string& Path() const { return mPath; }

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // The last write failure, empty when the file is in step.
    std::string LastError() const;

    struct Values {
        std::map<std::string, int> ints;
        std::map<std::string, float> floats;
        std::map<std::string, std::string> strings;
        DS_JSON(ints, floats, strings)
    };

private:
    void EraseLocked(const std::string& key);
    void SaveLocked();

    mutable std::mutex mMutex; // the store is read by start-up workers too
    std::string mPath;
    Values mValues;
    std::string mLastError;
};

} // namespace engine
