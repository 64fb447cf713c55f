/*
 * Serves resource requests from the message bus: a request becomes a coroutine step that checks
 * the relative path, reads the bytes through the HTTP client as a file URL, has them decoded and
 * hands the object to the request's callback. AnalysisMsg picks the handler by message id; single
 * loads pass through StartSingle and vary by the subclass's Rules. Bodies other than text are
 * decoded on the shared workers while the step polls the job, so logging and callbacks stay in the
 * step and out of the worker code.
 */
#include "resources/ResLocalFilesBase.h"

#include "engine/core/Log.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioDecoder.h"
#include "engine/media/Texture.h"
#include "engine/net/HttpClient.h"
#include "engine/rig/RigContainer.h"
#include "resources/ResDecodeWorkers.h"
#include "resources/ResRelativePath.h"
#include "startup/GlobalPath.h"
#include "startup/UpdatedFiles.h"

using engine::Log;

namespace {
// What a worker made of a file's bytes; `error` says why there is no object.
struct Decoded {
    ResObject object;
    std::string error;
};

// Runs on a worker thread for everything but text, so a failure is only written to `error` and the
// waiting step logs it. `bytes` is a view of `body`, which must stay alive until the decoder
// returns; nonReadable matters to textures alone.
Decoded DecodeBody(eFileType type, const std::string& body, bool nonReadable, const std::string& name)
{
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    Decoded out;
    switch (type) {
    case eFileType::Texture: {
        auto texture = engine::Texture::Decode(bytes, nonReadable ? engine::eReadable::NonReadable : engine::eReadable::Readable);
        if (texture) {
            (*texture)->name = name;
            out.object = ResObject(*texture);
        } else {
            out.error = texture.Error();
        }
        break;
    }
    case eFileType::Audio: {
        auto clip = engine::AudioDecoder::Decode(bytes, name);
        if (clip)
            out.object = ResObject(*clip);
        else
            out.error = clip.Error();
        break;
    }
    case eFileType::SpineObj: {
        auto rig = engine::RigContainer::Read(bytes);
        if (rig)
            out.object = ResObject(*rig);
        else
            out.error = rig.Error();
        break;
    }
    case eFileType::Text: out.object = ResObject(body); break;
    case eFileType::Default: break;
    }
    // A type without a decoder, or a decoder that gives an empty object and no message, still ends
    // with a reason, so the step has something to log.
    if (out.object.IsNull() && out.error.empty())
        out.error = "nothing decoded";
    return out;
}

// Compares enum positions, so a new type placed outside the range from Text to SpineObj is refused
// by multi-file requests.
bool IsLoadable(eFileType type) { return type >= eFileType::Text && type <= eFileType::SpineObj; }

engine::HttpCall Read(const std::string& path, double timeoutSeconds)
{
    return engine::HttpClient::Instance().Send(engine::HttpRequest::Get(ResLocalFilesBase::ToRequestUrl(path)).Timeout(timeoutSeconds));
}

using DecodeJob = ResDecodeWorkers::Job<Decoded>;

// Steps wait on a job through a raw pointer: the step's own local keeps the
// job alive, and g++ 12 destroys a closure temporary inside a co_await
// expression twice, which would drop a captured shared pointer one time too many.

// Hands a body to the workers; a text needs no decoding and is done at once.
// (A plain function rather than a nested step: the job must be the caller's own local.)
std::shared_ptr<DecodeJob> StartDecode(eFileType type, std::string body, bool nonReadable, std::string name)
{
    if (type == eFileType::Text) {
        auto job = std::make_shared<DecodeJob>();
        job->result.emplace(DecodeBody(type, body, nonReadable, name));
        job->done.store(true);
        return job;
    }
    // The closure owns its bytes, so the decode does not depend on the waiting step still being
    // there.
    return ResDecodeWorkers::Instance().Run<Decoded>([type, body = std::move(body), nonReadable, name] { return DecodeBody(type, body, nonReadable, name); });
}

// Moves the result out, so call it once per job and only after Done() is true; until then a worker
// may still be writing. A job without a result means the work threw, and the caught text becomes
// an ordinary decode error.
Decoded TakeDecoded(DecodeJob& job)
{
    if (job.result)
        return std::move(*job.result);
    Decoded failed;
    failed.error = "decoding failed: " + job.error;
    return failed;
}
}

