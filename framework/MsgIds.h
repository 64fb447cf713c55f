/*
 * Defines the numbers by which messages are told apart and routed. An id's channel is found by
 * rounding it down to a multiple of FrameSetting::MsgChannelWidth, so the value alone decides
 * which manager MsgCenter picks. The enumerators convert implicitly to uint16_t and can be passed
 * straight to MsgBase::CreateMsg or a record's constructor.
 */
#pragma once
#include <cstdint>

// Message ids of the five channels. Each channel is an unscoped enumeration in
// its own namespace so that `switch (msg.MsgId)` can name `ChannelLogic::ShowRead`.

enum class ManagerID : uint16_t {
    // Each value is the first id of a channel and a multiple of 3000, which leaves room for 3000
    // ids before the next one. MsgCenter::SendMsg repeats these numbers as case labels, so a
    // changed or added channel must be changed there too.
    UIManager = 0,
    NetManager = 3000,
    LogicManager = 6000,
    ResManager = 9000,
    AudioManager = 12000,
};

namespace ChannelUI {
enum Id : uint16_t {
    // Zero is also the default MsgId of MsgBase, so a record whose id was never set looks like
    // this one and is routed to the UI manager.
    TestNode = 0,
    RecvHttp = 1,
    UIShowLogin = 2,
    UIShowMenuControl = 3,
    UIShowStore = 4,
    UIShowRead = 5,
    UIShowDownload = 6,
    UIShowDialogSure = 7,
    UIStartFirstResUnZip = 8,
    UIUnZipProgres = 9,
    UIDownloadAction = 10,
    UITestStartRead = 11,
    UITestHttpBack = 12,
    UIDownloadProgress = 13,
    // MsgUIOption serves this id as well as UIShowAsk and UIShowOption, so a listener must look at
    // the id to tell them apart.
    UIReadingContent = 14,
    UIReadingState = 15,
    UIEndOptionSelect = 16,
    UIClearOptionSelect = 17,
    UIChangeBGTexture = 18,
    UISpine = 19,
    UISpineStopSay = 20,
    UIShowVideo = 21,
    UIShowAsk = 22,
    UIStopAsk = 23,
    UIShowAskResult = 24,
    UIShowAskTip = 25,
    UIShowPropPhoto = 26,
    UIShowInputName = 27,
    UIShowAttrChange = 28,
    UIShowEffectOver = 29,
    UIShowEffectAddon = 30,
    UIShowSpecial = 31,
    UIShowAttr = 32,
    UIShowReasonNote = 33,
    UIShowCollectDebris = 34,
    UIShowMaker = 35,
    UIShowShare = 36,
    ShowStoreList = 37,
    UIShowOption = 38,
    UISetDebris = 39,
    UIShowReadPoint = 40,
    UIUpdateReadMenu = 41,
    UISettingState = 42,
    UISystemState = 43,
    UIMapState = 44,
    UIFinishState = 45,
    ReqRevive = 46,
    ReqRetryChapter = 47,
    UIShowToast = 48,
    UIDialyState = 49,
    UIShowGuide = 50,
};
}

namespace ChannelNet {
enum Id : uint16_t {
    Cmd = 3000,
    SendTcp = 3001,
};
}

namespace ChannelLogic {
enum Id : uint16_t {
    // MsgCenter sends this one itself, after its entry delay.
    GameEntry = 6000,
    CheckUpdate = 6001,
    InitPlatform = 6002,
    ReqLogin = 6003,
    MenuShow = 6004,
    MenuCreateShow = 6005,
    ReqStartRead = 6006,
    ShowRead = 6007,
    ShowReadWithRevive = 6008,
    ShowReadWithEgg = 6009,
    FirstReadBack = 6010,
    NextContent = 6011,
    ReqCommitOption = 6012,
    CommitOption = 6013,
    StartReadBack = 6014,
    ReqSetRoleName = 6015,
    ReqRoleCheck = 6016,
    ReqUnlockRole = 6017,
    ReqUnlockRoleDesc = 6018,
    ReqAttrCheck = 6019,
    RetryAsk = 6020,
    GetBGTexture = 6021,
    ReqReadStore = 6022,
    ReqSaveStore = 6023,
    ReqReasonNoteList = 6024,
    ReqUnReadMsg = 6025,
    TopMenuClick = 6026,
    CollectDebrisDone = 6027,
    ReqAnalysis = 6028,
    ReqDebrisList = 6029,
    ClickCollectDebris = 6030,
    // This id, LogicDialyEntry and LogicDebrisEntry are carried by records derived from MsgBaseUI,
    // yet their numbers route them to the logic manager.
    LogicAttrEntry = 6031,
    LogicMapEntry = 6032,
    LogicDialyEntry = 6033,
    LogicFinishEntry = 6034,
    ReqMapList = 6035,
    ReqAttrList = 6036,
    ReqDialyList = 6037,
    ReqLogList = 6038,
    DownloadDone = 6039,
    DownloadFail = 6040,
    StartDownload = 6041,
    UnZipResDone = 6042,
    FirstUnZipResDone = 6043,
    UnZipResError = 6044,
    LogicDebrisEntry = 6045,
    StreamLogin = 6046,
    ShowGroMore = 6047,
};
}

namespace ChannelRes {
enum Id : uint16_t {
    Download = 9000,
    GetSingleFiles = 9001,
    GetAssetsTxt = 9002,
    GetAssetsByteArray = 9003,
    GetMultiFiles = 9004,
    UnZip = 9005,
    FirstResUnZip = 9006,
    GetSqlLogList = 9007,
    SaveLog = 9008,
    DelLog = 9009,
    AddBridgeListener = 9010,
    // The value skips 9011, so ids in this channel are not contiguous and must not be used as
    // array indexes.
    ShowAdStatus = 9012,
};
}

namespace ChannelAudio {
enum Id : uint16_t {
    BGM = 12000,
    Effect = 12001,
    EffectRole = 12002,
    EffectType = 12003,
    ChangeVolumn = 12004,
};
}
