/*
 * Validates a package's version texts and finds its game-data file.
 */
#include "story/UpdateRecords.h"

#include <charconv>

#include "story/Constant.h"

namespace {
bool IsPositiveNumber(const std::string& s)
{
    long long v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character that doesn't fit, so ptr must reach the end: "12a"
    // fails, as does an overflowing number.
    return !s.empty() && ec == std::errc() && ptr == s.data() + s.size() && v > 0;
}
}

bool PackResConfigData::VersionNotEmpty() const { return IsPositiveNumber(ResVersion) && IsPositiveNumber(DatVersion); }

std::string PackResConfigData::GetReadDataPath() const
{
    const int readType = std::stoi(Constant::RES_TYPE_READ);
    // The first match in list order wins.
    for (const auto& file : DataFiles)
        if (file.type == readType)
            return file.filename;
    return {};
}
