#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/rig/RigData.h"
#include "engine/rig/RigFileRecords.h"

namespace engine {

// Reads a rig package (a zip with a "SpineObj" description and its pictures,
// docs/rig-format.md) from memory. Use it wherever a package's bytes arrive;
// a bad package gives an error text, never a half-built rig.
class RigContainer {
public:
    static constexpr const char* kEntryName = "SpineObj";
    static constexpr int kMaxBones = 256;
    static constexpr int kMaxSlots = 256;
    static constexpr int kMaxSkins = 64;
    static constexpr int kMaxAttachments = 4096;
    static constexpr int kMaxAnimations = 512;
    static constexpr int kMaxKeys = 100000;
    static constexpr int64_t kMaxZipEntries = 512;
    static constexpr uint64_t kMaxDescriptionBytes = 16u << 20;
    static constexpr uint64_t kMaxImageBytes = 32u << 20;
    static constexpr int kMaxImageSide = 4096;

    static Result<std::shared_ptr<const RigData>> Read(std::span<const uint8_t> zipBytes);

    // The checked rig of a description whose pictures come from `image`
    // (called once per distinct path; a failure refuses the rig).
    using ImageSource = std::function<Result<RigImage>(const std::string& path)>;
    static Result<std::shared_ptr<RigData>> Build(const RigFile& file, const ImageSource& image);
    // Parses a "SpineObj" text.
    static Result<RigFile> ParseDescription(std::string_view json);
    // "RRGGBBAA" or "RRGGBB".
    static Result<Color> ParseColor(std::string_view hex);
};

} // namespace engine
