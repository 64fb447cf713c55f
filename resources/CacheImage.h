#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Task.h"

namespace engine {
class Component;
class Texture;
}

// The older picture cache: downloads a picture and keeps it as "<id>.png" in
// the data directory, falling back to that copy when a download fails. No
// screen uses it any more; AsyncImageDownload took its place.
class CacheImage {
public:
    using CacheEvent = std::function<void(std::shared_ptr<engine::Texture>)>;

    static CacheImage* Cache(engine::Component* component, CacheEvent callBack);
    static CacheImage* Instance();

    // An empty url loads the cached copy of `id`; otherwise downloads.
    void DownLoad(const std::string& url, const std::string& id);

    std::string path;              // the writable data directory
    std::string name = "{0}.png";  // {0} is the id
    CacheEvent cacheEvent;
    engine::Component* mono = nullptr;

    std::string FileName(const std::string& id) const;

private:
    CacheImage();
    void SlectLoadTexture(const std::string& url, const std::string& id);
    engine::Task LoadNetWorkTexture(std::string url, std::string id);
    engine::Task LoadTexture(std::string id);
    void Deliver(std::shared_ptr<engine::Texture> texture);
};
