/*
 * Loads a picture by URL and hands it to a callback or an image element. SetAsyncImage looks for a
 * cache file named by the URL's hash: LoadLocal reads it when present, otherwise Download fetches
 * the picture, delivers it and then has a worker write it to the cache as PNG. The element
 * overloads only wrap the callback one. The static files list records the names sent for download,
 * and CleanFiles, also run by OnDestroy, deletes them.
 */
#include "resources/AsyncImageDownload.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/media/Sprite.h"
#include "engine/media/Texture.h"
#include "engine/net/HttpClient.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "resources/ResDecodeWorkers.h"
#include "startup/GlobalPath.h"

using engine::Log;

namespace {
using TextureJob = ResDecodeWorkers::Job<std::shared_ptr<engine::Texture>>;

// The body moves into the job, so the bytes live as long as the worker needs them. The texture
// stays readable because Download encodes its pixels afterwards; a failed decode gives null.
std::shared_ptr<TextureJob> DecodeReadable(std::string body)
{
    return ResDecodeWorkers::Instance().Run<std::shared_ptr<engine::Texture>>([body = std::move(body)]() -> std::shared_ptr<engine::Texture> {
        auto t = engine::Texture::Decode({ reinterpret_cast<const uint8_t*>(body.data()), body.size() }, engine::eReadable::Readable);
        return t ? *t : nullptr;
    });
}

// An element may be destroyed while its picture loads; it is used only if it is still in the scene.
template <class T>
bool StillInScene(T* element)
{
    if (!element)
        return false;
    // Only the pointer's value is compared until it is found among the live elements; calling
    // IsDestroyed first could touch freed memory.
    std::vector<T*> all;
    engine::Engine::Instance().Root()->GetComponentsInChildren(all);
    return std::find(all.begin(), all.end(), element) != all.end() && !element->IsDestroyed();
}
}

std::string AsyncImageDownload::ImageCachePath() { return GlobalPath::GetDataDirectoryFilesCachePath(false) + "ImageCache/"; }

std::string AsyncImageDownload::CacheName(const std::string& url)
{
    // The hash's bits are read as signed at the end, so a name may start with a minus: "a" hashes
    // to 3826002220 and becomes -468965076.
    uint32_t h = 2166136261u;
    for (unsigned char c : url) {
        h ^= c;
        h *= 16777619u;
    }
    return std::to_string(static_cast<int32_t>(h));
}

void AsyncImageDownload::Awake()
{
    std::error_code ec;
    std::filesystem::create_directories(ImageCachePath(), ec);
}

void AsyncImageDownload::OnDestroy() { CleanFiles(); }

void AsyncImageDownload::CleanFiles()
{
    const std::string dir = ImageCachePath();
    for (const auto& name : files) {
        std::error_code ec;
        std::filesystem::remove(dir + name, ec);
    }
    files.clear();
}

void AsyncImageDownload::SetAsyncImage(const std::string& url, engine::RawImage* image)
{
    SetAsyncImage(url, [image](std::shared_ptr<engine::Texture> texture) {
        // A failed decode leaves the element's present picture alone.
        if (!texture || !StillInScene(image))
            return;
        image->SetTexture(texture);
        image->SetColor(engine::Color::White());
    });
}

void AsyncImageDownload::SetAsyncImage(const std::string& url, engine::Image* image)
{
    SetAsyncImage(url, [image](std::shared_ptr<engine::Texture> texture) {
        if (!texture || !StillInScene(image))
            return;
        auto sprite = engine::Sprite::FromTexture(texture);
        image->SetSprite(sprite);
        image->SetColor(engine::Color::White());
        image->SetPreserveAspect(true);
    });
}

void AsyncImageDownload::SetAsyncImage(const std::string& url, TextureCallBack callBack)
{
    std::string name = CacheName(url);
    std::error_code ec;
    if (std::filesystem::exists(ImageCachePath() + name, ec)) {
        StartCoroutine(LoadLocal(std::move(name), std::move(callBack)));
        return;
    }
    files.push_back(name);
    StartCoroutine(Download(url, std::move(name), std::move(callBack)));
}

// The parameters are taken by value because the coroutine may outlive the caller's strings. A
// failed request ends without calling back; a body that cannot be decoded calls back with null.
engine::Task AsyncImageDownload::Download(std::string url, std::string name, TextureCallBack callBack)
{
    engine::HttpCall call = engine::HttpClient::Instance().Send(engine::HttpRequest::Get(url).Timeout(downloadTimeoutSeconds));
    const engine::HttpResponse& response = co_await call;
    if (!response.Ok()) {
        Log::Error("下载网络图片网络错误：" + url);
        co_return;
    }
    auto job = DecodeReadable(response.body);
    co_await engine::WaitUntil([raw = job.get()] { return raw->Done(); });
    std::shared_ptr<engine::Texture> texture = job->result ? *job->result : nullptr;
    // A standard exception from the callback is only logged, so the picture still goes on to the
    // cache.
    try {
        if (callBack)
            callBack(texture);
    } catch (const std::exception& e) {
        Log::Exception(e);
    }
    if (!texture)
        co_return;
    // Encoding and writing are a worker's job; the copy is there for the next request.
    std::string path = ImageCachePath() + name;
    // The job holds its own copies of the texture pointer and path and nothing of this component,
    // which may be destroyed before it runs.
    ResDecodeWorkers::Instance().Run<bool>([texture, path] {
        auto png = texture->EncodePNG();
        if (!png) {
            Log::Error("缓存网络图片失败：" + png.Error());
            return false;
        }
        // Lies beside the final file, so the rename stays within one directory. The inner block
        // closes the stream before that rename.
        std::string temp = path + ".part";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
            if (!out) {
                Log::Error("缓存网络图片失败：" + path);
                return false;
            }
        }
        // Renamed into place, so a reader never sees half a file.
        std::error_code ec;
        std::filesystem::rename(temp, path, ec);
        return !ec;
    });
}

// Reads the cache file through the HTTP client as a file URL, then decodes and calls back as
// Download does, but writes nothing.
engine::Task AsyncImageDownload::LoadLocal(std::string name, TextureCallBack callBack)
{
    const std::string url = GlobalPath::ToFileUrl(ImageCachePath() + name);
    engine::HttpCall call = engine::HttpClient::Instance().Send(engine::HttpRequest::Get(url));
    const engine::HttpResponse& response = co_await call;
    if (!response.Ok()) {
        Log::Error("加载缓存图片错误：" + url + "," + response.error);
        co_return;
    }
    auto job = DecodeReadable(response.body);
    co_await engine::WaitUntil([raw = job.get()] { return raw->Done(); });
    std::shared_ptr<engine::Texture> texture = job->result ? *job->result : nullptr;
    try {
        if (callBack)
            callBack(texture);
    } catch (const std::exception& e) {
        Log::Exception(e);
    }
}
