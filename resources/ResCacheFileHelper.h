#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ResMsgRecords.h"
#include "resources/CacheContainer.h"
#include "story/ContentRecords.h"

class MonoBase;
namespace engine {
class Texture;
class AudioClip;
class RigData;
}

// The chapter cache: loads the backgrounds, rigs and sounds of a chapter's
// content nodes a few nodes ahead of the reader, through the local resource
// loader, and hands them out when a node is shown. One per chapter reading.
class ResCacheFileHelper {
public:
    using RigPtr = std::shared_ptr<const engine::RigData>;
    using TexturePtr = std::shared_ptr<engine::Texture>;
    using AudioPtr = std::shared_ptr<engine::AudioClip>;

    // `mono` sends the load requests and must outlive this cache.
    ResCacheFileHelper(std::vector<JConInfo> contents, int initCacheCount, MonoBase* mono);

    void InitCacheFiles(std::vector<JConInfo> contents, int n);
    void CacheNextFile();
    // Loads one node that is not in the chapter's own list (a choice's reply
    // nodes), unless its files are already asked for.
    void CacheNode(const JConInfo& con);

    // The rig if it has arrived; never waits.
    RigPtr TryGetSpine(const std::string& key) const;
    void TryGetTexture2D(const std::string& key, std::function<void(TexturePtr)> callBack);
    void TryGetAudio(const std::string& key, std::function<void(AudioPtr)> callBack);
    // Like TryGetAudio, but a clip that fails to load answers with none.
    void TryGetAudioOrFailure(const std::string& key, std::function<void(AudioPtr)> callBack);
    void UnloadAllAsset();

    int mCurCacheCount() const { return curCacheCount; }
    void mCurCacheCount(int value) { curCacheCount = value; }

    // Shared with the load callbacks, so that a load finishing after this
    // cache is gone adds to containers nobody reads instead of to freed memory.
    std::shared_ptr<CacheContainer<std::string, RigPtr>> mSpineContainer;
    std::shared_ptr<CacheContainer<std::string, TexturePtr>> mTextureContainer;
    std::shared_ptr<CacheContainer<std::string, AudioPtr>> mAudioContainer;

private:
    void Request(eFileType type, const std::string& key, const std::string& path);
    void RequestFiles(const JContentToCacheInfo& info);

    int curCacheCount = 0;
    MonoBase* mMono;
    std::shared_ptr<std::vector<JConInfo>> mContents;
};
