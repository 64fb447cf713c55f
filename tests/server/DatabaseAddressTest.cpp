// Database addresses in messages and logs never show a password.
#include <gtest/gtest.h>

#include "server/Database.h"

using server::Database;

// Both functions run on every address, because they have to agree: one without a password must
// come back unchanged.
TEST(DatabaseAddressTest, APasswordIsFoundAndHiddenWhereverTheAddressCarriesIt)
{
    struct Case {
        const char* address;
        bool hasPassword;
        const char* shown;
    };
    // In the p@ss row the password reaches to the last @ before the host; stopping at the first
    // would leave "ss" in the shown text. In the query form it ends at the next &, and the
    // parameters around it stay readable.
    for (const auto& [address, hasPassword, shown] : std::vector<Case> {
             { "sqlite:/var/lib/story/story.sqlite", false, "sqlite:/var/lib/story/story.sqlite" },
             { "postgresql://story@db:5432/story", false, "postgresql://story@db:5432/story" },
             { "postgresql://story:pa55@db:5432/story", true, "postgresql://story:***@db:5432/story" },
             { "postgresql://story:p@ss@db/story", true, "postgresql://story:***@db/story" },
             { "postgresql://db/story?user=story&password=pa55&sslmode=require", true,
                 "postgresql://db/story?user=story&password=***&sslmode=require" },
             { "postgres://db:5432/story?connect_timeout=5", false, "postgres://db:5432/story?connect_timeout=5" },
         }) {
        EXPECT_EQ(Database::HasPassword(address), hasPassword) << address;
        EXPECT_EQ(Database::Redacted(address), shown) << address;
    }
}
