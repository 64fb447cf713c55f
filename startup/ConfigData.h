/*
 * Groups the records that are parsed and written together as one JSON object, with optionals
 * marking those that may be absent.
 */
#pragma once
#include <optional>

#include "engine/json/Json.h"
#include "story/ChapterRecords.h"
#include "story/UpdateRecords.h"
#include "story/UserRecords.h"

// The content of "config.json" in the writable data directory.
struct ConfigData {
    std::optional<ConfigInfo> config;
    // Both versions begin as the text "0" instead of empty, so a configuration saved before any
    // content is recorded still holds readable numbers.
    PackResConfigData LocalResInfo = NewLocalResInfo();
    std::optional<JUserInfo> UserInfo;
    std::optional<JNovelInfo> NovelInfo;
    DS_JSON(config, LocalResInfo, UserInfo, NovelInfo)

    static PackResConfigData NewLocalResInfo()
    {
        PackResConfigData info;
        info.ResVersion = "0";
        info.DatVersion = "0";
        return info;
    }
    const std::optional<JNovelInfo>& CurrNovelInfo() const { return NovelInfo; }
    void SetNovelInfo(JNovelInfo novelInfo) { NovelInfo = std::move(novelInfo); }
};
