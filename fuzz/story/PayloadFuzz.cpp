// Decryption and the story record reader on arbitrary text: both as a data
// file's text (decrypted unless it begins with "[") and as the plain text of
// an encrypted file, so the reader sees every input through both doors.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/payload/AesEncryptUtil.h"
#include "story/JGameDataMaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool keyed = [] {
        AesEncryptUtil::SetPayloadKey("fuzzfuzzfuzz1234");
        return true;
    }();
    (void)keyed;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    (void)AesEncryptUtil::Decrypt(text);
    (void)JGameDataMaps::FormJson(text);
    (void)JGameDataMaps::FormJson<JConInfo>(text);

    auto cipher = AesEncryptUtil::Encrypt(text);
    if (!cipher)
        __builtin_trap();
    auto back = AesEncryptUtil::Decrypt(cipher.Value());
    // Everything that is UTF-8 must come back unchanged.
    if (back && back.Value() != text)
        __builtin_trap();
    if (auto maps = JGameDataMaps::FormJson(cipher.Value()); maps) {
        for (auto& c : maps->chapter)
            (void)maps->GetChapterMapByID(c.chapterid);
        (void)engine::json::Write(maps.Value());
    }
    if (auto nodes = JGameDataMaps::FormJson<JConInfo>(cipher.Value()); nodes)
        for (auto& n : nodes.Value())
            (void)n.CacheInfo();
    return 0;
}
