#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Task.h"
#include "framework/MonoBase.h"
#include "story/UserRecords.h"

// Prepares the platform and the local configuration, then sends CheckUpdate.
// One initialiser per platform sits on the entry screen.
class InitPlatform : public LogicBase {
public:
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    // Given the packaged "config.json" text.
    virtual void InitConfig(const std::string& configInfo) = 0;
    virtual void LoginSuc(const std::optional<JUserInfo>& userInfo) = 0;

    // A dialog with only the confirm button; confirming quits.
    void ShowExitPopup(const std::string& text);

protected:
    // Starts the analytics service: the client id of the settings, the store
    // sub-channel and the application version.
    void StartAnalytics();
    // Brings the local configuration up to the packaged versions: on workers,
    // reads both configurations, takes newer packaged versions and copies the
    // packaged game-data file into the data folder when its version is newer,
    // then writes the configuration when anything changed. The main thread
    // waits frame by frame; `done` runs on it at the end.
    engine::Task SyncPackagedConfig(std::string configInfo, std::function<void()> done);

private:
    void DoInitConfig();
    void ReadLogin(MsgBase& msg);
};
