/*
 * Answers which packages a client should fetch. Offer takes the lock, lets Reload compare the list
 * file's time with the one last read, and copies the newest entries into the answer, so a changed
 * list is noticed at the next request.
 */
#include "server/ContentPackages.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace server {

ContentPackages::ContentPackages(std::string folder, std::string baseUrl)
    : mFolder(std::move(folder))
    , mBaseUrl(std::move(baseUrl))
{
}

// The caller must hold mMutex, since mList and mStamp change here.
void ContentPackages::Reload()
{
    if (mFolder.empty())
        return;
    const fs::path path = fs::path(mFolder) / "packages.json";
    std::error_code ec;
    auto stamp = fs::last_write_time(path, ec);
    if (ec) {
        // With the stamp forgotten too, a list that comes back is read again even if it has its
        // old time.
        mList = {};
        mStamp = {};
        return;
    }
    if (stamp == mStamp)
        return;
    auto text = engine::AtomicFile::Read(path.string());
    auto list = text ? engine::json::Parse<PublishedPackageList>(text.Value()) : engine::Result<PublishedPackageList>::Fail(text.Error());
    if (!list) {
        // A list being rewritten or broken offers nothing until it is whole again.
        engine::Log::Warning("package list " + path.string() + " unreadable: " + list.Error());
        // mStamp is left alone, so the same file is tried again at the next Offer.
        mList = {};
        return;
    }
    mList = std::move(list.Value());
    mStamp = stamp;
}

void ContentPackages::SetBaseUrl(std::string baseUrl)
{
    std::lock_guard lock(mMutex);
    mBaseUrl = std::move(baseUrl);
}

Resinfo ContentPackages::Offer(int resversion, int datversion)
{
    std::lock_guard lock(mMutex);
    Reload();
    Resinfo offer;
    auto fill = [&](const PublishedPackage* p, UpdateData& out) {
        // When Newest finds nothing, `out` keeps its defaults, which is the empty offer.
        if (!p)
            return;
        out.ptype = p->ptype;
        out.resversion = p->resversion;
        out.resname = p->resname;
        out.filehash = p->filehash;
        out.filesize = p->filesize;
        out.remark = p->remark;
        // Composed for each offer, so a new base address counts from the next one on.
        out.url = mBaseUrl + "/" + p->resname;
    };
    fill(mList.Newest(1, resversion), offer.res);
    const PublishedPackage* dat = mList.Newest(2, datversion);
    fill(dat, offer.dat);
    if (dat)
        offer.files = dat->files;
    return offer;
}

} // namespace server
