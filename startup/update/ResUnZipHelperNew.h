#pragma once
#include <vector>
#include <functional>
#include <string>

#include "engine/core/Task.h"
#include "framework/MonoBase.h"

// Unpacks content packages into the data folder: downloaded ones after their
// check, and the packaged first-run archive.
class ResUnZipHelperNew : public ResBase {
public:
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    // One archive: read through the HTTP client, unpacked on a worker while
    // this step reports progress every 0.1 s.
    engine::Task UnZip(std::string zipFilePath, std::string targetDirectory, std::function<void()> unZipDone,
        std::function<void(float)> unZipProgress, std::function<void(const std::string&)> unZipError, bool DeleteOriginFile);

private:
    // The files the last finished unpacking put in place.
    std::vector<std::string> mLastWritten;
    engine::Task UnZipDownloaded(std::shared_ptr<MsgBase> request);
    engine::Task UnZipFirstRun(std::shared_ptr<MsgBase> request);
};
