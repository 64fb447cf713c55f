#pragma once
// Version-check answer and content-package records, and the local content
// versions kept in the configuration file.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/json/Json.h"

// One file of the data package; type 120 is the game-data file.
struct UpdateFile {
    int type = 0;
    std::string filename; // relative to the data-files cache directory
    DS_JSON(type, filename)
};

// One content package of a version-check answer.
struct UpdateData {
    int resversion = 0;
    int ptype = 0; // 1 = resource package, 2 = data package
    std::string remark;
    std::string respath;
    std::string resname;
    std::string filehash; // MD5, 32 lowercase hexadecimal characters
    int filesize = 0;
    std::string url;
    // Client-side.
    std::string saveTempPath;
    std::string savePath;
    std::string resShowName;
    DS_JSON(resversion, ptype, remark, respath, resname, filehash, filesize, url, saveTempPath, savePath, resShowName)
};

struct Resinfo {
    std::vector<UpdateFile> files;
    UpdateData dat;
    UpdateData res;
    DS_JSON(files, dat, res)
};

// Server settings from the last version check, kept in the configuration file.
struct ConfigInfo {
    std::string phone;
    std::string email;
    std::string qq;
    std::string qqtip;
    std::string qqgroup;
    std::string qqgroupkey;
    std::string qqgrouptip;
    std::string nijiurl;
    std::string aboutus;
    std::string protocols;
    std::string mpname;
    std::string copyright;
    std::string scoreurl;
    std::string privacys;
    std::string teaching;
    std::string safelist;
    int resversion = 0;
    std::string time;
    int isapplecheck = 0;
    int isandroidcheck = 0;
    int dlcid = 0;
    std::string sinfo;
    int harmonious = 0;
    DS_JSON(phone, email, qq, qqtip, qqgroup, qqgroupkey, qqgrouptip, nijiurl, aboutus, protocols, mpname, copyright,
        scoreurl, privacys, teaching, safelist, resversion, time, isapplecheck, isandroidcheck, dlcid, sinfo, harmonious)
};

struct AppInfo {
    int appid = 0;
    std::string packagename;
    std::string title;
    std::string channel;
    std::string icon;
    std::string downloadurl;
    std::string filehash;
    std::string size;
    std::string vn;
    std::string vc;
    DS_JSON(appid, packagename, title, channel, icon, downloadurl, filehash, size, vn, vc)
};

struct UpdateInfo {
    int checkupdate = 0;
    int isapplecheck = 0;
    int isandroidcheck = 0;
    std::string channel;
    std::string content;
    std::string downtype;
    std::string tipsnum;
    std::string isforce;
    AppInfo appinfo;
    DS_JSON(checkupdate, isapplecheck, isandroidcheck, channel, content, downtype, tipsnum, isforce, appinfo)
};

// The data of the version-check answer.
struct CheckUpdate {
    ConfigInfo config;
    UpdateInfo update;
    Resinfo resinfo;
    DS_JSON(config, update, resinfo)
};

// Content versions: those present locally, or those a package carries.
struct PackResConfigData {
    std::string ResVersion;
    std::string DatVersion;
    int64_t ZipFileSize = 0;
    std::vector<UpdateFile> DataFiles;
    DS_JSON(ResVersion, DatVersion, ZipFileSize, DataFiles)

    // Both versions are decimal numbers above 0.
    bool VersionNotEmpty() const;
    // The game-data file (type 120), or empty text.
    std::string GetReadDataPath() const;
};
