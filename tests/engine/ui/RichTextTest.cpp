/*
 * Checks the rich text parser, which turns tagged text into a flat list of characters, each with
 * its style and its place in the source. Shown joins the characters back into a string, so the
 * tests can see which tags were taken and which stayed as text.
 */
#include <gtest/gtest.h>

#include "engine/ui/RichText.h"
#include "engine/ui/Utf8.h"

using engine::Color;
using engine::RichText;

namespace {
std::string Shown(const std::vector<engine::StyledChar>& chars)
{
    std::string out;
    for (auto& c : chars)
        engine::utf8::Append(out, c.code);
    return out;
}
}

TEST(RichTextTest, ShownTextOfTagsAndNonTags)
{
    struct Case {
        const char* in;
        const char* shown;
    };
    // Parse and StripTags must agree on each row. A tag that is refused stays in full, and its
    // closer then has nothing to close and stays too. In the row with two opening brackets the
    // first is plain text, and parsing goes on at the second, which does start a tag.
    for (auto [in, shown] : std::initializer_list<Case> {
             { "请选择<color=#DB0000>两个或以上的选项</color>，并注意", "请选择两个或以上的选项，并注意" },
             { "<b><i>粗斜</i></b>", "粗斜" },
             { "<size=45>大</size>字", "大字" },
             { "<color=#FF000080>半透明</color>", "半透明" },
             { "<color=red>红</color>", "红" },
             // unknown tags, bad values and stray closers stay as text
             { "<u>下划线</u>", "<u>下划线</u>" },
             { "<color=#GG0000>x</color>", "<color=#GG0000>x</color>" },
             { "<color=#12345>x", "<color=#12345>x" },
             { "<size=abc>x</size>", "<size=abc>x</size>" },
             { "<size=1e30>x</size>", "<size=1e30>x</size>" },
             { "<size=-5>x</size>", "<size=-5>x</size>" },
             { "a</b>b", "a</b>b" },
             { "1 < 2 > 0", "1 < 2 > 0" },
             { "<<b>x</b>", "<x" },
             { "unfinished <b", "unfinished <b" },
             // unclosed tags run to the end
             { "<b>粗体到底", "粗体到底" },
             { "", "" },
         }) {
        EXPECT_EQ(Shown(RichText::Parse(in)), shown) << in;
        EXPECT_EQ(RichText::StripTags(in), shown) << in;
    }
}

TEST(RichTextTest, NestedStylesApplyToTheEnclosedCharactersOnly)
{
    auto chars = RichText::Parse("a<color=#FF0000>b<size=40>c<b>d</b></size>e</color>f<i>g");
    // This has to stop the test on a mismatch, since the loop below indexes want by character and
    // want has seven entries.
    ASSERT_EQ(Shown(chars), "abcdefg");
    Color red { 1, 0, 0, 1 };
    struct Want {
        bool colored;
        float size;
        bool bold, italic;
    };
    // A size of 0 means that no size tag applies. The closing size tag after d brings e back to 0
    // but leaves it red, as the colour tag is still open.
    Want want[] = { { false, 0, false, false }, { true, 0, false, false }, { true, 40, false, false }, { true, 40, true, false },
        { true, 0, false, false }, { false, 0, false, false }, { false, 0, false, true } };
    for (size_t i = 0; i < chars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chars[i].hasColor, want[i].colored);
        // The colour is compared just where a tag has set one.
        if (want[i].colored) {
            EXPECT_EQ(chars[i].color, red);
        }
        EXPECT_EQ(chars[i].size, want[i].size);
        EXPECT_EQ(chars[i].bold, want[i].bold);
        EXPECT_EQ(chars[i].italic, want[i].italic);
    }
}

TEST(RichTextTest, InnerColourWinsAndOuterReturnsAfterItCloses)
{
    auto chars = RichText::Parse("<color=#00FF00>a<color=#0000FFCC>b</color>c</color>");
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[0].color, (Color { 0, 1, 0, 1 }));
    EXPECT_FLOAT_EQ(chars[1].color.b, 1);
    // CC is 204, and 204 / 255 = 0.8.
    EXPECT_NEAR(chars[1].color.a, 0.8f, 0.002f);
    EXPECT_EQ(chars[2].color, (Color { 0, 1, 0, 1 }));
}

TEST(RichTextTest, SourceIndicesPointPastTheTags)
{
    // UTF-16 indices let the text reveal count characters the way story text lengths are counted.
    auto chars = RichText::Parse("<b>中</b>文😀x");
    ASSERT_EQ(chars.size(), 4u);
    // Both indices count the three characters of the opening tag. After 中 they part, since it
    // takes three bytes but one UTF-16 unit.
    EXPECT_EQ(chars[0].sourceByte, 3u);
    EXPECT_EQ(chars[0].sourceUtf16, 3u);
    EXPECT_EQ(chars[1].sourceUtf16, 8u); // after "</b>"
    EXPECT_EQ(chars[2].sourceUtf16, 9u);
    EXPECT_EQ(chars[3].sourceUtf16, 11u); // the emoji took two units
}

TEST(RichTextTest, PlainModeKeepsTagsAsText)
{
    EXPECT_EQ(Shown(RichText::Parse("<b>x</b>", false)), "<b>x</b>");
}
