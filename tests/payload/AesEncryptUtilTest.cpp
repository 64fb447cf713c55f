/*
 * Checks AES encryption of text under given keys and under the process-wide key, together with the
 * Base64 layer around it. Encrypt produces cipher blocks and writes them as Base64; Decrypt goes
 * back the same way and reports a reason at the first check that fails. The forms without a key
 * argument depend on SetPayloadKey, which is shared state, so the tests that set a key clear it at
 * their end.
 */
#include <gtest/gtest.h>

#include "net/payload/AesEncryptUtil.h"
#include "net/payload/Base64.h"

namespace {
// The two key texts differ only in letter case, which must be enough to give different keys.
const AesEncryptUtil::Key kKey = AesEncryptUtil::GetHash("abcdefgh12345678");
const AesEncryptUtil::Key kOtherKey = AesEncryptUtil::GetHash("ABCDEFGH12345678");
}

TEST(AesEncryptUtilTest, MatchesOpensslCommandLine)
{
    // `openssl enc -aes-128-ecb -K <md5 of key text> -base64`
    EXPECT_EQ(AesEncryptUtil::Encrypt("hello", kKey), "NaPp6PwpZxQuZj9+EJkI0g==");
    EXPECT_EQ(AesEncryptUtil::Encrypt("", kKey), "Z6QLYhHUlZ3YfeHMpl0qOA==");
}

TEST(AesEncryptUtilTest, BlocksAndPadding)
{
    // The empty text still gets one block of padding; 16 bytes get a whole extra block.
    EXPECT_EQ(AesEncryptUtil::Encrypt("", kKey).size(), 24u);
    // 16 bytes become 32 cipher bytes, which Base64 writes as 44 characters; 15 bytes fit one
    // block of 16, written as 24.
    EXPECT_EQ(AesEncryptUtil::Encrypt("0123456789abcdef", kKey).size(), 44u);
    EXPECT_EQ(AesEncryptUtil::Encrypt("0123456789abcde", kKey).size(), 24u);

    // ECB: equal plain blocks give equal cipher blocks.
    std::string twice = AesEncryptUtil::EncryptBytes("0123456789abcdef0123456789abcdef", kKey);
    // 32 bytes of text plus one block of padding.
    ASSERT_EQ(twice.size(), 48u);
    EXPECT_EQ(twice.substr(0, 16), twice.substr(16, 16));

    for (const std::string& text : std::vector<std::string> { "", "a", "0123456789abcdef", "线索一：书房的钥匙{clue:3}x{/clue}", std::string(1000, 'z') }) {
        auto back = AesEncryptUtil::Decrypt(AesEncryptUtil::Encrypt(text, kKey), kKey);
        ASSERT_TRUE(back.Ok()) << back.Error();
        EXPECT_EQ(back.Value(), text);
    }
}

TEST(AesEncryptUtilTest, BadCipherTextFailsClearly)
{
    std::string good = AesEncryptUtil::Encrypt("0123456789abcdef-more", kKey); // 3 blocks, 64 chars
    std::string flippedLast = good;
    // The changed character lies before the closing equals sign, so the text is still valid Base64
    // and the failure must come from the decrypted block. Choosing between A and B makes sure that
    // it really changes.
    flippedLast[good.size() - 6] = flippedLast[good.size() - 6] == 'A' ? 'B' : 'A';
    struct Case {
        std::string in;
        const char* why;
    };
    // The reasons show which check stops each input: length in characters, then the alphabet, then
    // whole blocks. AAAA is valid Base64 but holds only 3 bytes.
    for (const auto& c : std::vector<Case> {
             { "", "whole AES blocks" },
             { "abc", "multiple of 4" },
             { "!!!!", "invalid character" },
             { "AA==AAAA", "invalid character" },
             { "AAAA", "whole AES blocks" },
             { good.substr(0, good.size() - 4), "whole AES blocks" },
             { good.substr(0, 44) + "A", "multiple of 4" },
             { "{\"role\":[1]}", "invalid character" },
         }) {
        auto r = AesEncryptUtil::Decrypt(c.in, kKey);
        ASSERT_FALSE(r.Ok()) << c.in;
        EXPECT_NE(r.Error().find(c.why), std::string::npos) << c.in << " → " << r.Error();
    }
    // A damaged last block or a wrong key: the padding (or, rarely, UTF-8) check catches it.
    EXPECT_FALSE(AesEncryptUtil::Decrypt(flippedLast, kKey).Ok());
    // Keys and texts are fixed and ECB adds nothing random, so this count is the same on every
    // run.
    int wrongKeyPasses = 0;
    for (int i = 0; i < 200; ++i)
        wrongKeyPasses += AesEncryptUtil::Decrypt(AesEncryptUtil::Encrypt("线索" + std::to_string(i), kKey), kOtherKey).Ok();
    EXPECT_EQ(wrongKeyPasses, 0);
}