void ResLocalFilesBase::Awake()
{
    // The first call constructs the pool, with the trial decode in its constructor, before the ids
    // below are registered; no thread starts until work is posted.
    ResDecodeWorkers::Instance();
    MsgIds = { ChannelRes::GetSingleFiles, ChannelRes::GetMultiFiles, ChannelRes::GetAssetsTxt, ChannelRes::GetAssetsByteArray };
    RegistMsg(MsgIds);
}

void ResLocalFilesBase::AnalysisMsg(MsgBase& msg)
{
    // The type given to As must be the one sent under that id. The two packaged-asset ids reach
    // different DoGetAssetsFile overloads by payload, string or bytes.
    switch (msg.MsgId) {
    case ChannelRes::GetSingleFiles: DoGetSingleLocalFile(msg.As<MsgResSingleFileInfo>()); break;
    case ChannelRes::GetMultiFiles: DoGetMultiLocalFiles(msg.As<MsgResMuitiFilesInfo>()); break;
    case ChannelRes::GetAssetsTxt: DoGetAssetsFile(msg.As<MsgStreamFile<std::string>>()); break;
    case ChannelRes::GetAssetsByteArray: DoGetAssetsFile(msg.As<MsgStreamFile<std::vector<uint8_t>>>()); break;
    default: LogUnhandled(msg); break;
    }
}

std::string ResLocalFilesBase::GetReqPath(bool fromAssets, const std::string& fileName)
{
    if (fromAssets)
        return GlobalPath::GetAssetsFilesCachePath(false) + fileName;
    // The file's name is escaped with its folder.
    return GlobalPath::ToFileUrl(GlobalPath::GetDataDirectoryFilesCachePath(false) + fileName);
}

// GetReqPath gives packaged files as plain paths and data files as file URLs, so both forms arrive
// here; returning a URL untouched keeps it from being escaped twice.
std::string ResLocalFilesBase::ToRequestUrl(const std::string& path)
{
    // The packaged directories are plain paths; the HTTP client would take a
    // path without a scheme for a web address. An address is recognised by
    // its scheme at the start only: a folder may well contain "://".
    if (path.rfind(GlobalPath::FILE_REQUEST_PRE, 0) == 0)
        return path;
    return GlobalPath::ToFileUrl(path);
}

void ResLocalFilesBase::LogRefusedPath(const std::string& path) { Log::Error("拒绝读取资源目录以外的路径：" + path); }

void ResLocalFilesBase::Answer(const SingleCallBack& callBack, ResKeyObject result)
{
    if (!callBack)
        return;
    // A std::exception from the requester's callback is logged here instead of passing into the
    // loading step; other thrown types are not caught.
    try {
        callBack(std::move(result));
    } catch (const std::exception& e) {
        Log::Exception(e);
    }
}

void ResLocalFilesBase::StartSingle(eFileType type, const std::pair<std::string, std::string>& req, SingleCallBack callBack, bool nonReadable)
{
    // Checked before the path is joined to a directory. A refused request is still answered, with
    // an empty pair, so a requester waiting for its callback can go on.
    if (!ResRelativePath::IsContained(req.second)) {
        LogRefusedPath(req.second);
        StartCoroutine(RefuseSingle(std::move(callBack)));
        return;
    }
    StartCoroutine(LoadSingle(type, req.first, req.second, std::move(callBack), nonReadable));
}

