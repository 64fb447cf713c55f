#pragma once
// Records of the novel and its chapters, and the small records they carry.
#include <optional>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "engine/platform/Paths.h"
#include "story/StoryConfig.h"

// A share entry of the story data (novel and story-line records).
struct JShareinfo {
    int type = 0; // eShareType
    std::string title;
    std::string intro;
    std::string img;
    std::string url;
    DS_JSON(type, title, intro, img, url)

    bool IsNotNull() const { return !img.empty() || !url.empty(); }
};

// A character's chosen or revealed name.
struct JRoleName {
    int roleid = 0;
    std::string rolename;
    DS_JSON(roleid, rolename)

    std::optional<JRoleName> isNotNull() const
    {
        if (roleid > 0)
            return *this;
        return std::nullopt;
    }
    bool operator==(const JRoleName& other) const { return roleid == other.roleid; }
};

// One chapter; root chapters and branch chapters use the same record.
struct JChapterinfo {
    int chapterid = 0;
    int novelid = 0;
    int branchid = 0;
    int pchapterid = 0;
    int rootchapterid = 0;
    int sessionid = 0;
    std::string sessionids;
    std::string chapterpath;
    std::string title;
    std::string intro;
    int words = 0;
    int bgid = 0;
    int bgmid = 0;
    int skyid = 0;
    int roleid = 0;
    int index = 0;
    int sort = 0;
    int issession = 0;
    int resversion = 0;
    int status = 0;
    std::string index_cn;
    std::string fatime;
    int next_chapterid = 0;
    int next_resversion = 0;
    std::string bgfile;
    std::string bgmfile;
    int iscomplete = 0;
    int isegg = 0;
    int prechapterid = 0;
    int lastchapterid = 0;
    std::string confile;
    DS_JSON(chapterid, novelid, branchid, pchapterid, rootchapterid, sessionid, sessionids, chapterpath, title, intro,
        words, bgid, bgmid, skyid, roleid, index, sort, issession, resversion, status, index_cn, fatime, next_chapterid,
        next_resversion, bgfile, bgmfile, iscomplete, isegg, prechapterid, lastchapterid, confile)

    // Where the chapter's content file lies in the data-files cache directory.
    // A `confile` that would leave that directory yields the directory
    // itself, which then fails to load like a missing file.
    std::string SavePath() const
    {
        if (!engine::Paths::IsContainedRelativePath(confile))
            return StoryConfig::FilesCachePath();
        return StoryConfig::FilesCachePath() + confile;
    }
    bool isNotNull() const { return chapterid > 0; }
    // The first chapter of a root chapter, which is preceded by a splash.
    bool IsSessionOne() const { return issession == 1 && index == 1; }
};

// The node a reading starts at; empty means the start of the chapter.
struct JShowinfo {
    int conid = 0;
    DS_JSON(conid)

    bool IsEmpty() const { return conid <= 0; }
    bool IsNotEmpty() const { return conid > 0; }
};

// The novel as the main menu fetches it and the configuration keeps it.
struct JNovelInfo {
    int novelid = 0;
    int uid = 0;
    int cid = 0;
    std::string title;
    std::string cover;
    std::string scover;
    std::string shareimg;
    std::string intro;
    std::string tags;
    int issingle = 0;
    int clues = 0;
    int words = 0;
    int chapters = 0;
    int rootchapters = 0;
    int pub_chapters = 0;
    int chapter_index = 0;
    int pubtime = 0;
    int updatetime = 0;
    int addtime = 0;
    int resversion = 0;
    int status = 0;
    int wstatus = 0;
    int offsale = 0;
    int chapterstatus = 0;
    JRoleName leadrole;
    std::string cname;
    int isnew = 0;
    std::string fatime;
    int isreading = 0;
    JShareinfo shareinfo;
    DS_JSON(novelid, uid, cid, title, cover, scover, shareimg, intro, tags, issingle, clues, words, chapters,
        rootchapters, pub_chapters, chapter_index, pubtime, updatetime, addtime, resversion, status, wstatus, offsale,
        chapterstatus, leadrole, cname, isnew, fatime, isreading, shareinfo)
};

// A story line: the main line or a side story.
struct JLineInfo {
    int lineid = 0;
    int rootchapters = 0;
    // The line's own title, as a side story is named to the reader; empty when it has none.
    std::string title;
    JShareinfo shareinfo;
    DS_JSON(lineid, rootchapters, title, shareinfo)
};

// Body of the next-chapter request (sent encrypted).
struct ReqNextChapter {
    int chapterid = 0;
    int branchid = 0;
    std::string time;
    DS_JSON(chapterid, branchid, time)
};
