/*
 * Checks that in-place parsing gives the same outcome as ordinary parsing, for good and for broken
 * text.
 */
#include <gtest/gtest.h>

#include "engine/json/Json.h"

namespace json = engine::json;

namespace {
struct Node {
    int id = 0;
    std::string text;
    std::vector<int> flags;
    DS_JSON(id, text, flags)
};
}

TEST(JsonParseInPlaceTest, SameResultAsParseWithoutSpareCapacity)
{
    for (std::string text : { std::string(R"([{"id":1,"text":"线索","flags":[1]},{"text":"x","id":2}])"), std::string("[]"),
             std::string(R"([{"id":1},)") }) {
        // Asks for the spare capacity to be dropped, so the parser cannot count on room behind the
        // text.
        std::string tight = text;
        tight.shrink_to_fit();
        auto inPlace = json::ParseInPlace<std::vector<Node>>(tight);
        auto copied = json::Parse<std::vector<Node>>(text);
        // The last input is cut off, so failure must agree as well.
        ASSERT_EQ(inPlace.Ok(), copied.Ok()) << text;
        EXPECT_EQ(tight, text); // the content is untouched
        if (copied.Ok()) {
            // Node has no operator==, so the results are compared as written text.
            EXPECT_EQ(json::Write(inPlace.Value()), json::Write(copied.Value()));
        }
    }
    auto bools = json::Parse<std::vector<bool>>("[true,0,1]");
    ASSERT_TRUE(bools.Ok());
    EXPECT_EQ(bools.Value(), (std::vector<bool> { true, false, true }));
}
