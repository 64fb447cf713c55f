/*
 * Converts between bytes and Base64 text, with one alphabet string serving both directions:
 * encoding indexes it, decoding goes through a reverse table built from it at compile time. Both
 * directions work on groups of three bytes and four characters, sizing the output up front and
 * writing by position. Decoding gathers errors over the whole text and reports them once at the
 * end, so a failed call returns no partial bytes.
 */
#include "net/payload/Base64.h"

#include <array>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xFF;

// Everything starts as invalid, then the 64 alphabet characters get their index. The fixed count
// of 64 leaves out the string's closing zero, so a NUL byte stays invalid, as does '='.
constexpr std::array<uint8_t, 256> MakeTable()
{
    std::array<uint8_t, 256> t {};
    for (auto& v : t)
        v = kInvalid;
    for (int i = 0; i < 64; ++i)
        t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
    return t;
}
constexpr auto kTable = MakeTable();

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
}

std::string Base64::Encode(std::string_view bytes)
{
    std::string out;
    // Rounds up to whole groups: 5 bytes give (5 + 2) / 3 * 4 = 8 characters, and empty input
    // gives 0.
    out.resize((bytes.size() + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t n = bytes.size(), i = 0, o = 0;
    for (; i + 3 <= n; i += 3) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    // One or two bytes are left over. The single byte 0x4D becomes 0x4D0000, whose top two sextets
    // are 19 and 16, giving "TQ==".
    if (size_t rest = n - i; rest > 0) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (rest == 2)
            v |= uint32_t(in[i + 1]) << 8;
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return out;
}

engine::Result<std::string> Base64::Decode(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    if (text.size() % 4 != 0)
        return engine::Result<std::string>::Fail("Base64: length " + std::to_string(text.size()) + " is not a multiple of 4");
    size_t pad = 0;
    if (!text.empty() && text.back() == '=')
        pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    if (text.empty())
        return out;
    // Decoded payloads are decrypted and then parsed in this same buffer; the
    // JSON reader wants a little room after the text.
    out.reserve(text.size() / 4 * 3 + 64);
    // Exact size without the padding: 8 characters with one '=' give 8 / 4 * 3 - 1 = 5 bytes.
    out.resize(text.size() / 4 * 3 - pad);
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    const size_t quads = text.size() / 4;
    // Invalid characters map to 0xFF; one OR over the body tells whether any
    // occurred, so the loop carries no branch per character.
    uint32_t bad = 0;
    // Stops before the last quad, because these three writes per quad would run past the end of a
    // padded output.
    for (size_t q = 0; q + 1 < quads; ++q, in += 4, o += 3) {
        uint32_t a = kTable[in[0]], b = kTable[in[1]], c = kTable[in[2]], d = kTable[in[3]];
        bad |= a | b | c | d;
        uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        o[0] = static_cast<uint8_t>(v >> 16);
        o[1] = static_cast<uint8_t>(v >> 8);
        o[2] = static_cast<uint8_t>(v);
    }
    // The last quad may carry the padding.
    uint32_t a = kTable[in[0]], b = kTable[in[1]];
    // Padding positions count as zero instead of being looked up, since '=' is invalid in the
    // table. That is also why an '=' anywhere earlier is rejected.
    uint32_t c = pad == 2 ? 0 : kTable[in[2]];
    uint32_t d = pad >= 1 ? 0 : kTable[in[3]];
    bad |= a | b | c | d;
    // Valid values are at most 63, so bit 7 can only come from the invalid marker.
    if (bad & 0x80) {
        // The slow search for the position runs only on failure. The offset counts from the first
        // character after leading whitespace.
        size_t at = 0;
        while (at < text.size() - pad && kTable[static_cast<uint8_t>(text[at])] != kInvalid)
            ++at;
        return engine::Result<std::string>::Fail("Base64: invalid character near offset " + std::to_string(at));
    }
    uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
    o[0] = static_cast<uint8_t>(v >> 16);
    if (pad < 2)
        o[1] = static_cast<uint8_t>(v >> 8);
    if (pad < 1)
        o[2] = static_cast<uint8_t>(v);
    return out;
}
