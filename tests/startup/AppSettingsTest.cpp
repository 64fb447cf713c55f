/*
 * Feeds settings JSON to AppSettings and follows it into the code that uses it. The first test
 * parses, applies and then observes the payload cipher, the RSA helper and the story
 * configuration, whose state is process-wide. The second checks that bad keys and bad files fail
 * with a message that helps without leaking the key.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "net/payload/AesEncryptUtil.h"
#include "net/payload/RsaUtils.h"
#include "startup/AppSettings.h"
#include "story/StoryConfig.h"
#include "tests/testkit/TestApp.h"

namespace {
const RsaKeySet& Keys()
{
    // Generated once on first use, so the public key put in the JSON and the private key used to
    // decrypt belong together.
    static const RsaKeySet keys = RsaUtils::GenerateKeySet(1024).Value();
    return keys;
}
std::string SettingsJson(const std::string& payloadKey, const std::string& publicKey)
{
    // Both keys are pasted in unescaped, so an argument must not hold a quote or a backslash.
    return R"({"bootstrapHost":"https://127.0.0.1:8443","bootstrapFile":"0123456789abcdef0123456789abcdef.txt",
        "versionCheckUrls":["https://127.0.0.1:8443"],"appKey":"0123456789abcdef0123456789abcdef",
        "payloadKey":")" + payloadKey + R"(","serverPublicKey":")" + publicKey + R"(",
        "ads":{"dead":"100000001","chapter":"100000005"},"rigPackageExtension":"rig","unknown":1})";
}
}

TEST(AppSettingsTest, ReadsAndAppliesTheKeys)
{
    auto s = AppSettings::FromJson(SettingsJson("abcdefgh12345678", Keys().publicKey));
    ASSERT_TRUE(s.Ok()) << s.Error();
    // The JSON has neither channel nor novelId, so these two values are the defaults.
    EXPECT_EQ(s->channel, "hobev");
    EXPECT_EQ(s->novelId, 3782);
    EXPECT_EQ(s->ads.chapter, "100000005");
    EXPECT_EQ(s->serverPublicKeyXml, Keys().publicKeyXml); // derived
    EXPECT_EQ(engine::json::Parse<AppSettings>(engine::json::Write(s.Value())).Value().ads.dead, "100000001");

    s->Apply();
    EXPECT_TRUE(AesEncryptUtil::HasPayloadKey());
    EXPECT_EQ(AesEncryptUtil::Encrypt("hello").ValueOr(""), "NaPp6PwpZxQuZj9+EJkI0g==");
    auto password = RsaUtils::Encrypt("pw");
    ASSERT_TRUE(password.Ok());
    EXPECT_EQ(RsaUtils::Decrypt(password.Value(), Keys().privateKey).ValueOr(""), "pw");
    EXPECT_EQ(StoryConfig::RigPackageExtension(), "rig");
    EXPECT_EQ(AppSettings::Current().bootstrapFile, "0123456789abcdef0123456789abcdef.txt");

    // Applying default settings takes both keys away again, which also keeps them from reaching
    // later tests.
    AppSettings {}.Apply();
    EXPECT_FALSE(AesEncryptUtil::HasPayloadKey());
    EXPECT_FALSE(RsaUtils::HasPublicKey());
}

TEST(AppSettingsTest, BadKeysAreRejectedWithoutShowingThem)
{
    struct Case {
        std::string payloadKey;
        std::string publicKey;
        const char* why;
    };
    // The second key has the full 16 characters, so its '!' is what gets it refused, not its
    // length.
    for (const auto& c : std::vector<Case> {
             { "short", "", "payloadKey" },
             { "abcdefgh1234567!", "", "payloadKey" },
             { "abcdefgh12345678", "AAAAsecretish", "serverPublicKey" },
         }) {
        auto s = AppSettings::FromJson(SettingsJson(c.payloadKey, c.publicKey));
        ASSERT_FALSE(s.Ok()) << c.payloadKey;
        EXPECT_NE(s.Error().find(c.why), std::string::npos) << s.Error();
        EXPECT_EQ(s.Error().find(c.payloadKey), std::string::npos) << s.Error();
    }
    testkit::TempDir dir;
    EXPECT_FALSE(AppSettings::Load(dir.File("settings.json")).Ok());
    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // reads it.
    std::ofstream(dir.File("settings.json")) << "{";
    auto broken = AppSettings::Load(dir.File("settings.json"));
    ASSERT_FALSE(broken.Ok());
    EXPECT_NE(broken.Error().find("settings.json"), std::string::npos);
    std::ofstream(dir.File("settings.json")) << SettingsJson("abcdefgh12345678", "");
    EXPECT_TRUE(AppSettings::Load(dir.File("settings.json")).Ok());
}
