/*
 * Defines the message records that carry story data between the logic, UI and resource sides.
 * Constructors fix the id where a record serves a single purpose, and take it as an argument where
 * one record serves several ids. Records on MsgBaseUI can ask for a hide through Show; the others
 * report ISShow as false. Work orders such as MsgDownload and MsgUnZip name the ids under which
 * their results are to be reported, so the sender chooses who hears the answer.
 */
#pragma once
// Message records that carry story records. Header-only: a component that
// uses them links the story library.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/MsgBase.h"
#include "framework/MsgRecords.h"
#include "story/ChapterRecords.h"
#include "story/ContentRecords.h"
#include "story/StoreRecords.h"
#include "story/UpdateRecords.h"

// Show starts as true, so a default-built record asks to show the panel; clear it to send a hide
// under the same id.
struct MsgUIStore : MsgBaseUI {
    int Type = 0; // eStoreType
    JReqStoreInfo Storeinfo;
    JConInfo ConInfo;
    MsgUIStore()
        : MsgBaseUI(ChannelUI::UIShowStore)
    {
    }
};

struct MsgSetting : MsgBaseUI {
    int IntoType = 0;
    JReqStoreInfo StoreInfo;
    JConInfo ConInfo;
    MsgSetting()
        : MsgBaseUI(ChannelUI::UISettingState)
    {
    }
};

struct MsgSystemM : MsgBaseUI {
    JReqStoreInfo StoreInfo;
    JConInfo ContInfo;
    MsgSystemM()
        : MsgBaseUI(ChannelUI::UISystemState)
    {
    }
};

// Has the show flag of a UI message but a logic id: 6032 rounds down to 6000, so MsgCenter hands
// it to the logic manager.
struct MsgLogicMap : MsgBaseUI {
    std::vector<JRoleName> RoleNameList;
    MsgLogicMap()
        : MsgBaseUI(ChannelLogic::LogicMapEntry)
    {
    }
};

struct MsgLogicDialy : MsgBaseUI {
    int Type = 0;
    int RootChapterID = 0;
    int ConID = 0;
    int PConID = 0;
    JChapterinfo CurrChapterInfo;
    std::vector<JRoleName> RoleNameList;
    bool TypeWrite = false;
    MsgLogicDialy()
        : MsgBaseUI(ChannelLogic::LogicDialyEntry)
    {
    }
};

// Also routed to the logic manager, because its id 6045 lies in the 6000 channel; the base class
// has no say in routing.
struct MsgUIDebris : MsgBaseUI {
    int ConID = 0;
    int ChapterID = 0;
    bool NeedAny = false;
    MsgUIDebris()
        : MsgBaseUI(ChannelLogic::LogicDebrisEntry)
    {
    }
};

struct MsgCollectDebris : MsgBaseUI {
    int DebrisID = 0;
    int RoleID = 0;
    int ChapterID = 0;
    int ConID = 0;
    MsgCollectDebris()
        : MsgBaseUI(ChannelUI::UIShowCollectDebris)
    {
    }
};

struct MsgUIFinish : MsgBaseUI {
    int Type = 0;
    int FinishType = 0; // eFinishType
    bool IsFinish = false;
    std::string Desc;
    std::string Title;
    int BranchID = 0;
    int ChapterID = 0;
    std::function<void()> ActionHide;
    JChapterinfo eggchapterinfo;
    MsgUIFinish()
        : MsgBaseUI(ChannelUI::UIFinishState)
    {
    }
};

struct MsgShare : MsgBaseUI {
    std::string ShowText;
    JShareinfo ShareInfo;
    MsgShare()
        : MsgBaseUI(ChannelUI::UIShowShare)
    {
    }
};

// Built on MsgBase, so there is no Show flag, and a listener that tests ISShow gets false.
struct MsgMaker : MsgBase {
    JChapterinfo eggchapterinfo;
    MsgMaker()
        : MsgBase(ChannelUI::UIShowMaker)
    {
    }
};

// Carries ids 14 (UIReadingContent), 22 (UIShowAsk) and 38 (UIShowOption).
struct MsgUIOption : MsgBaseUI {
    JConInfo Con;
    std::vector<Serieslist> answerList;
    std::function<void()> ActionPlayRes;
    // The default constructor leaves the id at 0, which is ChannelUI::TestNode, so set MsgId
    // before sending.
    MsgUIOption() = default;
    explicit MsgUIOption(uint16_t id)
        : MsgBaseUI(id)
    {
    }
};

// Carries ids 19 (UISpine) and 20 (UISpineStopSay).
struct MsgUISpine : MsgBase {
    JRoledata RoleData;
    int SayRoleID = 0;
    std::string Emoji;
    // Here too the id stays 0 until the sender sets it.
    MsgUISpine() = default;
    explicit MsgUISpine(uint16_t id)
        : MsgBase(id)
    {
    }
};

struct MsgUIAttrChange : MsgBase {
    std::vector<JSkuInfo> skulist;
    MsgUIAttrChange()
        : MsgBase(ChannelUI::UIShowAttrChange)
    {
    }
};

// Takes Progress and Reversion from MsgUI, and can be read as either type, since As and TryAs use
// dynamic_cast.
struct MsgVideoUI : MsgUI {
    std::string StreamAssetPath;
    // FIXME: becomes the engine's video clip type once the media layer has one.
    std::shared_ptr<const void> Clip;
    std::string SDCardPath;
    std::function<void()> ActionComplete;
    MsgVideoUI()
        : MsgUI(ChannelUI::UIShowVideo)
    {
    }
};

