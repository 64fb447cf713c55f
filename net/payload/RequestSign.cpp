/*
 * Builds the text parts of a server request and their signature. SignedPart lays out the signed
 * values, Sign hashes that text together with the app key, and Query starts with the same
 * SignedPart, so the signed text is an exact prefix of the query. The cleaning functions prepare
 * values before they are put into Values, since Query and UserAgent append what they are given
 * unchanged. Everything works on its arguments alone, with no shared state.
 */
#include "net/payload/RequestSign.h"

#include <openssl/evp.h>

namespace {
// Covers the space and everything below it. Bytes from 0x80 up pass, so UTF-8 characters stay
// whole.
bool IsBlankOrControl(unsigned char c) { return c <= 0x20 || c == 0x7f; }
bool IsTrimmed(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

// Order and spelling are part of the signature: both sides must produce this text byte for byte,
// or the digests differ.
std::string RequestSign::SignedPart(const Values& v)
{
    std::string s;
    s.reserve(96 + v.uid.size() + v.vn.size() + v.mid.size());
    s += "cmd=";
    s += std::to_string(v.cmd);
    s += "&pl=";
    s += std::to_string(Platform);
    s += "&uid=";
    s += v.uid;
    s += "&vn=";
    s += v.vn;
    s += "&mid=";
    s += v.mid;
    s += "&time=";
    s += std::to_string(v.time);
    return s;
}

// The app key enters only the hashed text; Query does not contain it.
std::string RequestSign::Sign(std::string_view signedPart, std::string_view appKey)
{
    std::string text;
    text.reserve(signedPart.size() + 8 + appKey.size());
    text.append(signedPart);
    text += "&appkey=";
    text.append(appKey);
    return Md5Hex(text);
}

std::string RequestSign::Query(const Values& v)
{
    std::string q = SignedPart(v);
    q += "&novelid=";
    q += std::to_string(v.novelid);
    q += "&lineid=";
    if (v.lineid)
        q += std::to_string(*v.lineid);
    q += "&ot=";
    q += std::to_string(v.ot);
    q += "&model=";
    q += v.model;
    q += "&sys=";
    q += v.sys;
    q += "&chl=";
    q += v.chl;
    q += "&token=";
    q += v.token;
    q += "&sc=";
    q += v.sc;
    q += "&vc=";
    q += v.vc;
    return q;
}

std::string RequestSign::UserAgent(std::string_view vn, std::string_view chl, std::string_view sys, std::string_view model)
{
    std::string ua = "QznFiction/";
    ua += std::to_string(Platform);
    ua += '/';
    ua.append(vn);
    ua += '/';
    ua.append(chl);
    ua += '/';
    ua.append(sys);
    ua += '/';
    ua.append(model);
    return ua;
}

std::string RequestSign::CleanSystem(std::string_view sys)
{
    std::string out;
    out.reserve(sys.size());
    for (char c : sys)
        if (!IsBlankOrControl(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

// Blanks inside the model survive, unlike in CleanSystem: " A\tB C " becomes "AB C", losing its
// outer blanks and the inner tab.
std::string RequestSign::CleanModel(std::string_view model)
{
    size_t b = 0, e = model.size();
    while (b < e && IsTrimmed(static_cast<unsigned char>(model[b])))
        ++b;
    while (e > b && IsTrimmed(static_cast<unsigned char>(model[e - 1])))
        --e;
    std::string out;
    out.reserve(e - b);
    for (size_t i = b; i < e; ++i) {
        unsigned char c = static_cast<unsigned char>(model[i]);
        if (c >= 0x20 && c != 0x7f)
            out += model[i];
    }
    return out;
}

std::string RequestSign::Trim(std::string_view text)
{
    constexpr std::string_view ideographicSpace = "\xE3\x80\x80";
    // The two kinds of blank can alternate, and removing one may expose the other, so passes
    // repeat until one changes nothing. Each changing pass shortens the text, so the loop ends, at
    // the latest with empty text.
    for (bool changed = true; changed;) {
        changed = false;
        while (!text.empty() && IsTrimmed(static_cast<unsigned char>(text.front()))) {
            text.remove_prefix(1);
            changed = true;
        }
        while (!text.empty() && IsTrimmed(static_cast<unsigned char>(text.back()))) {
            text.remove_suffix(1);
            changed = true;
        }
        // The ideographic space is three bytes in UTF-8, so it is compared as a whole and not
        // through the bytewise test.
        if (text.starts_with(ideographicSpace)) {
            text.remove_prefix(ideographicSpace.size());
            changed = true;
        }
        if (text.ends_with(ideographicSpace)) {
            text.remove_suffix(ideographicSpace.size());
            changed = true;
        }
    }
    return std::string(text);
}

std::string RequestSign::FormEncode(const std::vector<std::pair<std::string, std::string>>& fields)
{
    static const char* hex = "0123456789ABCDEF";
    auto append = [](std::string& out, std::string_view s) {
        // Going through unsigned char keeps c >> 4 within 0 to 15 for bytes above 0x7F. Multi-byte
        // characters are escaped byte by byte, so "é" becomes "%C3%A9".
        for (unsigned char c : s) {
            bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
            if (keep) {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    };
    std::string out;
    bool first = true;
    for (const auto& [key, value] : fields) {
        if (!first)
            out += '&';
        first = false;
        // Keys and values are both escaped, so an '&' or '=' inside them cannot be mistaken for a
        // separator.
        append(out, key);
        out += '=';
        append(out, value);
    }
    return out;
}

std::string RequestSign::FormDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, a plus sign. Skipping its two digits also means the
            // decoded plus is not read again as a space. An incomplete or non-hex escape such as
            // "%4" is copied unchanged.
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string RequestSign::Md5Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    // Lowercase, unlike the digits in FormEncode. Sign returns this text, so changing the case
    // changes every signature.
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}
