#include "server/PasswordHash.h"

#include <gtest/gtest.h>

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
             std::string(),
             std::string("pw"),
             std::string("sha1$10$00$00"),
             std::string("pbkdf2-sha256$0$") + good.substr(good.find('$', 15) + 1),
             std::string("pbkdf2-sha256$10$zz$00"),
             good.substr(0, good.size() - 2),
         })
        EXPECT_FALSE(PasswordHash::Verify("pw", stored)) << stored;
}
