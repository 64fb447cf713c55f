/*
 * Decodes the game-data map from a data file's text and finds its records by id. FormJson sends
 * text through PlainText, which decrypts where needed, and then parses the result; a decryption
 * error is passed on to the caller. The lookups share one linear search.
 */
#include "story/JGameDataMaps.h"

#include "net/payload/AesEncryptUtil.h"

using engine::Result;

namespace {
template <class T, class Key>
T* FindFirst(std::vector<T>& list, int id, Key key)
{
    // Ids start at 1, so records whose id was left at 0 are not found by asking for 0.
    if (id <= 0)
        return nullptr;
    // With duplicate ids the first record wins. The returned pointer points into the vector and is
    // invalid once the vector reallocates or is replaced.
    for (auto& item : list)
        if (item.*key == id)
            return &item;
    return nullptr;
}
}

Result<std::string> JGameDataMaps::PlainText(std::string_view text)
{
    if (text.empty() || text.front() == '[')
        return std::string(text);
    return AesEncryptUtil::Decrypt(text);
}

Result<JGameDataMaps> JGameDataMaps::FormJson(std::string_view text)
{
    if (!text.empty() && text.front() == '[')
        return engine::json::Parse<JGameDataMaps>(text); // an array is the wrong shape: fails clearly
    auto plain = PlainText(text);
    if (!plain)
        return Result<JGameDataMaps>::Fail(plain.Error());
    return engine::json::ParseInPlace<JGameDataMaps>(plain.Value());
}

JConInfo* JGameDataMaps::GetReplyConByID(int id) { return FindFirst(replies, id, &JConInfo::conid); }
JChapterinfo* JGameDataMaps::GetChapterMapByID(int id) { return FindFirst(chapter, id, &JChapterinfo::chapterid); }
JChapterinfo* JGameDataMaps::GetBranchMapByID(int id) { return FindFirst(branch, id, &JChapterinfo::branchid); }
JRoleInfo* JGameDataMaps::GetCharacterMapByID(int id) { return FindFirst(role, id, &JRoleInfo::roleid); }
JLineInfo* JGameDataMaps::GetLineMapByID(int id) { return FindFirst(lines, id, &JLineInfo::lineid); }
