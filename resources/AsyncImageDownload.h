#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Task.h"

namespace engine {
class Texture;
class RawImage;
class Image;
}

// Puts pictures given as web addresses (portraits, close-ups) into image
// elements. Each download is kept in the data directory's image cache for the
// rest of the run, so a second request reads the local copy.
class AsyncImageDownload : public engine::Component {
public:
    using TextureCallBack = std::function<void(std::shared_ptr<engine::Texture>)>;
    // A host that never answers ends in the failure path after this long.
    static inline double downloadTimeoutSeconds = 15;

    // Names of the cache files downloaded during this run, in download order.
    static inline std::vector<std::string> files;

    // Data-files cache directory + "ImageCache/".
    static std::string ImageCachePath();
    // The cache file name of a URL: its 32-bit FNV-1a hash as signed decimal.
    static std::string CacheName(const std::string& url);

    void Awake() override;
    void OnDestroy() override;

    void SetAsyncImage(const std::string& url, engine::RawImage* image);
    void SetAsyncImage(const std::string& url, engine::Image* image);
    void SetAsyncImage(const std::string& url, TextureCallBack callBack);
    // Deletes this run's downloads from the cache directory.
    static void CleanFiles();

private:
    engine::Task Download(std::string url, std::string name, TextureCallBack callBack);
    engine::Task LoadLocal(std::string name, TextureCallBack callBack);
};
