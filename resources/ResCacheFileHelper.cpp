/*
 * Loads the textures, rigs and sounds of story nodes ahead of use and keeps them in one container
 * per kind. InitCacheFiles requests the first few nodes, CacheNextFile moves on by one, and
 * CacheNode takes a node out of turn. Each request goes out as a message through mMono, and its
 * callback stores the result or marks the failure in the container, where the TryGet methods look
 * it up.
 */
#include "resources/ResCacheFileHelper.h"

#include "engine/media/AudioClip.h"
#include "engine/media/Texture.h"
#include "engine/rig/RigData.h"
#include "framework/MonoBase.h"
#include "story/QznUtils.h"

ResCacheFileHelper::ResCacheFileHelper(std::vector<JConInfo> contents, int initCacheCount, MonoBase* mono)
    : mSpineContainer(std::make_shared<CacheContainer<std::string, RigPtr>>())
    , mTextureContainer(std::make_shared<CacheContainer<std::string, TexturePtr>>())
    , mAudioContainer(std::make_shared<CacheContainer<std::string, AudioPtr>>())
    , mMono(mono)
{
    InitCacheFiles(std::move(contents), initCacheCount);
}

void ResCacheFileHelper::InitCacheFiles(std::vector<JConInfo> contents, int n)
{
    if (n <= 0)
        return;
    mContents = std::make_shared<std::vector<JConInfo>>(std::move(contents));
    // No more than the list holds: n = 5 with 3 nodes requests 3.
    int count = std::min<int>(n, static_cast<int>(mContents->size()));
    for (int i = 0; i < count; ++i)
        CacheNextFile();
}

void ResCacheFileHelper::CacheNextFile()
{
    if (!mContents || curCacheCount < 0 || curCacheCount >= static_cast<int>(mContents->size()))
        return;
    // Held across the sends: a loader answering at once may not pull the list away.
    auto contents = mContents;
    const JContentToCacheInfo& info = (*contents)[curCacheCount].CacheInfo();
    // Advanced before the requests go out, so a CacheNextFile called from an answer takes the
    // following node.
    ++curCacheCount;
    RequestFiles(info);
}

// Leaves curCacheCount where it is; when the list later reaches this node, the keys already
// requested are skipped.
void ResCacheFileHelper::CacheNode(const JConInfo& con)
{
    RequestFiles(con.CacheInfo());
}

void ResCacheFileHelper::RequestFiles(const JContentToCacheInfo& info)
{
    // Asking IsHadSendReq also records the key, so a file used by several nodes is requested once.
    for (const auto& [key, path] : info.Texture2DPath)
        if (!mTextureContainer->IsHadSendReq(key))
            Request(eFileType::Texture, key, path);
    for (const auto& [roleId, path] : info.RoleIds)
        if (!mSpineContainer->IsHadSendReq(roleId))
            Request(eFileType::SpineObj, roleId, path + QznUtils::getSpineSuffix(true));
    for (const auto& [key, path] : info.AudioPath)
        if (!mAudioContainer->IsHadSendReq(key))
            Request(eFileType::Audio, key, path);
}

namespace {
// Stores what arrives for `key`; a failed load is marked so its waiter hears of it.
template <class T>
std::function<void(ResKeyObject)> AddTo(
    std::weak_ptr<CacheContainer<std::string, T>> weak, T (ResObject::*get)() const, std::string key)
{
    // Holds the container weakly: an answer that comes after the container is gone is dropped
    // instead of keeping it alive.
    return [weak, get, key](ResKeyObject result) {
        auto container = weak.lock();
        if (!container)
            return;
        if (result.second.IsNull()) {
            container->MarkFailed(key);
            return;
        }
        if (result.first.empty())
            return;
        // An object of another kind is stored as absent.
        container->AddRes(result.first, (result.second.*get)());
    };
}
}

void ResCacheFileHelper::Request(eFileType type, const std::string& key, const std::string& path)
{
    if (!mMono)
        return;
    auto msg = std::make_shared<MsgResSingleFileInfo>();
    msg->FileType = type;
    msg->ReqInfo = { key, path };
    switch (type) {
    case eFileType::Texture: msg->SingleResCallBack = AddTo<TexturePtr>(mTextureContainer, &ResObject::Texture, key); break;
    case eFileType::SpineObj: msg->SingleResCallBack = AddTo<RigPtr>(mSpineContainer, &ResObject::SpineObj, key); break;
    case eFileType::Audio: msg->SingleResCallBack = AddTo<AudioPtr>(mAudioContainer, &ResObject::Audio, key); break;
    // Other kinds have no container here, so the message is not sent.
    default: return;
    }
    mMono->SendMsg(std::static_pointer_cast<MsgBase>(msg));
}

// Answers from what is loaded now, with null when the rig is absent; it neither waits nor
// requests.
ResCacheFileHelper::RigPtr ResCacheFileHelper::TryGetSpine(const std::string& key) const { return mSpineContainer->GetRes(key); }

// Calls back at once or on arrival; a load that fails leaves the callback uncalled.
void ResCacheFileHelper::TryGetTexture2D(const std::string& key, std::function<void(TexturePtr)> callBack)
{
    mTextureContainer->TryGetResWhileCacheDone(key, std::move(callBack));
}

void ResCacheFileHelper::TryGetAudio(const std::string& key, std::function<void(AudioPtr)> callBack)
{
    mAudioContainer->TryGetResWhileCacheDone(key, std::move(callBack));
}

void ResCacheFileHelper::TryGetAudioOrFailure(const std::string& key, std::function<void(AudioPtr)> callBack)
{
    mAudioContainer->TryGetResOrFailure(key, std::move(callBack));
}

void ResCacheFileHelper::UnloadAllAsset()
{
    // The position goes back with the list, so the next InitCacheFiles starts at its first node.
    // The containers themselves stay, and results still on the way are stored in them.
    curCacheCount = 0;
    mContents.reset();
    mSpineContainer->UnLoadAllRes();
    mTextureContainer->UnLoadAllRes();
    mAudioContainer->UnLoadAllRes();
    // Objects nobody holds any more are freed with their last holder; there
    // is no separate sweep of unreferenced assets to run.
}
