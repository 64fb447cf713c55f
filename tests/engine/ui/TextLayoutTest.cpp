#include <gtest/gtest.h>

#include "engine/ui/TextLayout.h"
#include "engine/ui/Utf8.h"

using namespace engine;

namespace {
// Every character one font size wide (Latin half that), so line breaks are exact.
class FixedMetrics : public ITextMetrics {
public:
    float Advance(char32_t c, float size, bool, bool) override { return c < 0x2E80 ? size / 2 : size; }
    float Ascent(float size) override { return size * 0.8f; }
    float Descent(float size) override { return size * 0.2f; }
};

std::vector<std::string> Lines(const std::string& text, float width, float size = 10)
{
    FixedMetrics m;
    TextSettings s;
    s.fontSize = size;
    s.width = width;
    auto chars = RichText::Parse(text);
    auto r = TextLayout::Layout(chars, s, m);
    std::vector<std::string> out;
    for (auto& line : r.lines) {
        std::string l;
        for (int i = line.first; i < line.first + line.count; ++i)
            if (chars[i].code != '\n')
                utf8::Append(l, chars[i].code);
        out.push_back(l);
    }
    return out;
}
}

TEST(TextLayoutTest, ChineseLineBreakingRules)
{
    using L = std::vector<std::string>;
    struct Case {
        const char* text;
        float width; // in characters of 10 units
        L lines;
    };
    for (auto& c : std::initializer_list<Case> {
             { "一二三四五六", 4, L { "一二三四", "五六" } },
             // closing punctuation would start a line: the character before it moves down too
             { "一二三四。五六", 4, L { "一二三", "四。五六" } },
             { "一二三四，」五", 4, L { "一二三", "四，」五" } },
             { "一二三四！", 4, L { "一二三", "四！" } },
             // opening punctuation would end a line: it moves down
             { "一二三「四五", 4, L { "一二三", "「四五" } },
             { "一二《三四五", 3, L { "一二", "《三四", "五" } },
             { "一二三（四五", 4, L { "一二三", "（四五" } },
             // fits exactly: no break
             { "一二三四", 4, L { "一二三四" } },
             // Latin words break at spaces, the space stays at the line end
             { "ab cd ef", 1.5f, L { "ab ", "cd ", "ef" } },
             // a word longer than the line breaks where it must
             { "abcdefgh", 2, L { "abcd", "efgh" } },
             // hard line breaks
             { "一\n二", 10, L { "一", "二" } },
             { "一\n\n二", 10, L { "一", "", "二" } },
         }) {
        EXPECT_EQ(Lines(c.text, c.width * 10), c.lines) << c.text;
    }
}

TEST(TextLayoutTest, NoLineStartsWithClosingOrEndsWithOpeningPunctuation)
{
    // A long paragraph at many widths: the rules hold at every break.
    std::string text = "“你确定吗？”他问道。「我看见了，」她说，「就在那里（书房）。」《侦探》第一章：雨夜、钟声；谁？！";
    for (int width = 3; width <= 20; ++width) {
        auto lines = Lines(text, width * 10.0f);
        for (size_t i = 0; i < lines.size(); ++i) {
            auto cps = utf8::Decode(lines[i]);
            ASSERT_FALSE(cps.empty()) << width;
            if (i > 0) {
                EXPECT_FALSE(TextLayout::IsNoLineStart(cps.front())) << "width " << width << " line " << lines[i];
            }
            if (i + 1 < lines.size()) {
                EXPECT_FALSE(TextLayout::IsNoLineEnd(cps.back())) << "width " << width << " line " << lines[i];
            }
        }
    }
}

TEST(TextLayoutTest, AlignmentPlacesLinesInTheBox)
{
    FixedMetrics m;
    TextSettings s;
    s.fontSize = 10;
    s.width = 100;
    s.height = 50;
    auto chars = RichText::Parse("一二");
    struct Case {
        eAlignment a;
        float x, baseline;
    };
    for (auto c : std::initializer_list<Case> {
             { eAlignment::UpperLeft, 0, 8 },
             { eAlignment::MiddleCenter, 40, 28 },
             { eAlignment::LowerRight, 80, 48 },
         }) {
        s.alignment = c.a;
        auto r = TextLayout::Layout(chars, s, m);
        EXPECT_FLOAT_EQ(r.chars[0].x, c.x) << int(c.a);
        EXPECT_FLOAT_EQ(r.chars[0].baseline, c.baseline) << int(c.a);
    }
}

TEST(TextLayoutTest, LargerCharactersMakeTallerLinesAndWider)
{
    FixedMetrics m;
    TextSettings s;
    s.fontSize = 10;
    auto r = TextLayout::Layout(RichText::Parse("a<size=30>大</size>\nb"), s, m);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_FLOAT_EQ(r.lines[0].ascent, 24);
    EXPECT_FLOAT_EQ(r.lines[1].top, 30);
    EXPECT_FLOAT_EQ(r.width, 35);
    EXPECT_FLOAT_EQ(r.height, 40);
}
