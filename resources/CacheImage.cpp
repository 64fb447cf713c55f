/*
 * Fetches a picture by URL, saves it as PNG under its id and hands it to a callback, or reads the
 * saved copy when the URL is empty or the request fails. Cache must come before DownLoad, as it
 * sets the callback and the component that runs the coroutines. Both live in the single shared
 * instance, so the latest call to Cache decides them.
 */
#include "resources/CacheImage.h"

#include <filesystem>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/media/Texture.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Network.h"
#include "resources/ResRelativePath.h"
#include "startup/GlobalPath.h"

using engine::Log;

CacheImage::CacheImage()
    : path(GlobalPath::GetDataDirectoryPath(false))
{
}

CacheImage* CacheImage::Instance()
{
    static CacheImage* instance = new CacheImage();
    return instance;
}

CacheImage* CacheImage::Cache(engine::Component* component, CacheEvent callBack)
{
    CacheImage* c = Instance();
    c->cacheEvent = std::move(callBack);
    c->mono = component;
    return c;
}

std::string CacheImage::FileName(const std::string& id) const
{
    // Only the first "{0}" is replaced: with the default name, id "12" gives "12.png". A name
    // without it comes back unchanged.
    std::string out = name;
    if (auto at = out.find("{0}"); at != std::string::npos)
        out.replace(at, 3, id);
    return out;
}

// Needs the component set by Cache and does nothing without it. A file name with a slash is
// refused, so the file lies directly in the data directory.
void CacheImage::DownLoad(const std::string& url, const std::string& id)
{
    if (!mono)
        return;
    // The id names a file of the data directory.
    if (!ResRelativePath::IsContained(FileName(id)) || FileName(id).find('/') != std::string::npos) {
        Log::Error("拒绝读取资源目录以外的路径：" + FileName(id));
        return;
    }
    SlectLoadTexture(url, id);
}

void CacheImage::SlectLoadTexture(const std::string& url, const std::string& id)
{
    if (url.empty())
        mono->StartCoroutine(LoadTexture(id));
    else
        mono->StartCoroutine(LoadNetWorkTexture(url, id));
}

engine::Task CacheImage::LoadNetWorkTexture(std::string url, std::string id)
{
    engine::HttpCall call = engine::HttpClient::Instance().Send(engine::HttpRequest::Get(url).Timeout(15));
    const engine::HttpResponse& response = co_await call;
    const std::string file = path + FileName(id);
    std::error_code ec;
    if (!response.Ok()) {
        // The copy saved by an earlier download stands in; without one the callback is not called.
        if (std::filesystem::exists(file, ec)) {
            Log::Info("Failed to load image: " + url + ", " + response.error);
            co_await LoadTexture(id);
        } else {
            Log::Error("Failed to load image: " + url + ", " + response.error);
        }
        co_return;
    }
    if (engine::Network::Reachability() == engine::eNetworkReachability::NotReachable)
        co_return;
    auto texture = engine::Texture::Decode({ reinterpret_cast<const uint8_t*>(response.body.data()), response.body.size() });
    if (!texture) {
        Log::Error("Failed to load image: " + url + ", " + texture.Error());
        co_return;
    }
    // A failed save is only logged; the picture is still delivered.
    if (auto saved = (*texture)->SavePNG(file); !saved)
        Log::Error(saved.Error());
    Deliver(*texture);
}

// A copy that cannot be read or decoded ends here without a callback.
engine::Task CacheImage::LoadTexture(std::string id)
{
    const std::string url = GlobalPath::ToFileUrl(path + FileName(id));
    engine::HttpCall call = engine::HttpClient::Instance().Send(engine::HttpRequest::Get(url));
    const engine::HttpResponse& response = co_await call;
    if (!response.Ok()) {
        Log::Error("Failed to load image: " + url + ", " + response.error);
        co_return;
    }
    auto texture = engine::Texture::Decode({ reinterpret_cast<const uint8_t*>(response.body.data()), response.body.size() });
    if (texture)
        Deliver(*texture);
}

void CacheImage::Deliver(std::shared_ptr<engine::Texture> texture)
{
    if (cacheEvent)
        cacheEvent(std::move(texture));
}
