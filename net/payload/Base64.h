#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

// Standard Base64 with "=" padding, no line breaks.
class Base64 {
public:
    static std::string Encode(std::string_view bytes);
    // Strict: only the standard alphabet, whole quads, padding only at the end.
    // Whitespace around the text (a file's final line end) is ignored.
    static engine::Result<std::string> Decode(std::string_view text);
};
