#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "framework/MonoBase.h"
#include "framework/ResMsgRecords.h"

// What the two generations of the local resource loader share: the four
// message ids, packaged-asset reads, multi-file reads and the single-file
// load itself, which each generation runs with its own rules. Every read is
// an asynchronous step on the engine's HTTP client; decoding runs on
// ResDecodeWorkers; every answer comes through the request's callbacks on a
// later frame.
class ResLocalFilesBase : public ResBase {
public:
    using SingleCallBack = std::function<void(ResKeyObject)>;
    static constexpr double kReadTimeoutSeconds = 5;

    void Awake() override;
    void AnalysisMsg(MsgBase& msg) override;

    // Packaged-files cache directory + fileName when fromAssets, else the
    // data-files cache directory (request form) + fileName.
    static std::string GetReqPath(bool fromAssets, const std::string& fileName);
    // The URL the HTTP client reads for a path: paths without a scheme are local files.
    static std::string ToRequestUrl(const std::string& path);

protected:
    // How a generation loads one file.
    struct SingleRules {
        bool packagedFirst = true;        // try the packaged files before the data directory
        bool textureLogsFullPath = true;  // texture errors: ",路径：" + full path, else the relative path
        bool answerAudioWithoutClip = true; // an audio file that gives no clip answers with an empty pair
        bool packagedTextLogsPath = true; // packaged text errors name the path
    };
    virtual SingleRules Rules() const = 0;
    virtual void DoGetSingleLocalFile(MsgResSingleFileInfo& msg) = 0;

    void DoGetAssetsFile(MsgStreamFile<std::string>& msg);
    void DoGetAssetsFile(MsgStreamFile<std::vector<uint8_t>>& msg);
    void DoGetMultiLocalFiles(MsgResMuitiFilesInfo& msg);

    // Starts one single-file load (type already checked), or refuses an unsafe path.
    void StartSingle(eFileType type, const std::pair<std::string, std::string>& req, SingleCallBack callBack, bool nonReadable);

    // Writes the refusal of a path that would leave the resource directories.
    static void LogRefusedPath(const std::string& path);
    static void Answer(const SingleCallBack& callBack, ResKeyObject result);

private:
    engine::Task LoadSingle(eFileType type, std::string key, std::string path, SingleCallBack callBack, bool nonReadable);
    engine::Task RefuseSingle(SingleCallBack callBack);
    engine::Task GetAssetsText(std::string name, std::function<void(std::string)> suc, std::function<void(std::string)> fail);
    engine::Task GetAssetsBytes(std::string name, std::function<void(std::vector<uint8_t>)> suc, std::function<void(std::string)> fail);
    engine::Task GetMulti(eFileType type, std::map<std::string, std::string> paths, std::function<void(std::map<std::string, ResObject>)> callBack);
};
