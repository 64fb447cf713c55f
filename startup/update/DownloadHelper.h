#pragma once
#include <deque>
#include <memory>
#include <string_view>

#include "engine/core/Task.h"
#include "framework/MonoBase.h"
#include "framework/StoryMsgRecords.h"

// Fetches content packages one mission at a time, resuming an interrupted
// transfer from its temporary file.
class DownloadHelper : public ResBase {
public:
    std::deque<std::shared_ptr<MsgDownload>> MissionPool;
    float mDownloadProgress = 0;
    bool mDownloadError = false;

    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    // Fills every package's save paths; returns the mission's total size.
    static int64_t GetAllDownInfo(MsgDownload& mission);
    // Whether a package name from the server is one plain file name that
    // stays inside the cache folder.
    static bool IsPlainPackageName(std::string_view name);

private:
    engine::Task RunMissions();
    engine::Task RunMission(std::shared_ptr<MsgDownload> mission);
    engine::Task SendProgressEveryTwoFrames(std::shared_ptr<MsgDownProgress> progress, std::shared_ptr<bool> stop);
    engine::Task Transfer(UpdateData package, std::shared_ptr<MsgDownload> mission, int64_t total);
    void ReportFailure(const MsgDownload& mission, int64_t total, const std::string& reason);
};
