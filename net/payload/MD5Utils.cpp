/*
 * Computes MD5 digests as lowercase hex, in one call for text in memory and in 64 KiB pieces for a
 * file, so a large file is never held whole.
 */
#include "net/payload/MD5Utils.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {
std::string Hex(const unsigned char* digest, unsigned int len)
{
    // Each byte gives two digits with its leading zero kept, so 0x0A becomes "0a" and 16 bytes
    // give 32 characters.
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned int i = 0; i < len; ++i) {
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}
}

std::string MD5Utils::Md5Encryp(std::string_view strToEncrypt)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(strToEncrypt.data(), strToEncrypt.size(), digest, &len, EVP_md5(), nullptr);
    return Hex(digest, len);
}

engine::Result<std::string> MD5Utils::Md5OfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return engine::Result<std::string>::Fail("cannot open " + path);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        return engine::Result<std::string>::Fail("MD5: cannot set up the digest");
    std::vector<char> buf(1 << 16);
    // The last, short read sets the stream's fail state but still delivers bytes, so gcount
    // decides what is hashed.
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in.gcount() > 0)
            EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(in.gcount()));
    }
    // Reaching the end also sets failbit, so only badbit tells a real read error.
    if (in.bad())
        return engine::Result<std::string>::Fail("cannot read " + path);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &len);
    return Hex(digest, len);
}
