/*
 * Keeps a set of file names in memory, backed by a JSON list in the files cache. Add and Contains
 * take the mutex and then call LoadLocked, which reads the list only when none is loaded or its
 * path has changed.
 */
#include "startup/UpdatedFiles.h"

#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "engine/platform/AtomicFile.h"
#include "startup/GlobalPath.h"

namespace {
struct UpdatedList {
    std::vector<std::string> files;
    DS_JSON(files)
};
std::string ListPath() { return GlobalPath::GetDataDirectoryFilesCachePath(false) + "updated-files.json"; }
} // namespace

// The caller must hold sMutex, which is not recursive, so it is not locked here. The path includes
// the language folder, so a change of language also causes a reload.
void UpdatedFiles::LoadLocked()
{
    // The list belongs to one data folder; another one reads its own.
    const std::string path = ListPath();
    if (sLoaded && sLoadedFrom == path)
        return;
    // Marked before reading, so a missing or damaged list counts as empty and is not read again at
    // each lookup.
    sLoaded = true;
    sLoadedFrom = path;
    sNames.clear();
    auto text = engine::AtomicFile::Read(ListPath());
    if (!text)
        return; // no update yet
    auto list = engine::json::Parse<UpdatedList>(text.Value());
    if (!list) {
        engine::Log::Error("更新文件列表损坏:" + list.Error());
        return;
    }
    sNames.insert(list->files.begin(), list->files.end());
}

void UpdatedFiles::Add(const std::vector<std::string>& names)
{
    std::lock_guard lock(sMutex);
    LoadLocked();
    sNames.insert(names.begin(), names.end());
    // Writes the merged set, not just the new names, so earlier updates stay listed and duplicates
    // vanish. If writing fails, the names still hold in memory.
    UpdatedList list { { sNames.begin(), sNames.end() } };
    if (auto written = engine::AtomicFile::Write(ListPath(), engine::json::Write(list) + "\n"); !written)
        engine::Log::Error("写入更新文件列表失败:" + written.Error());
}

bool UpdatedFiles::Contains(const std::string& name)
{
    std::lock_guard lock(sMutex);
    LoadLocked();
    return sNames.count(name) > 0;
}

// The list on disk is left alone.
void UpdatedFiles::Reset()
{
    std::lock_guard lock(sMutex);
    sLoaded = false;
    sNames.clear();
}
