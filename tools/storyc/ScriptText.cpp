/*
 * Trims script text, checks its UTF-8, reads clue ids out of it and measures it without markup.
 * The functions share no state and work on bytes. A chapter's word count takes PlainText first and
 * CharCount after it, since CharCount would count the letters of tags too.
 */
#include "tools/storyc/ScriptText.h"

#include <charconv>
#include <cstdint>

namespace storyc {

std::string_view Trim(std::string_view text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    // The full-width space writers type in Chinese text.
    while (text.substr(0, 3) == "\xE3\x80\x80")
        text.remove_prefix(3);
    // The size test comes first because size() - 3 wraps around for shorter text, and substr
    // throws when its start lies past the end.
    while (text.size() >= 3 && text.substr(text.size() - 3) == "\xE3\x80\x80")
        text.remove_suffix(3);
    return text;
}

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else
            return false;
        if (i + extra >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest code point that needs each length, indexed by the number of following
        // bytes. The bytes C0 80 decode to 0, below 0x80, and are refused as an overlong form.
        static constexpr uint32_t kMin[] = { 0, 0x80, 0x800, 0x10000 };
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::vector<int> ClueIdsIn(std::string_view text)
{
    std::vector<int> ids;
    size_t at = 0;
    while ((at = text.find("{clue:", at)) != std::string_view::npos) {
        at += 6;
        size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end >= text.size() || text[end] != '}')
            continue;
        // id stays 0 when there are no digits or when from_chars finds a number too large for int.
        int id = 0;
        if (end > at)
            std::from_chars(text.data() + at, text.data() + end, id);
        ids.push_back(id);
    }
    return ids;
}

std::string PlainText(std::string_view text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            size_t close = text.find('}', i);
            // An unclosed brace gives an empty tag, which matches nothing below, so the brace is
            // kept as text like an unknown tag.
            std::string_view tag = close == std::string_view::npos ? std::string_view {} : text.substr(i, close - i + 1);
            if (tag == "{big}" || tag == "{/big}" || tag == "{/clue}" || tag == "{split}" || tag.substr(0, 6) == "{clue:") {
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

int CharCount(std::string_view text)
{
    int n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace storyc
