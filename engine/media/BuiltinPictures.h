#pragma once
#include <memory>
#include <string>

#include "engine/media/Sprite.h"

namespace engine {

// The pictures packaged with the program, looked up by name:
// "Read/read_auto_normal_btn" is <assets>/ui/Read/read_auto_normal_btn.png
// (or .jpg). The program sets the assets folder at start-up. Loaded pictures
// stay cached until ReleaseUnused() finds nothing else holding them.
class BuiltinPictures {
public:
    static void SetAssetsFolder(std::string folder);
    static const std::string& AssetsFolder();
    // None when the picture does not exist or cannot be decoded (logged once).
    static std::shared_ptr<Sprite> Get(const std::string& name);
    static std::shared_ptr<Texture> GetTexture(const std::string& name);
    static bool Exists(const std::string& name);
    // Adds a picture made in code under a name (tests, generated art).
    static void Register(const std::string& name, std::shared_ptr<Sprite> sprite);
    // Forgets cached pictures that only the cache holds.
    static void ReleaseUnused();
    static void Clear();
};

} // namespace engine
