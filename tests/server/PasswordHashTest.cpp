/*
 * Checks the stored form of passwords: hashes made by PasswordHash::Make must verify, damaged ones
 * must be refused, and hashes built by hand must verify as standard PBKDF2. For the last part,
 * Stored and Hex assemble the stored text from a salt and a hash that come from published vectors
 * or straight from OpenSSL, so Make is not involved and a shared mistake in Make and Verify would
 * show.
 */
#include "server/PasswordHash.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string_view>
#include <vector>

using server::PasswordHash;

TEST(PasswordHashTest, VerifiesOnlyTheSamePasswordAndSaltsEveryHash)
{
    std::string a = PasswordHash::Make("secret", 1000);
    std::string b = PasswordHash::Make("secret", 1000);
    EXPECT_NE(a, b) << "a fresh salt each time";
    EXPECT_EQ(a.find("secret"), std::string::npos);
    EXPECT_TRUE(PasswordHash::Verify("secret", a));
    EXPECT_TRUE(PasswordHash::Verify("secret", b));
    EXPECT_FALSE(PasswordHash::Verify("Secret", a));
    EXPECT_FALSE(PasswordHash::Verify("", a));
}

TEST(PasswordHashTest, RefusesMalformedStoredHashes)
{
    std::string good = PasswordHash::Make("pw", 10);
    for (const std::string& stored : {
             // The fourth row is a good hash with its iteration count replaced by 0. The scheme
             // name and its $ take 14 characters, so a search from position 15 finds the $ after
             // the count, and what follows is the salt and hash. The last row loses two hex
             // digits, one byte of the hash.
             std::string(),
             std::string("pw"),
             std::string("sha1$10$00$00"),
             std::string("pbkdf2-sha256$0$") + good.substr(good.find('$', 15) + 1),
             std::string("pbkdf2-sha256$10$zz$00"),
             good.substr(0, good.size() - 2),
         })
        EXPECT_FALSE(PasswordHash::Verify("pw", stored)) << stored;
}

namespace {
// Two lowercase digits a byte, high half first: 0x4d becomes "4d".
std::string Hex(const unsigned char* p, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
// Writes the layout Verify reads: scheme, iterations, salt and hash, separated by $, with salt and
// hash in hex. The string_view carries its length, so a salt may contain zero bytes.
std::string Stored(int iterations, std::string_view salt, const std::string& hashHex)
{
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$"
        + Hex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "$" + hashHex;
}
}

// Stored hashes are standard PBKDF2-HMAC-SHA256: hashes made elsewhere (an
// earlier build, another tool) must keep verifying, whatever the password's
// length against the 64-byte HMAC block and the salt's.
TEST(PasswordHashTest, VerifiesStandardHashesOfEveryPasswordLength)
{
    // Published vectors (RFC 7914, first 32 bytes).
    EXPECT_TRUE(PasswordHash::Verify("passwd", Stored(1, "salt", "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5")));
    EXPECT_TRUE(PasswordHash::Verify("Password", Stored(80000, "NaCl", "4ddc1f9a8753e5b38e315758593ec76038f07aaabca1c6f932638d0b67bc52f2")));
    // The same vector with the count one lower must fail, which shows that the stored count is
    // really used.
    EXPECT_FALSE(PasswordHash::Verify("Password", Stored(79999, "NaCl", "4ddc1f9a8753e5b38e315758593ec76038f07aaabca1c6f932638d0b67bc52f2")));

    // Against OpenSSL's own derivation: a key shorter than, as long as and
    // longer than the block (hashed first), multi-byte text, salts of any size.
    struct Case {
        std::string password;
        std::string salt;
        int iterations;
    };
    // The lengths 63, 64 and 65 sit on either side of the HMAC block size, where the treatment of
    // the key changes. The last salt is given an explicit length of 3 because its first byte is
    // zero and would otherwise end it.
    const std::vector<Case> cases = {
        { "", "salt", 3 },
        { "a", "", 2 },
        { std::string(63, 'x'), "0123456789abcdef", 5 },
        { std::string(64, 'y'), "0123456789abcdef", 5 },
        { std::string(65, 'z'), "0123456789abcdef", 5 },
        { std::string(200, 'q'), std::string(100, 's'), 4 },
        { "侦探的密码", std::string("\0\xff\x01", 3), 7 },
    };
    for (const auto& c : cases) {
        unsigned char expected[32];
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.password.data(), static_cast<int>(c.password.size()),
                      reinterpret_cast<const unsigned char*>(c.salt.data()), static_cast<int>(c.salt.size()), c.iterations,
                      EVP_sha256(), 32, expected),
            1);
        const std::string stored = Stored(c.iterations, c.salt, Hex(expected, 32));
        EXPECT_TRUE(PasswordHash::Verify(c.password, stored)) << c.password.size() << " bytes, " << c.iterations;
        // One extra character must break the match at every length; for the 200-byte password this
        // shows that its end is not cut off before hashing.
        EXPECT_FALSE(PasswordHash::Verify(c.password + "!", stored)) << c.password.size() << " bytes";
    }
}
