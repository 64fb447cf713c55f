#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Decodes one code point at `pos` and advances it; malformed bytes decode as
// U+FFFD one byte at a time so a broken text still shows.
inline char32_t Next(std::string_view s, size_t& pos)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(pos);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || pos + len > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i < len; ++i) {
        unsigned char cc = byte(pos + i);
        if ((cc >> 6) != 2) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    pos += len;
    return cp;
}

inline void Append(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

inline std::u32string Decode(std::string_view s)
{
    std::u32string out;
    for (size_t pos = 0; pos < s.size();)
        out += Next(s, pos);
    return out;
}

inline std::string Encode(std::u32string_view s)
{
    std::string out;
    for (char32_t c : s)
        Append(out, c);
    return out;
}

// Length in UTF-16 units, as text lengths are counted by the story data.
inline size_t Utf16Length(std::string_view s)
{
    size_t n = 0;
    for (size_t pos = 0; pos < s.size();)
        n += Next(s, pos) >= 0x10000 ? 2 : 1;
    return n;
}

} // namespace engine::utf8
