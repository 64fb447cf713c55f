#pragma once
#include <string>

#include "engine/core/Result.h"
#include "engine/json/Json.h"

namespace storyc {

// The parts of the client's settings file the compiler needs: the payload key
// that encrypts the data files and the rig package extension.
struct StorycSettings {
    std::string payloadKey;
    std::string rigPackageExtension;
    DS_JSON(payloadKey, rigPackageExtension)

    // Fails, naming the file but never the key, when the file is unreadable
    // or holds no payload key.
    static engine::Result<StorycSettings> Load(const std::string& path);
};

} // namespace storyc
