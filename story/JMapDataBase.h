#pragma once
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/json/Json.h"

// Reads and writes a top-level JSON array of records as the member `target`
// of a wrapper object.
template <class T>
struct JMapDataBase {
    std::vector<T> target;
    DS_JSON(target)

    // The bare array text.
    std::string ToJson() const { return engine::json::Write(target); }
};
