#pragma once
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "story/UpdateRecords.h"

// One published content package: what `storyc publish` writes into the
// server's package list ("packages.json" beside the packages). A package
// brings a client from any version at or above `fromversion` (and below
// `resversion`) up to `resversion`.
struct PublishedPackage {
    int ptype = 0; // 1 = resource package, 2 = data package
    int fromversion = 0;
    int resversion = 0;
    std::string resname;
    std::string filehash;
    int filesize = 0;
    std::string remark;
    // A data package's whole data-file list after it is applied.
    std::vector<UpdateFile> files;
    DS_JSON(ptype, fromversion, resversion, resname, filehash, filesize, remark, files)
};

struct PublishedPackageList {
    std::vector<PublishedPackage> packages;
    DS_JSON(packages)

    // The newest package of a kind that a client at `version` can apply;
    // none when it is up to date.
    const PublishedPackage* Newest(int ptype, int version) const
    {
        const PublishedPackage* best = nullptr;
        for (const auto& p : packages)
            if (p.ptype == ptype && p.fromversion <= version && version < p.resversion && (!best || p.resversion > best->resversion))
                best = &p;
        return best;
    }
};
