#pragma once
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/rig/RigFileRecords.h"

namespace engine {

// Writes rig packages: the content tools use it for the story's characters,
// tests for the rigs they play. A package it builds is checked with the
// client's own reader first, so it loads.
class RigBuilder {
public:
    using Pictures = std::map<std::string, std::string>; // entry path -> PNG/JPEG bytes

    static Result<std::string> Build(std::string_view spineObj, const Pictures& pictures);
    static Result<std::string> Build(const RigFile& description, const Pictures& pictures);
    static Status WriteFile(const std::string& path, std::string_view spineObj, const Pictures& pictures);

    // A plain zip of the given entries, unchecked (also for broken packages in tests).
    static Result<std::string> Zip(const std::vector<std::pair<std::string, std::string>>& entries);
    // PNG bytes of a picture filled with one colour: stand-in parts.
    static Result<std::string> SolidPng(int width, int height, Color color);
};

} // namespace engine