engine::Task ResLocalFilesBase::RefuseSingle(SingleCallBack callBack)
{
    // Answers never arrive before the request returns.
    co_await engine::NextFrame();
    Answer(callBack, {});
}

// Parameters are taken by value because the step outlives the call that started it; the coroutine
// frame keeps them across the waits. The first read that succeeds settles the request: a packaged
// file that reads but does not decode is not looked for again in the data directory.
engine::Task ResLocalFilesBase::LoadSingle(eFileType type, std::string key, std::string path, SingleCallBack callBack, bool nonReadable)
{
    const SingleRules rules = Rules();
    // A plain counter: g++ 12 keeps an initializer list's array off the step's
    // frame, so it would not survive the first suspension.
    // A file that a content update wrote into the data directory replaces the
    // packaged one of the same name.
    const bool updated = rules.packagedFirst && UpdatedFiles::Contains(path);
    // Attempt 0 is the packaged directory, attempt 1 the data directory. With packagedFirst and no
    // updated file the loop runs 0, then 1 if that read fails; an updated file, or packagedFirst
    // off, starts at 1 and reads the data directory alone.
    for (int attempt = rules.packagedFirst && !updated ? 0 : 1; attempt < 2; ++attempt) {
        const bool fromAssets = attempt == 0;
        const std::string full = GetReqPath(fromAssets, path);
        engine::HttpCall call = Read(full, kReadTimeoutSeconds);
        const engine::HttpResponse& response = co_await call;
        if (!response.Ok()) {
            const bool isTexture = type == eFileType::Texture;
            if (fromAssets) {
                // The data directory comes next; only textures say so.
                if (isTexture)
                    Log::Error(response.error + ",路径：" + full);
                continue;
            }
            if (isTexture && rules.textureLogsFullPath)
                Log::Error(response.error + ",路径：" + full);
            else
                Log::Error(response.error + path);
            // The data directory was the last place to look, so the failure is final and the
            // answer carries no key.
            Answer(callBack, {});
            co_return;
        }
        auto job = StartDecode(type, response.body, nonReadable, path);
        if (!job->Done())
            co_await engine::WaitUntil([raw = job.get()] { return raw->Done(); });
        Decoded decoded = TakeDecoded(*job);
        // A failed decode is answered by type: a texture keeps its key with a null object, a rig
        // gives an empty pair, and audio gives an empty pair or no answer, as
        // answerAudioWithoutClip says.
        switch (type) {
        case eFileType::Texture:
            // A body that is no picture answers with the key and no texture.
            if (decoded.object.IsNull())
                Log::Error("图片解码失败：" + decoded.error + ",路径：" + full);
            Answer(callBack, { key, decoded.object });
            break;
        case eFileType::Audio:
            if (!decoded.object.IsNull()) {
                Answer(callBack, { key, decoded.object });
            } else {
                Log::Error("音频解码失败：" + decoded.error + "," + path);
                if (rules.answerAudioWithoutClip)
                    Answer(callBack, {});
            }
            break;
        case eFileType::SpineObj:
            if (decoded.object.IsNull()) {
                Log::Error("从AB加载骨骼失败" + decoded.error);
                Log::Exception(decoded.error);
                Answer(callBack, {});
            } else {
                Answer(callBack, { key, decoded.object });
            }
            break;
        default: Answer(callBack, { key, decoded.object }); break;
        }
        co_return;
    }
}

void ResLocalFilesBase::DoGetAssetsFile(MsgStreamFile<std::string>& msg)
{
    StartCoroutine(GetAssetsText(msg.Name, msg.ActionSuc, msg.ActionFail));
}

void ResLocalFilesBase::DoGetAssetsFile(MsgStreamFile<std::vector<uint8_t>>& msg)
{
    StartCoroutine(GetAssetsBytes(msg.Name, msg.ActionSuc, msg.ActionFail));
}

