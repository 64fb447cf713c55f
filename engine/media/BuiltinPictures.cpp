/*
 * Finds pictures by name, loads them from the assets folder on first use and keeps them in one
 * process-wide store. Get looks in the cache first, then for a file, and caches only what decodes,
 * so a failed name is tried again on the next call. Pictures added through Register need no file
 * and outlast a folder change and ReleaseUnused, but not Clear.
 */
#include "engine/media/BuiltinPictures.h"

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"

namespace engine {

namespace {
    struct Store {
        std::string folder;
        std::unordered_map<std::string, std::shared_ptr<Sprite>> cache;
        std::unordered_set<std::string> registered;
        // Names whose failure was already logged; emptied on a folder change and by Clear, after
        // which a failure is logged again.
        std::unordered_set<std::string> missingLogged;
    };
    Store& TheStore()
    {
        static Store store;
        return store;
    }

    std::string PathFor(const std::string& name)
    {
        auto& s = TheStore();
        // The order decides: with both a .png and a .jpg present, the .png is used. The error_code
        // overload keeps a file system error from throwing.
        for (const char* ext : { ".png", ".jpg", ".jpeg" }) {
            std::string p = s.folder + "/ui/" + name + ext;
            std::error_code ec;
            if (std::filesystem::is_regular_file(p, ec))
                return p;
        }
        return {};
    }
}

void BuiltinPictures::SetAssetsFolder(std::string folder)
{
    auto& s = TheStore();
    if (s.folder == folder)
        return;
    s.folder = std::move(folder);
    // Registered pictures do not come from the folder, so they stay.
    std::erase_if(s.cache, [&](auto& e) { return !s.registered.contains(e.first); });
    s.missingLogged.clear();
}

const std::string& BuiltinPictures::AssetsFolder() { return TheStore().folder; }

std::shared_ptr<Sprite> BuiltinPictures::Get(const std::string& name)
{
    auto& s = TheStore();
    if (auto it = s.cache.find(name); it != s.cache.end())
        return it->second;
    std::string path = s.folder.empty() ? std::string() : PathFor(name);
    if (path.empty()) {
        if (s.missingLogged.insert(name).second)
            Log::Warning("内置图片不存在: " + name);
        return nullptr;
    }
    auto tex = Texture::LoadFile(path);
    if (!tex) {
        if (s.missingLogged.insert(name).second)
            Log::Error(tex.Error());
        return nullptr;
    }
    // LoadFile named the texture after its path. This must precede FromTexture, which copies the
    // name into the sprite.
    tex.Value()->name = name;
    auto sprite = Sprite::FromTexture(tex.Value());
    s.cache[name] = sprite;
    return sprite;
}

std::shared_ptr<Texture> BuiltinPictures::GetTexture(const std::string& name)
{
    auto s = Get(name);
    return s ? s->texture : nullptr;
}

bool BuiltinPictures::Exists(const std::string& name)
{
    auto& s = TheStore();
    return s.cache.contains(name) || (!s.folder.empty() && !PathFor(name).empty());
}

void BuiltinPictures::Register(const std::string& name, std::shared_ptr<Sprite> sprite)
{
    auto& s = TheStore();
    s.cache[name] = std::move(sprite);
    s.registered.insert(name);
}

void BuiltinPictures::ReleaseUnused()
{
    auto& s = TheStore();
    // A count of 1 is the cache's own reference.
    std::erase_if(s.cache, [&](auto& e) { return !s.registered.contains(e.first) && e.second.use_count() == 1; });
}

void BuiltinPictures::Clear()
{
    auto& s = TheStore();
    s.cache.clear();
    s.registered.clear();
    s.missingLogged.clear();
}

} // namespace engine
