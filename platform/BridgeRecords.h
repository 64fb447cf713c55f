/*
 * Holds the plain records that cross the bridge as JSON, and the numeric codes that travel with
 * them. Each record lists its JSON fields in DS_JSON, and those built on PlatParent list the
 * inherited flag there too. Statuses and types are stored as int, so the scoped enums need a cast
 * on the way in and when compared.
 */
#pragma once
#include <string>

#include "engine/json/Json.h"
#include "story/StoryEnums.h" // eShareType

// Records the native side sends into the bridge, and those the bridge sends out.

struct PlatParent {
    int flag = 0;
};

struct PUserInfo : PlatParent {
    std::string uid;
    std::string token;
    int type = 0;
    std::string timestamp;
    std::string username;
    std::string nickname;
    std::string sdk;
    std::string name;
    std::string header;
    // Judged by uid, unlike the share and advertisement records, which need a flag above 0.
    bool isNotNull() const { return !uid.empty(); }
    DS_JSON(flag, uid, token, type, timestamp, username, nickname, sdk, name, header)
};

struct PShareInfo : PlatParent {
    bool isNotNull() const { return flag > 0; }
    DS_JSON(flag)
};

struct PADInfo : PlatParent {
    int code = 0;
    std::string errorMsg;
    std::string sceneType;
    int status = 0;
    bool isNotNull() const { return flag > 0; }
    DS_JSON(flag, code, errorMsg, sceneType, status)
};

// The desktop's share joins title, desc and url into one text, skipping empty parts, and treats
// url as a picture when it is the path of a local file.
struct ShareInfoQzn {
    int type = 0;
    int plat = 0;
    std::string url;
    std::string desc;
    std::string title;
    DS_JSON(type, plat, url, desc, title)
};

struct RoleInfoQzn {
    std::string serverId;
    std::string serverName;
    std::string roleId;
    std::string roleName;
    int roleLevel = 0;
    std::string balance;
    int type = 0;
    std::string ext;
    DS_JSON(serverId, serverName, roleId, roleName, roleLevel, balance, type, ext)
};

// Purpose of the last advertisement or share started. Advertisement and share
// flags share the numbers 1-4; a flag is read with the operation that set it.
namespace eBridgeFlag {
// Unscoped, so a value passes as an int flag without a cast.
enum : int {
    FLAG_AD_RELIVE = 1,
    FLAG_AD_ASK_TIP = 2,
    FLAG_AD_REASON_TIP = 3,
    FLAG_AD_UNLOCK_STORE = 4,
    FLAG_AD_CHAPTER = 5,
    FLAG_SHARE_RELIVE = 1,
    FLAG_SHARE_ASK_TIP = 2,
    FLAG_SHARE_REASON_TIP = 3,
    FLAG_SHARE_DLC_UNLOCK = 4,
};
}

// BridgeDwpo::ShowAD sends STATUS_PLAY_START first, then STATUS_WARD or STATUS_PLAY_FAIL.
enum class eADStatus : int {
    STATUS_PLAY_START = 1,
    STATUS_PLAY_FAIL = 2,
    STATUS_CLOSE = 3,
    STATUS_WARD = 4,
};

enum class eLoginType : int {
    TYPE_ZQF = 100,
    TYPE_YIJIE = 101,
    TYPE_QUICK = 102,
    TYPE_STEAM = 103,
    TYPE_HOBEV = 104,
    TYPE_SUPERDREAM = 105,
};

enum class eSharePlat : int {
    QQ = 1,
    Wechat = 2,
    WechatCircle = 3,
    Weibo = 4,
};

enum class eActionType : int {
    TYPE_AD = 1,
    TYPE_SHARE = 2,
    TYPE_INVITE = 3,
    TYPE_PC = 4,
};

enum class eSureShareType : int {
    TYPE_UNLOCK_CHAPTER = 1,
    TYPE_OPTION = 2,
    TYPE_REASON = 3,
    TYPE_ASK = 4,
    TYPE_DEAD = 5,
    TYPE_UNLOCK_STORE = 6,
    TYPE_SPEED_WAIT = 7,
    TYPE_GET_PROP = 8,
    TYPE_SHARE_SCENE = 9,
    TYPE_SHARE_UNLOCK_DLC = 10,
};

// Passed as the type of extMethod, which on Android hands the number to the native object, so both
// sides must agree on the values.
enum class eBridgeExtType : int {
    RoleInfo = 1,
    Privacy = 3,
    Shop = 4,
};
