#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/json/Json.h"
#include "story/ChapterRecords.h"
#include "story/ContentRecords.h"
#include "story/JMapDataBase.h"

// The game-data map of one data package: characters, chapter and branch
// catalogues, reply nodes and story lines. Lookups hand out the records
// themselves, so changes made while reading last until the map is reloaded.
struct JGameDataMaps {
    std::vector<JRoleInfo> role;
    std::vector<JChapterinfo> chapter;
    std::vector<JChapterinfo> branch;
    std::vector<JConInfo> replies;
    std::vector<JLineInfo> lines;
    DS_JSON(role, chapter, branch, replies, lines)

    bool isNull() const { return !(!role.empty() && !chapter.empty() && !branch.empty()) || replies.empty(); }
    bool IsNotNull() const { return (!role.empty() && !chapter.empty()) || !branch.empty() || !replies.empty(); }

    // Reads the map from a data file's text; text that does not begin with
    // "[" is encrypted with the payload cipher and is decrypted first.
    static engine::Result<JGameDataMaps> FormJson(std::string_view text);

    // Reads an array of records (a chapter's content file, for one) with the same decryption rule.
    template <class T>
    static engine::Result<std::vector<T>> FormJson(std::string_view text);

    JConInfo* GetReplyConByID(int id);
    JChapterinfo* GetChapterMapByID(int id);
    JChapterinfo* GetBranchMapByID(int id);
    JRoleInfo* GetCharacterMapByID(int id);
    JLineInfo* GetLineMapByID(int id);

    // The plain JSON of a data file: decrypted unless it begins with "[".
    // Empty text stays empty and is then not JSON.
    static engine::Result<std::string> PlainText(std::string_view text);
};

template <class T>
engine::Result<std::vector<T>> JGameDataMaps::FormJson(std::string_view text)
{
    if (!text.empty() && text.front() == '[')
        return engine::json::Parse<std::vector<T>>(text);
    auto plain = PlainText(text);
    if (!plain)
        return engine::Result<std::vector<T>>::Fail(plain.Error());
    return engine::json::ParseInPlace<std::vector<T>>(plain.Value());
}
