#pragma once
#include <string>
#include <string_view>

#include "engine/core/Result.h"

// Hex MD5 digests: the request signature and package checks.
class MD5Utils {
public:
    // 32 lowercase hexadecimal characters of the MD5 of the text's UTF-8 bytes.
    static std::string Md5Encryp(std::string_view strToEncrypt);
    // The same digest of a file's bytes, read in pieces.
    static engine::Result<std::string> Md5OfFile(const std::string& path);
};
