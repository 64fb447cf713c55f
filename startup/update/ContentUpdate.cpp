/*
 * Filters the packages offered by a version check down to those this client will fetch. A refused
 * package is left as a default record, whose empty address is what HasPackages looks for.
 */
#include "startup/update/ContentUpdate.h"

#include <cctype>

#include "engine/core/Log.h"
#include "startup/update/DownloadHelper.h"

using engine::Log;

bool ContentUpdate::IsMd5(const std::string& text)
{
    if (text.size() != 32)
        return false;
    // The characters are read as unsigned because isxdigit is undefined for negative values.
    for (unsigned char c : text)
        if (!std::isxdigit(c))
            return false;
    return true;
}

namespace {
bool Acceptable(const UpdateData& p, int expectedType, int localVersion)
{
    // No address means that nothing was offered, which is refused without a log entry.
    if (p.url.empty())
        return false;
    std::string why;
    if (p.ptype != expectedType)
        why = "类型不符";
    else if (p.resversion <= localVersion)
        why = "版本不高于本地版本" + std::to_string(localVersion);
    else if (!DownloadHelper::IsPlainPackageName(p.resname))
        why = "名称不安全";
    else if (p.filesize <= 0)
        why = "大小无效";
    else if (!ContentUpdate::IsMd5(p.filehash))
        why = "缺少校验值";
    if (why.empty())
        return true;
    Log::Error("忽略资源包" + p.resname + "：" + why);
    return false;
}
} // namespace

Resinfo ContentUpdate::PackagesToFetch(const Resinfo& offered, int localResVersion, int localDataVersion)
{
    Resinfo fetch;
    if (Acceptable(offered.res, 1, localResVersion))
        fetch.res = offered.res;
    bool listsGameData = false;
    // A data package is taken only if its file list has an entry of type 120; one such entry is
    // enough.
    for (const auto& file : offered.files)
        listsGameData = listsGameData || file.type == 120;
    if (!offered.dat.url.empty() && !listsGameData)
        Log::Error("忽略资源包" + offered.dat.resname + "：数据文件列表缺少游戏数据");
    else if (Acceptable(offered.dat, 2, localDataVersion)) {
        fetch.dat = offered.dat;
        fetch.files = offered.files;
    }
    // Two packages under one name would overwrite each other in the cache.
    if (!fetch.res.url.empty() && !fetch.dat.url.empty() && fetch.res.resname == fetch.dat.resname) {
        Log::Error("忽略资源包" + fetch.res.resname + "：名称重复");
        // Both packages are dropped, not just one of them.
        return {};
    }
    return fetch;
}
