#pragma once
#include <memory>

#include "engine/core/Task.h"
#include "framework/MonoBase.h"
#include "framework/StoryMsgRecords.h"

class UIDownload;

// The logic of a content update: starts the download, checks what arrived,
// has it unpacked and records the new versions.
class LogicDownload : public LogicBase {
public:
    UIDownload* mUI = nullptr;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

private:
    void DoStartDownload(const Resinfo& info);
    void DoDownloadDone(std::shared_ptr<MsgDownDone> done);
    void DoDownloadFail(const MsgDownDone& done);
    void DoUnZipDone(const MsgLogicUnZip& done);
    void DoFirstUnZipDone(const MsgFirstUnZipProgress& done);
    void ShowExitPopup(const std::string& text);
    void ShowTip(const std::string& text);
    void SendMission(const std::vector<UpdateData>& packages, const std::vector<UpdateFile>& files);

    engine::Task CheckMd5(std::shared_ptr<MsgDownDone> done);
    engine::Task SendAfter(double seconds, std::shared_ptr<MsgBase> msg);
};