// A download order: the packages, the data package's file list, and the ids
// of the messages that report completion, progress and failure.
struct MsgDownload : MsgBase {
    std::vector<UpdateData> DownData;
    std::vector<UpdateFile> DatFiles;
    // The three report ids must be set by the sender. Left at 0 they name ChannelUI::TestNode, not
    // "no report".
    uint16_t BackDoneID = 0;
    uint16_t ProgressInfoID = 0;
    uint16_t ErrorID = 0;
    MsgDownload()
        : MsgBase(ChannelRes::Download)
    {
    }
};

struct MsgDownProgress : MsgBase {
    float Progress = 0;
    int Position = 0;
    int Length = 0;
    UpdateData DownData;
    std::string ExecuteInfo;
    MsgDownProgress() = default;
    explicit MsgDownProgress(uint16_t id)
        : MsgBase(id)
    {
    }
    // Returns the record already held by a shared pointer, as MsgBase::Send requires.
    static std::shared_ptr<MsgDownProgress> Create(uint16_t id) { return std::make_shared<MsgDownProgress>(id); }
};

struct MsgDownDone : MsgBase {
    // 64 bits wide, unlike the int Length of MsgDownProgress, so a value copied from here to there
    // may not fit.
    int64_t Length = 0;
    std::vector<UpdateData> DownData;
    std::vector<UpdateFile> DatFiles;
    std::string ErrorMsg;
    MsgDownDone() = default;
    explicit MsgDownDone(uint16_t id)
        : MsgBase(id)
    {
    }
    static std::shared_ptr<MsgDownDone> Create(uint16_t id) { return std::make_shared<MsgDownDone>(id); }
};

struct MsgUnZip : MsgBase {
    // ZipName, ZipPath and PType run in parallel: entry i of each describes the same package, so
    // they must be filled and shortened together.
    std::vector<std::string> ZipName;
    std::vector<std::string> ZipPath;
    std::vector<int> PType;
    PackResConfigData ResConfigData;
    uint16_t BackDoneID = 0;
    uint16_t ProgressInfoID = 0;
    uint16_t ErrorID = 0;
    std::string UnZipPath;
    MsgUnZip()
        : MsgBase(ChannelRes::UnZip)
    {
    }
    // Fills the order from downloaded packages and the data package's file list.
    void ToNamePath(const std::vector<UpdateData>& dataList, const std::vector<UpdateFile>& pathList)
    {
        // The configuration starts afresh while the three lists are appended to, so call this once
        // on a new record.
        ResConfigData = PackResConfigData {};
        for (const auto& data : dataList) {
            ZipName.push_back(data.resShowName);
            PType.push_back(data.ptype);
            ZipPath.push_back(data.savePath);
            // Packages with ptype 1, 2 and 3 give PType 1, 2, 3; the first sets ResVersion, the
            // second DatVersion and the third neither. If two packages share ptype 1 or 2, the
            // later one's version stays.
            if (data.ptype == 2)
                ResConfigData.DatVersion = std::to_string(data.resversion);
            else if (data.ptype == 1)
                ResConfigData.ResVersion = std::to_string(data.resversion);
        }
        // Assigned even when there are no packages; the versions then keep their default values.
        ResConfigData.DataFiles = pathList;
    }
};

struct MsgFirstResUnZip : MsgBase {
    std::string ZipName;
    std::string ZipPath;
    // The main and the DLC configuration travel side by side here, while MsgLogicUnZip and
    // MsgUnZipError hold one configuration and an IsDlc flag.
    PackResConfigData ResConfigData;
    PackResConfigData ResDlcConfigData;
    std::string UnZipTargetPath;
    uint16_t BackDoneID = 0;
    uint16_t ProgressInfoID = 0;
    uint16_t ErrorID = 0;
    MsgFirstResUnZip()
        : MsgBase(ChannelRes::FirstResUnZip)
    {
    }
};

struct MsgLogicUnZip : MsgBase {
    float Progress = 0;
    bool ISFinish = false;
    std::string ExecuteInfo;
    int CurrentFileIndex = 0;
    int SumIndex = 0;
    std::string ShowName;
    PackResConfigData ResData;
    int ptype = 0;
    bool IsDlc = false;
    // Built this way the id is 0; Create or the other constructor sets it at once.
    MsgLogicUnZip() = default;
    explicit MsgLogicUnZip(uint16_t id)
        : MsgBase(id)
    {
    }
    static std::shared_ptr<MsgLogicUnZip> Create(uint16_t id) { return std::make_shared<MsgLogicUnZip>(id); }
};

struct MsgFirstUnZipProgress : MsgBase {
    float Progress = 0;
    PackResConfigData ResConfigData;
    PackResConfigData ResDlcConfigData;
    MsgFirstUnZipProgress() = default;
    explicit MsgFirstUnZipProgress(uint16_t id)
        : MsgBase(id)
    {
    }
};

struct MsgUnZipError : MsgBase {
    // Starts as false, so a sender reporting on the DLC package has to set it.
    bool IsDlc = false;
    PackResConfigData ResData;
    std::string ErrorMsg;
    MsgUnZipError() = default;
    explicit MsgUnZipError(uint16_t id)
        : MsgBase(id)
    {
    }
};
