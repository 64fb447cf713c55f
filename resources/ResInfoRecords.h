#pragma once
// The server's description of downloadable resources. The loader does not
// read these; the update check and the download steps do.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "framework/ResMsgRecords.h"

// One data file of a novel line.
struct JDataRelationInfo {
    int novelid = 0;
    int lineid = 0;
    int resversion = 0;
    int type = 0;
    std::string filename;
    DS_JSON(novelid, lineid, resversion, type, filename)

    const std::string& SavePath() const { return filename; }
};

// One downloadable package.
struct JResFileInfo {
    int resversion = 0;
    int ptype = 0;
    std::string remark;
    std::string respath;
    std::string resname;
    std::string filehash;
    int filesize = 0;
    std::optional<std::string> url;
    DS_JSON(resversion, ptype, remark, respath, resname, filehash, filesize, url)

    bool IsNull() const { return !url.has_value(); }
};

// A resource set: the resource and data packages and the data files.
struct JResLoadinfo {
    JResFileInfo res;
    JResFileInfo dat;
    std::optional<std::vector<JDataRelationInfo>> files;
    DS_JSON(res, dat, files)

    std::function<void(std::map<std::string, ResObject>)> OnFiledLoadDoneCallBack;

    bool IsAllNullVale() const { return !dat.url && !res.url && !files; }
    // type (decimal) -> file name, in the order of `files`.
    std::map<std::string, std::string> GetLocalRelationDataPath() const
    {
        std::map<std::string, std::string> out;
        if (files)
            for (const auto& f : *files)
                out.emplace(std::to_string(f.type), f.filename);
        return out;
    }
};
