#pragma once
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The files below the data folder's files cache that content updates wrote.
// The loader takes the packaged copy of a file first; for these names the
// data folder's copy is the newer one and comes first. Kept in
// "updated-files.json" in the files cache, so later starts know them too.
class UpdatedFiles {
public:
    // Adds names (paths below the files cache) and writes the list.
    static void Add(const std::vector<std::string>& names);
    static bool Contains(const std::string& name);
    // Forgets what was read, so the next look reads the data folder again (tests, a new data folder).
    static void Reset();

private:
    static void LoadLocked();
    static inline std::mutex sMutex;
    static inline bool sLoaded = false;
    static inline std::string sLoadedFrom;
    static inline std::set<std::string> sNames;
};