// Looks in the packaged assets directory alone; neither the data directory nor UpdatedFiles is
// consulted. Either `suc` or `fail` is called at the end, if set, and a refused path reaches
// `fail` one frame later.
engine::Task ResLocalFilesBase::GetAssetsText(std::string name, std::function<void(std::string)> suc, std::function<void(std::string)> fail)
{
    const std::string root = GlobalPath::GetAssetsPath(false);
    if (!ResRelativePath::IsContained(name)) {
        LogRefusedPath(name);
        co_await engine::NextFrame();
        if (fail)
            fail("refused path " + name);
        co_return;
    }
    engine::HttpCall call = Read(root + name, 0);
    const engine::HttpResponse& response = co_await call;
    if (!response.Ok()) {
        Log::Error(Rules().packagedTextLogsPath ? response.error + ",路径：" + root + name : response.error);
        if (fail)
            fail(response.error);
        co_return;
    }
    if (suc)
        suc(response.body);
}

engine::Task ResLocalFilesBase::GetAssetsBytes(std::string name, std::function<void(std::vector<uint8_t>)> suc, std::function<void(std::string)> fail)
{
    const std::string root = GlobalPath::GetAssetsPath(false);
    if (!ResRelativePath::IsContained(name)) {
        LogRefusedPath(name);
        co_await engine::NextFrame();
        if (fail)
            fail("refused path " + name);
        co_return;
    }
    engine::HttpCall call = Read(root + name, 0);
    const engine::HttpResponse& response = co_await call;
    if (!response.Ok()) {
        Log::Error(response.error);
        if (fail)
            fail(response.error);
        co_return;
    }
    // The body is copied by its full length, so zero bytes inside it are kept.
    if (suc)
        suc(std::vector<uint8_t>(response.body.begin(), response.body.end()));
}

void ResLocalFilesBase::DoGetMultiLocalFiles(MsgResMuitiFilesInfo& msg)
{
    if (!IsLoadable(msg.FileType)) {
        Log::Error("未设定所获取文件类型" + eFileTypeName(msg.FileType));
        return;
    }
    StartCoroutine(GetMulti(msg.FileType, msg.MultiPaths, msg.MultiResCallBack));
}

// Reads from the data directory only and decodes textures as readable. The callback runs once,
// after the last entry, with whatever could be loaded.
engine::Task ResLocalFilesBase::GetMulti(eFileType type, std::map<std::string, std::string> paths, std::function<void(std::map<std::string, ResObject>)> callBack)
{
    // A refused, unread or undecodable entry leaves no key here: three requested files of which
    // one fails give a map of two, and the requester has to compare keys to notice.
    std::map<std::string, ResObject> results;
    if (paths.empty())
        co_await engine::NextFrame();
    // One entry after the other, never two reads at once.
    for (auto entry = paths.begin(); entry != paths.end(); ++entry) {
        // Both refer into `paths`, which is the step's own copy, so they stay valid across the
        // waits below.
        const std::string& key = entry->first;
        const std::string& path = entry->second;
        if (!ResRelativePath::IsContained(path)) {
            LogRefusedPath(path);
            continue;
        }
        const std::string url = GetReqPath(false, path);
        engine::HttpCall call = Read(url, kReadTimeoutSeconds);
        const engine::HttpResponse& response = co_await call;
        if (!response.Ok()) {
            Log::Error(response.error + "\n" + url);
            continue;
        }
        auto job = StartDecode(type, response.body, false, path);
        if (!job->Done())
            co_await engine::WaitUntil([raw = job.get()] { return raw->Done(); });
        Decoded decoded = TakeDecoded(*job);
        if (decoded.object.IsNull()) {
            Log::Error((type == eFileType::SpineObj ? "从AB加载骨骼失败" : "解码失败：") + decoded.error + "\n" + url);
            continue;
        }
        results[key] = std::move(decoded.object);
    }
    if (callBack) {
        try {
            callBack(std::move(results));
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
}
