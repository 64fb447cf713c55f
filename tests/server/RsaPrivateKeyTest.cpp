#include "server/RsaPrivateKey.h"

#include <gtest/gtest.h>

#include "net/payload/RsaUtils.h"

using server::RsaPrivateKey;

TEST(RsaPrivateKeyTest, DecryptsWhatThePublicKeyEncrypts)
{
    auto key = RsaPrivateKey::Generate(1024);
    ASSERT_TRUE(key);
    auto again = RsaPrivateKey::FromPem(key->PrivatePem());
    ASSERT_TRUE(again);
    auto one = RsaPrivateKey::EncryptWithPublicKey(key->PublicKeyBase64(), "密码 secret");
    auto two = RsaPrivateKey::EncryptWithPublicKey(key->PublicKeyBase64(), "密码 secret");
    ASSERT_TRUE(one && two);
    EXPECT_NE(one.Value(), two.Value()) << "PKCS#1 v1.5 padding is random";
    EXPECT_EQ(again->DecryptBase64(one.Value()).ValueOr(""), "密码 secret");
    EXPECT_EQ(again->DecryptBase64(two.Value()).ValueOr(""), "密码 secret");
    auto fromClient = RsaUtils::Encrypt("炽念-pw", key->PublicKeyBase64());
    ASSERT_TRUE(fromClient) << fromClient.Error();
    EXPECT_EQ(again->DecryptBase64(fromClient.Value()).ValueOr(""), "炽念-pw") << "what the client's RsaUtils sends";
    EXPECT_FALSE(again->DecryptBase64("not base64!"));
    EXPECT_FALSE(again->DecryptBase64("AAAA"));
    EXPECT_FALSE(RsaPrivateKey::EncryptWithPublicKey(key->PublicKeyBase64(), std::string(118, 'x'))) << "117 bytes at most for 1024 bits";
    EXPECT_FALSE(RsaPrivateKey::FromPem("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"));
}
