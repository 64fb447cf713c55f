/*
 * Checks MD5 digests of texts against known values, and file digests against the digest of the
 * same content in memory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "net/payload/MD5Utils.h"
#include "tests/testkit/TestApp.h"

TEST(MD5UtilsTest, LowercaseHexWithLeadingZeros)
{
    EXPECT_EQ(MD5Utils::Md5Encryp(""), "d41d8cd98f00b204e9800998ecf8427e");
    // MD5("a") begins with the byte 0x0c: both digits are written.
    EXPECT_EQ(MD5Utils::Md5Encryp("a"), "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(MD5Utils::Md5Encryp("线索").size(), 32u);
}

TEST(MD5UtilsTest, FileDigestEqualsTextDigest)
{
    testkit::TempDir dir;
    std::string content(200000, 'q');
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(dir.File("f.bin"), std::ios::binary) << content;
    auto digest = MD5Utils::Md5OfFile(dir.File("f.bin"));
    ASSERT_TRUE(digest.Ok());
    EXPECT_EQ(digest.Value(), MD5Utils::Md5Encryp(content));
    // A file that cannot be opened gives a failed result.
    EXPECT_FALSE(MD5Utils::Md5OfFile(dir.File("missing")).Ok());
}