TEST(AesEncryptUtilTest, TrailingLineEndOfAFileIsAccepted)
{
    // Only the end of the text is forgiven; Base64::Decode itself refuses a line break in the
    // middle.
    auto r = AesEncryptUtil::Decrypt(AesEncryptUtil::Encrypt("[1]", kKey) + "\r\n", kKey);
    ASSERT_TRUE(r.Ok()) << r.Error();
    EXPECT_EQ(r.Value(), "[1]");
}

TEST(AesEncryptUtilTest, ProcessKeyComesFromSettings)
{
    // Without a key both directions return a failed result instead of output under some default
    // key.
    AesEncryptUtil::SetPayloadKey("");
    EXPECT_FALSE(AesEncryptUtil::HasPayloadKey());
    EXPECT_FALSE(AesEncryptUtil::Encrypt("x").Ok());
    EXPECT_FALSE(AesEncryptUtil::Decrypt("Z6QLYhHUlZ3YfeHMpl0qOA==").Ok());

    AesEncryptUtil::SetPayloadKey("abcdefgh12345678");
    auto e = AesEncryptUtil::Encrypt("hello");
    ASSERT_TRUE(e.Ok());
    EXPECT_EQ(e.Value(), "NaPp6PwpZxQuZj9+EJkI0g==");
    AesEncryptUtil::SetPayloadKey("");
}

TEST(Base64Test, RoundTripsEveryTailLength)
{
    std::string bytes;
    for (int n = 0; n < 40; ++n) {
        std::string text = Base64::Encode(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        auto back = Base64::Decode(text);
        ASSERT_TRUE(back.Ok()) << n;
        EXPECT_EQ(back.Value(), bytes);
        // Adds one byte per round, so lengths 0 to 39 cover each remainder of 3. The cast wraps,
        // giving values across the byte range: n = 2 yields 274, stored as 18.
        bytes += static_cast<char>(n * 37 + 200);
    }
    EXPECT_EQ(Base64::Encode("f"), "Zg==");
    EXPECT_EQ(Base64::Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64::Encode("foo"), "Zm9v");
    // Decoding is strict: wrong padding, the URL alphabet's minus sign and embedded line breaks
    // are all refused.
    for (const char* bad : { "Zg=", "Z===", "Zm9v=", "Zm-v", "Zm9v\nZm9v", "=Zm9" })
        EXPECT_FALSE(Base64::Decode(bad).Ok()) << bad;
}

namespace {
struct ReqSample {
    int chapterid = 3;
    std::string time = "17";
    DS_JSON(chapterid, time)
};
}

TEST(AesEncryptUtilTest, RecordTravelsAsEncryptedCompactJson)
{
    AesEncryptUtil::SetPayloadKey("abcdefgh12345678");
    // The default values 3 and "17" must come back without blanks and in the order named in
    // DS_JSON.
    auto cipher = AesEncryptUtil::EncryptRecord(ReqSample {});
    ASSERT_TRUE(cipher.Ok());
    EXPECT_EQ(AesEncryptUtil::Decrypt(cipher.Value()).ValueOr(""), R"({"chapterid":3,"time":"17"})");
    AesEncryptUtil::SetPayloadKey("");
}
