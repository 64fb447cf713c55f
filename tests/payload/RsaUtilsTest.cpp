/*
 * Checks RSA encryption of short texts, the two forms of the public key and the limits that follow
 * from the key size. Most tests share one 1024-bit key set, encrypt with its public half and
 * decrypt with the private one to compare. Encrypt without a key argument uses the process-wide
 * key, which the last test sets and clears.
 */
#include <gtest/gtest.h>

#include "net/payload/Base64.h"
#include "net/payload/RsaUtils.h"

namespace {
// One key set for the whole file: generating RSA keys is slow.
const RsaKeySet& Keys()
{
    // Built on first use and then reused. The function must return a key set, so a failure is
    // thrown, as gtest's ASSERT macros work only in void functions.
    static const RsaKeySet keys = [] {
        auto r = RsaUtils::GenerateKeySet(1024);
        if (!r)
            throw std::runtime_error(r.Error());
        return r.Value();
    }();
    return keys;
}
}

TEST(RsaUtilsTest, KeyFormsHaveTheServerKeyShape)
{
    EXPECT_EQ(Keys().publicKey.size(), 216u);
    const std::string& xml = Keys().publicKeyXml;
    ASSERT_TRUE(xml.starts_with("<RSAKeyValue><Modulus>")) << xml;
    EXPECT_TRUE(xml.ends_with("</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>")) << xml;
    // Skips the 9 characters of the opening tag. A 1024-bit modulus has 128 bytes, which Base64
    // writes as 172 characters.
    size_t start = xml.find("<Modulus>") + 9;
    EXPECT_EQ(xml.find("</Modulus>") - start, 172u);
    auto again = RsaUtils::PublicKeyToXml(Keys().publicKey);
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(again.Value(), xml);
}

TEST(RsaUtilsTest, PasswordRoundTripWithRandomPadding)
{
    auto a = RsaUtils::Encrypt("密码pass123", Keys().publicKeyXml);
    auto b = RsaUtils::Encrypt("密码pass123", Keys().publicKeyXml);
    auto c = RsaUtils::Encrypt("密码pass123", Keys().publicKey);
    ASSERT_TRUE(a.Ok() && b.Ok() && c.Ok()) << a.Error();
    // The same text and key give different output each time, so cipher texts can't be compared
    // with each other.
    EXPECT_NE(a.Value(), b.Value());
    for (const auto& cipher : { a.Value(), b.Value(), c.Value() }) {
        // The cipher text is as long as the modulus whatever the input length: 128 bytes, 172
        // characters.
        EXPECT_EQ(cipher.size(), 172u);
        auto plain = RsaUtils::Decrypt(cipher, Keys().privateKey);
        ASSERT_TRUE(plain.Ok()) << plain.Error();
        EXPECT_EQ(plain.Value(), "密码pass123");
    }
}

TEST(RsaUtilsTest, InputLimitComesFromTheKey)
{
    // The padding takes at least 11 bytes of the block: 128 - 11 = 117 here, and 256 - 11 = 245
    // for the larger key below.
    EXPECT_TRUE(RsaUtils::Encrypt(std::string(117, 'p'), Keys().publicKeyXml).Ok());
    auto tooLong = RsaUtils::Encrypt(std::string(118, 'p'), Keys().publicKeyXml);
    ASSERT_FALSE(tooLong.Ok());
    EXPECT_NE(tooLong.Error().find("117"), std::string::npos);

    auto big = RsaUtils::GenerateKeySet(2048);
    ASSERT_TRUE(big.Ok());
    EXPECT_TRUE(RsaUtils::Encrypt(std::string(245, 'p'), big->publicKey).Ok());
    EXPECT_FALSE(RsaUtils::Encrypt(std::string(246, 'p'), big->publicKey).Ok());
}

TEST(RsaUtilsTest, BadKeysAndCipherTextFail)
{
    // Covers keys that are no Base64, Base64 that holds no key, and XML with a missing exponent or
    // an unreadable modulus.
    for (const char* key : { "", "not base64!", "AAAA", "<RSAKeyValue><Modulus>AQAB</Modulus></RSAKeyValue>",
             "<RSAKeyValue><Modulus>!!</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>" })
        EXPECT_FALSE(RsaUtils::Encrypt("x", key).Ok()) << key;
    EXPECT_FALSE(RsaUtils::PublicKeyToXml("AAAA").Ok());

    auto cipher = RsaUtils::Encrypt("x", Keys().publicKey);
    ASSERT_TRUE(cipher.Ok());
    auto other = RsaUtils::GenerateKeySet(1024);
    ASSERT_TRUE(other.Ok());
    EXPECT_FALSE(RsaUtils::Decrypt(cipher.Value(), other->privateKey).Ok());
    // Three bytes can't be a cipher text for a 128-byte modulus.
    EXPECT_FALSE(RsaUtils::Decrypt("AAAA", Keys().privateKey).Ok());
    EXPECT_FALSE(RsaUtils::Decrypt(cipher.Value(), "garbage").Ok());
}

TEST(RsaUtilsTest, ProcessKeyComesFromSettings)
{
    RsaUtils::SetPublicKey("");
    EXPECT_FALSE(RsaUtils::Encrypt("x").Ok());
    RsaUtils::SetPublicKey(Keys().publicKeyXml);
    auto c = RsaUtils::Encrypt("x");
    ASSERT_TRUE(c.Ok());
    EXPECT_EQ(RsaUtils::Decrypt(c.Value(), Keys().privateKey).ValueOr(""), "x");
    // The key is process-wide and would otherwise stay set for later tests.
    RsaUtils::SetPublicKey("");
}
