#pragma once
// Records of a chapter's content nodes: the node, its characters, background,
// weather, effects, choices and the answers to them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/json/Json.h"
#include "story/ChapterRecords.h"
#include "story/StoryConfig.h"

namespace engine {
class Node;
}

// FIXME: becomes the rig template type of the engine's rig runtime once it exists.
using RigTemplatePtr = std::shared_ptr<const void>;

struct JGoodFeel {
    int skuid = 0;
    std::string skuname;
    int skin = 0;
    int maxvalue = 0;
    int skuvalue = 0;
    float skuper = 0;
    DS_JSON(skuid, skuname, skin, maxvalue, skuvalue, skuper)
};

// One attribute of a character, or one change of it.
struct JSkuInfo {
    std::string rolename;
    std::string skuname;
    std::string msg;
    int op = 0; // 1 = decrease ("-"), otherwise increase ("+")
    int num = 0;
    int skuvalue = 0;
    float skuper = 0;
    int maxvalue = 0;
    int skin = 0;
    JGoodFeel goodfeel;
    std::string cover;
    std::string headurl;
    int roleid = 0;
    DS_JSON(rolename, skuname, msg, op, num, skuvalue, skuper, maxvalue, skin, goodfeel, cover, headurl, roleid)
};

// A character: an entry of the catalogue, or an appearance in a node.
struct JRoleInfo {
    int roleid = 0;
    std::string name;
    std::string spine;
    std::string emoji;
    std::string skin;
    std::string cloimg;
    int front = 0;
    int type = 0; // eRoleType
    int typeid_ = 0; // -1 = not shown on stage
    std::string headurl;
    std::string rolename;
    std::string coverid;
    std::string sex;
    std::string spinecover;
    int unlock = 0;
    std::string introvoice;
    std::string intro = "暂无简介";
    int age = 0;
    std::vector<JSkuInfo> skulist;
    DS_JSON(roleid, name, spine, emoji, skin, cloimg, front, type, typeid_, headurl, rolename, coverid, sex,
        spinecover, unlock, introvoice, intro, age, skulist)

    // Runtime only: the character's object on the stage, and the chapter
    // cache's rig lookup set by the reading controller.
    engine::Node* TargetObj = nullptr;
    std::function<RigTemplatePtr(const std::string&)> FuncTargetSpine;

    bool IsNull() const { return roleid <= 0; }
    bool IsNotNull() const { return roleid > 0; }
    // The rig path from the catalogue entry of this character (never from this
    // record's own `spinecover`), absent when the catalogue does not know it.
    std::optional<std::string> SpinePath() const;
    // Characters are the same character when their ids are.
    bool operator==(const JRoleInfo& other) const { return roleid == other.roleid; }
};

// The characters of a node.
struct JRoledata {
    JRoleInfo say;
    std::vector<JRoleInfo> to;
    std::vector<JRoleInfo> clo;
    DS_JSON(say, to, clo)

    bool IsNotNull() const { return say.roleid > 0 || !to.empty(); }
};

// A node's background. The file is a path relative to the data package or
// one of "white", "black", "clear", "follow".
struct JBginfo {
    std::string bgfile;
    std::string bgfile2;
    int bgid = 0;
    DS_JSON(bgfile, bgfile2, bgid)

    const std::string& BgFile() const;
    void SetBgFile(std::string file);
    bool isNull() const { return BgFile().empty(); }
    bool IsNotNull() const { return !BgFile().empty(); }
};

struct JSkyinfo {
    int skyid = -2; // eWeatherType::TYPE_NULL
    DS_JSON(skyid)
};

struct JEffect {
    int over = 0; // eOverType, 0 = none
    std::vector<int> addon; // eAddonType
    DS_JSON(over, addon)
};

struct JOption {
    int opid = 0;
    std::string title;
    int type = 0;
    DS_JSON(opid, title, type)
};

// One answer given in a questioning scene.
struct Serieslist {
    int opid = 0;
    int conindex = 0;
    int answertype = 0; // 1 = right
    DS_JSON(opid, conindex, answertype)
};

// The server's answer to a committed choice.
struct JOptionResult {
    std::string title;
    int answertype = 0;
    std::vector<int> replyconids;
    std::vector<JSkuInfo> skulist;
    JChapterinfo chapterinfo;
    DS_JSON(title, answertype, replyconids, skulist, chapterinfo)

    bool isNull() const { return replyconids.empty() && !chapterinfo.isNotNull() && skulist.empty(); }
};

// What a node needs in the chapter cache: (key, relative path) pairs.
struct JContentToCacheInfo {
    using PathPair = std::pair<std::string, std::string>;
    std::vector<PathPair> Texture2DPath;
    std::vector<PathPair> AudioPath;
    std::vector<PathPair> RoleIds;
};

// One content node of a chapter.
struct JConInfo {
    int conid = 0;
    int chapterid = 0;
    int branchid = 0;
    int pconid = 0;
    int index = 0;
    std::string cont;
    std::string cont2;
    int optype = 0; // eOptionType
    int optime = 0;
    int type = 0; // eConType
    int roleid = 0;
    JRoledata roledata;
    JBginfo bginfo;
    std::string bgmfile;
    JSkyinfo skyinfo;
    std::vector<std::string> sounds;
    std::vector<std::string> voices;
    std::vector<JOption> optionlist;
    JEffect effect;
    int rootchapterid = 0;
    // Set while reading.
    std::string ShowText;
    int TextLength = 0;
    bool FirstShowCon = false;
    std::vector<Serieslist> answerList;
    int askCount = 0;
    DS_JSON(conid, chapterid, branchid, pconid, index, cont, cont2, optype, optime, type, roleid, roledata, bginfo,
        bgmfile, skyinfo, sounds, voices, optionlist, effect, rootchapterid, ShowText, TextLength, FirstShowCon,
        answerList, askCount)

    // Computed on first use, never read from JSON.
    mutable std::optional<JContentToCacheInfo> cacheInfo;

    bool IsNotNull() const { return conid > 0; }
    bool HasOption() const { return optype > 0 && !optionlist.empty(); }
    bool HasClue() const { return Cont().find("clue") != std::string::npos; }
    // The text shown: the main text when the configuration is harmonious,
    // otherwise the alternative text when there is one.
    const std::string& Cont() const;
    // Writes the field that Cont() reads.
    void SetCont(std::string text);
    const JContentToCacheInfo& CacheInfo() const;
};
