#include "server/PasswordHash.h"

// The hash loop below works on SHA-256 states directly: OpenSSL 3 keeps
// these calls but marks them deprecated in favour of the EVP interface,
// whose per-call overhead would more than double the time of a login.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstring>

#include <charconv>
#include <vector>

namespace server {

namespace {
std::string Hex(const unsigned char* p, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
bool Unhex(std::string_view hex, std::vector<unsigned char>& out)
{
    if (hex.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        auto [p, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
        if (ec != std::errc() || p != hex.data() + i + 2)
            return false;
        out.push_back(static_cast<unsigned char>(v));
    }
    return true;
}
// PBKDF2-HMAC-SHA256 with one 32-byte block (RFC 8018). The key's inner and
// outer pad blocks are hashed once, and every round starts from copies of
// those two states: each round is then two SHA-256 compressions, where
// OpenSSL's generic loop sets up an HMAC afresh each round (about 2.5 times
// slower). The result is the same bytes, so stored hashes keep verifying.
std::vector<unsigned char> Derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations)
{
    unsigned char key[SHA256_CBLOCK] = {};
    if (password.size() > sizeof key)
        SHA256(reinterpret_cast<const unsigned char*>(password.data()), password.size(), key);
    else if (!password.empty())
        std::memcpy(key, password.data(), password.size());
    unsigned char pad[SHA256_CBLOCK];
    SHA256_CTX inner, outer, ctx;
    for (size_t i = 0; i < sizeof pad; ++i)
        pad[i] = key[i] ^ 0x36;
    SHA256_Init(&inner);
    SHA256_Update(&inner, pad, sizeof pad);
    for (size_t i = 0; i < sizeof pad; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA256_Init(&outer);
    SHA256_Update(&outer, pad, sizeof pad);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);

    unsigned char u[SHA256_DIGEST_LENGTH];
    const unsigned char blockIndex[4] = { 0, 0, 0, 1 };
    ctx = inner;
    SHA256_Update(&ctx, salt.data(), salt.size());
    SHA256_Update(&ctx, blockIndex, sizeof blockIndex);
    SHA256_Final(u, &ctx);
    ctx = outer;
    SHA256_Update(&ctx, u, sizeof u);
    SHA256_Final(u, &ctx);
    std::vector<unsigned char> out(u, u + sizeof u);
    for (int round = 1; round < iterations; ++round) {
        ctx = inner;
        SHA256_Update(&ctx, u, sizeof u);
        SHA256_Final(u, &ctx);
        ctx = outer;
        SHA256_Update(&ctx, u, sizeof u);
        SHA256_Final(u, &ctx);
        for (size_t i = 0; i < sizeof u; ++i)
            out[i] ^= u[i];
    }
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&ctx, sizeof ctx);
    OPENSSL_cleanse(u, sizeof u);
    return out;
}
}

std::string PasswordHash::RandomHex(size_t bytes)
{
    std::vector<unsigned char> buf(bytes);
    RAND_bytes(buf.data(), static_cast<int>(buf.size()));
    return Hex(buf.data(), buf.size());
}

std::string PasswordHash::Sha256Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_sha256(), nullptr);
    return Hex(digest, n);
}

std::string PasswordHash::Make(std::string_view password, int iterations)
{
    std::vector<unsigned char> salt(16);
    RAND_bytes(salt.data(), static_cast<int>(salt.size()));
    auto hash = Derive(password, salt, iterations);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + Hex(salt.data(), salt.size()) + "$"
        + Hex(hash.data(), hash.size());
}

bool PasswordHash::Verify(std::string_view password, std::string_view stored)
{
    constexpr std::string_view prefix = "pbkdf2-sha256$";
    if (stored.substr(0, prefix.size()) != prefix)
        return false;
    stored.remove_prefix(prefix.size());
    size_t a = stored.find('$');
    size_t b = a == std::string_view::npos ? a : stored.find('$', a + 1);
    if (b == std::string_view::npos)
        return false;
    int iterations = 0;
    auto [p, ec] = std::from_chars(stored.data(), stored.data() + a, iterations);
    if (ec != std::errc() || p != stored.data() + a || iterations < 1 || iterations > 10000000)
        return false;
    std::vector<unsigned char> salt, expected;
    if (!Unhex(stored.substr(a + 1, b - a - 1), salt) || !Unhex(stored.substr(b + 1), expected) || expected.size() != 32)
        return false;
    auto actual = Derive(password, salt, iterations);
    return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

} // namespace server
