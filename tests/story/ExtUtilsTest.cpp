/*
 * Checks small helpers for absent values, lists, request parameters, number parsing and text
 * replacement, mainly at their edges: null pointers, empty lists, positions out of range and
 * unreadable numbers.
 */
#include <gtest/gtest.h>

#include "story/ExtUtils.h"

TEST(ExtUtilsTest, AbsentValuesAndLists)
{
    std::string empty, text = "x";
    // The cast is needed because a bare nullptr does not say which type is meant.
    EXPECT_TRUE(ExtUtils::IsNullOrEmpty(static_cast<const std::string*>(nullptr)));
    EXPECT_TRUE(ExtUtils::IsNullOrEmpty(&empty));
    EXPECT_FALSE(ExtUtils::IsNullOrEmpty(&text));
    EXPECT_TRUE(ExtUtils::IsNullOrEmpty(std::optional<std::string> {}));

    std::vector<int> list { 1, 2, 3, 4 };
    EXPECT_FALSE(ExtUtils::IsNotEmpty(static_cast<const std::vector<int>*>(nullptr)));
    EXPECT_TRUE(ExtUtils::IsNotEmpty(&list));
    EXPECT_TRUE(ExtUtils::IsNotContains(static_cast<const std::vector<int>*>(nullptr), 1));
    EXPECT_FALSE(ExtUtils::IsNotContains(&list, 3));
    EXPECT_EQ(ExtUtils::Join(list, ","), "1,2,3,4");
    EXPECT_EQ(ExtUtils::Join(list, ",", true), "[1,2,3,4]");
    EXPECT_EQ(ExtUtils::Join(std::vector<int> {}, ",", true), "[]");

    struct Case {
        int start;
        size_t left;
    };
    // With a valid start, size - 1 - start elements go: of four, start 1 removes two, start 0
    // three and start 3 none. A start outside the list changes nothing.
    for (auto c : { Case { 1, 2 }, Case { 0, 1 }, Case { 3, 4 }, Case { 9, 4 }, Case { -1, 4 } }) {
        auto copy = list;
        ExtUtils::RemoveAangeToLast(copy, c.start);
        EXPECT_EQ(copy.size(), c.left) << c.start;
    }

    std::map<std::string, std::string> params;
    // An empty optional adds no key at all, rather than a key with an empty value.
    ExtUtils::AddData(params, "a", std::optional<int> {});
    ExtUtils::AddData(params, "b", 5);
    ExtUtils::AddData(params, "c", std::string("t"));
    EXPECT_EQ(params, (std::map<std::string, std::string> { { "b", "5" }, { "c", "t" } }));

    EXPECT_EQ(ExtUtils::ToLong("1700000000123"), 1700000000123LL);
    // The whole text must be a number in range, so 0 can mean either a real zero or a failure.
    for (const char* bad : { "", "12a", "99999999999999999999", " 1" })
        EXPECT_EQ(ExtUtils::ToLong(bad), 0) << bad;

    std::string s = "aXbXc";
    // The replacement contains the search text, so the scan must continue after what it inserted
    // or it would never end.
    ExtUtils::ReplaceAll(s, "X", "XX");
    EXPECT_EQ(s, "aXXbXXc");
}
