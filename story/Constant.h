/*
 * Holds the fixed words and numbers that other code compares with, sends or stores under.
 * ContentRecords.cpp tests a background or music name against the story words before treating it
 * as a file path, and GamePrefs.cpp reaches stored values through the preference keys. The texts
 * are C strings, so == between two of them compares addresses; one side has to be a std::string or
 * std::string_view to compare the characters. NOTCH_HEIGHT is the exception to the compile-time
 * constants: it is one variable shared by the whole program.
 */
#pragma once
// Names shared by the whole client: request parameter keys, preference keys,
// story words and numbers, distribution channels.

struct Constant {
    // Request parameter keys.
    static constexpr const char* NOVELID = "novelid";
    static constexpr const char* CHAPTERID = "chapterid";
    static constexpr const char* CONID = "conid";
    static constexpr const char* TYPE = "type";
    static constexpr const char* BRANCHID = "branchid";
    static constexpr const char* REPLAY = "replay";
    static constexpr const char* CFIRST = "cfirst";
    static constexpr const char* RESVERSION = "resversion";
    static constexpr const char* DATVERSION = "datversion";
    static constexpr const char* ROOT = "root";
    static constexpr const char* USERNAME = "username";
    static constexpr const char* PWD = "pwd";
    static constexpr const char* DEBUG = "debug";
    static constexpr const char* ROOTCHAPTERID = "rootchapterid";
    static constexpr const char* READINDEX = "readindex";
    static constexpr const char* CONINDEX = "conindex";
    static constexpr const char* NOTCHECK = "notcheck";
    static constexpr const char* ROLEID = "roleid";
    static constexpr const char* OPID = "opid";
    static constexpr const char* NAME = "name";
    static constexpr const char* STOREID = "storeid";
    static constexpr const char* STOREINFO = "storeinfo";
    static constexpr const char* READLIST = "readlist";
    static constexpr const char* PAGESIZE = "pagesize";
    static constexpr const char* PAGE = "page";
    static constexpr const char* CLUEID = "clueid";
    static constexpr const char* OPENID = "openid";
    static constexpr const char* USERID = "userid";
    static constexpr const char* TIMESTAMP = "timestamp";
    static constexpr const char* NICKNAME = "nickname";
    static constexpr const char* ACCESS_TOKEN = "access_token";
    static constexpr const char* SDK = "sdk";
    static constexpr const char* CLUEIDS = "clueids";
    static constexpr const char* DATA = "data";
    static constexpr const char* ACTYPE = "actype";

    // Preference keys.
    static constexpr const char* PREF_LOG_LAST_ROWID = "pref_log_last_rowid";
    // The text is the key under which the value is stored. Changing its spelling would leave
    // volumes saved earlier unread, and GamePrefs::GetVolume would return its defaults.
    static constexpr const char* SP_VOLUMN_SOUND = "sp_volumn_sound";
    static constexpr const char* SP_VOLUMN_VOICE = "sp_volumn_voice";
    static constexpr const char* SP_VOLUMN_MUSIC = "sp_volumn_music";
    // Holds a clock difference, not a moment: QznUtils stores local minus server time here and
    // subtracts it again for request times.
    static constexpr const char* SP_GETCONFIG_TIME = "sp_getconfig_time";
    // GamePrefs::GetFirstFlag reads 1 when nothing is stored, so a new first flag needs no initial
    // write.
    static constexpr const char* SP_FIRST_MULTI_OPTION = "sp_first_multi_option";
    static constexpr const char* SP_FIRST_ASK = "sp_first_ask";
    static constexpr const char* SP_FIRST_ATTR = "sp_first_attr";
    static constexpr const char* SP_FIRST_DEBRIS = "sp_first_debris";
    static constexpr const char* SP_FIRST_REASON = "sp_first_reason";
    static constexpr const char* SP_FIRST_LOGIN = "sp_first_login";
    static constexpr const char* SP_FIRST_OPEN = "sp_first_open";

    // Story words.
    static constexpr const char* BG_WHITE = "white";
    static constexpr const char* BG_BLACK = "black";
    // CLEAR and FOLLOW can also stand in a node's music field; JConInfo::CacheInfo lists no audio
    // file for either.
    static constexpr const char* CLEAR = "clear";
    static constexpr const char* FOLLOW = "follow";
    // QznUtils::PlainText removes page breaks with its own pattern, so a new spelling has to be
    // changed there too.
    static constexpr const char* SPLIT = "{split}";
    static constexpr const char* TAG_BIG = "{big}";
    static constexpr const char* TAG_BIG_END = "{/big}";
    // Has no id in it: a tag such as {clue:12} does not contain this text.
    static constexpr const char* TAG_CLUE = "{clue}";
    static constexpr const char* ROLE_SPEAK_EMOJI = "_1";

    // Numbers.
    static constexpr int UPDATE_TYPE_RES = 1;
    // With UPDATE_TYPE_RES, the same values as PublishedPackage::ptype: 1 for resources, 2 for
    // data.
    static constexpr int UPDATE_TYPE_DAT = 2;
    static constexpr int INT_TRUE = 1;
    static constexpr int INT_FALSE = 0;
    static constexpr int INT_NEGATIVE_1 = -1;
    // A text of 40 characters therefore takes 40 * 50 = 2000 ms.
    static constexpr int DURATION_ONE_TEXT = 50; // milliseconds of typing per character
    static constexpr int TIME_OUT = 5;
    // A text, unlike the numeric codes around it.
    static constexpr const char* RES_TYPE_READ = "120";
    static constexpr int OPT_TYPE_SINGLE = 1;
    static constexpr int OPT_TYPE_MULTI = 2;
    static constexpr int OPT_TYPE_PARTNER = 3;
    static constexpr int OPT_TYPE_ASK = 10;
    // Settable: the notch detection of the platform bridge replaces it.
    static inline int NOTCH_HEIGHT = 80;

    // Distribution channels.
    static constexpr const char* CHL_OFFICAL = "offical";
    static constexpr const char* CHL_ZQF = "zqf";
    static constexpr const char* CHL_HOBEV = "hobev";
    static constexpr const char* CHL_STEAM = "steam";
    static constexpr const char* CHL_WEGAME = "wegame";
    static constexpr const char* CHL_NAME_TAPTAP = "taptap";
};
