/*
 * Turns styled characters into lines and pen positions in three passes: measure each advance, cut
 * the text into ranges, then place the ranges. The line height comes from the tallest ascent and
 * descent on each line, and alignment is applied last, once the total height and widest line are
 * known. Nothing is kept between calls; the advances measured first serve both the breaking and
 * the placing.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>

namespace engine {

namespace {
    bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }

    // Scripts written without spaces: any two neighbours may be split.
    bool IsCJK(char32_t c)
    {
        return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
            || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF)
            || (c >= 0x2014 && c <= 0x2026);
    }
}

bool TextLayout::IsNoLineStart(char32_t c)
{
    static constexpr char32_t set[] = {
        U'。', U'，', U'、', U'；', U'：', U'？', U'！', U'」', U'』', U'）', U'》', U'〉', U'】', U'〕', U'〗', U'〙',
        U'〛', U'．', U'”', U'’', U'…', U'·', U'～', U'ー', U'｝', U'］', U'〞',
        U',', U'.', U';', U':', U'?', U'!', U')', U']', U'}', U'%',
    };
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

bool TextLayout::IsNoLineEnd(char32_t c)
{
    static constexpr char32_t set[] = {
        U'「', U'『', U'（', U'《', U'〈', U'【', U'〔', U'〖', U'〘', U'〚', U'“', U'‘', U'｛', U'［', U'〝',
        U'(', U'[', U'{',
    };
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

bool TextLayout::IsBreakOpportunity(char32_t before, char32_t after)
{
    // Tested before the other rules, so a break falls after a run of spaces and never inside or
    // before it.
    if (IsSpace(after))
        return false; // spaces hang at the line's end
    if (IsSpace(before))
        return true;
    if (IsCJK(before) || IsCJK(after))
        return true;
    return before == '-';
}

TextLayoutResult TextLayout::Layout(const std::vector<StyledChar>& text, const TextSettings& s, ITextMetrics& metrics)
{
    TextLayoutResult out;
    size_t n = text.size();
    out.chars.resize(n);
    std::vector<float> adv(n);
    auto sizeOf = [&](size_t i) { return text[i].size > 0 ? text[i].size : s.fontSize; };
    for (size_t i = 0; i < n; ++i) {
        char32_t c = text[i].code;
        adv[i] = (c == '\n' || c == '\r') ? 0 : metrics.Advance(c, sizeOf(i), text[i].bold, text[i].italic);
    }
    bool wrap = s.wrap == eTextWrap::Wrap && s.width > 0;

    // Where to break when character `i` does not fit on the line begun at
    // `start`: the latest allowed place. When the whole line is one unbreakable
    // run (a long word, a pile of punctuation on a narrow line), closing
    // punctuation hangs past the edge rather than starting the next line, and
    // opening punctuation goes down with what follows it.
    auto findBreak = [&](size_t start, size_t i) {
        // Starts at `i` itself and walks back. In "ab cd" with `d` not fitting (i = 4), c|d is
        // refused and space|c is accepted, so 3 is returned.
        for (size_t b = i; b > start; --b) {
            char32_t prev = text[b - 1].code, cur = text[b].code;
            if (IsBreakOpportunity(prev, cur) && !IsNoLineStart(cur) && !IsNoLineEnd(prev))
                return b;
        }
        size_t hang = i;
        while (hang < n && IsNoLineStart(text[hang].code))
            ++hang;
        if (hang > i)
            return hang;
        // Stops at start + 1 at the lowest, so the line keeps at least one character and the
        // caller's loop moves forward.
        size_t b = i;
        while (b - 1 > start && IsNoLineEnd(text[b - 1].code))
            --b;
        return b;
    };

    std::vector<std::pair<size_t, size_t>> ranges; // [first, end)
    size_t start = 0;
    float x = 0;
    for (size_t i = 0; i < n;) {
        char32_t c = text[i].code;
        if (c == '\n') {
            ranges.push_back({ start, i + 1 });
            start = i + 1;
            x = 0;
            ++i;
            continue;
        }
        // The first character of a line is accepted however wide it is, and a space never starts a
        // wrap. The small tolerance keeps rounding in the summed advances from breaking a line
        // that fits exactly.
        if (wrap && i > start && !IsSpace(c) && x + adv[i] > s.width + 0.001f) {
            size_t b = findBreak(start, i);
            ranges.push_back({ start, b });
            start = b;
            x = 0;
            if (b > i) {
                i = b; // hung punctuation stays on the line just ended
                continue;
            }
            // Characters from `b` up to `i` move to the new line, so their advances are counted
            // again before `i` is retried. With width 40 and advances of 10, "ab cd" overflows at
            // `d`; the break is at `c`, x becomes 10, and `d` then fits.
            for (size_t k = b; k < i; ++k)
                x += adv[k];
            continue;
        }
        x += adv[i];
        ++i;
    }
    // Pushed even when empty, so empty text has one line and a final '\n' is followed by an empty
    // one.
    ranges.push_back({ start, n });

    float top = 0;
    for (size_t li = 0; li < ranges.size(); ++li) {
        auto [first, end] = ranges[li];
        TextLine line;
        line.first = int(first);
        line.count = int(end - first);
        float asc = 0, desc = 0;
        bool any = false;
        float pen = 0, visibleWidth = 0;
        for (size_t i = first; i < end; ++i) {
            float size = sizeOf(i);
            asc = std::max(asc, metrics.Ascent(size));
            desc = std::max(desc, metrics.Descent(size));
            any = true;
            // The pen counts every advance, but the width stops at the last visible character: "ab
            // " with advances of 10 is 20 wide, so hanging spaces don't shift aligned text.
            pen += adv[i];
            if (!IsSpace(text[i].code) && text[i].code != '\n')
                visibleWidth = pen;
        }
        // A line without characters has no sizes of its own and takes its height from the default
        // font size.
        if (!any) {
            asc = metrics.Ascent(s.fontSize);
            desc = metrics.Descent(s.fontSize);
        }
        line.ascent = asc;
        line.descent = desc;
        line.width = visibleWidth;
        line.top = top;
        // Spacing scales the whole line height, the last line's included: ascent 24 and descent 8
        // at 1.5 move the next top by 48.
        top += (asc + desc) * s.lineSpacing;
        out.lines.push_back(line);
        out.width = std::max(out.width, visibleWidth);
    }
    out.height = top;

    // Without a set width, lines align against the widest one. Without a set height there is no
    // vertical shift; text taller than the box makes the difference negative and moves up by the
    // same fraction.
    float boxWidth = s.width > 0 ? s.width : out.width;
    float yOffset = s.height > 0 ? (s.height - out.height) * VerticalFraction(s.alignment) : 0;
    float hFrac = HorizontalFraction(s.alignment);
    for (size_t li = 0; li < out.lines.size(); ++li) {
        auto& line = out.lines[li];
        line.top += yOffset;
        float pen = (boxWidth - line.width) * hFrac;
        for (int i = line.first; i < line.first + line.count; ++i) {
            auto& pc = out.chars[i];
            pc.x = pen;
            pc.baseline = line.top + line.ascent;
            pc.advance = adv[i];
            pc.size = sizeOf(i);
            pc.line = int(li);
            pen += adv[i];
        }
    }
    return out;
}

} // namespace engine
