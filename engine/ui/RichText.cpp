/*
 * Turns label markup into a flat list of characters, each carrying its style and its position in
 * the original text. Parse walks the text once and offers every possible tag to Style, which
 * either updates its open-tag state or refuses, in which case the tag is shown as plain text.
 * StripTags runs the same parse and keeps only the characters, so both agree on what counts as a
 * tag.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "engine/ui/Utf8.h"

namespace engine {

namespace {
    std::string Lower(std::string_view s)
    {
        std::string out(s);
        // tolower is undefined for negative values, which bytes of non-ASCII UTF-8 would be where
        // char is signed.
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return out;
    }

    std::optional<Color> NamedColor(std::string_view name)
    {
        struct Named {
            const char* name;
            Color color;
        };
        static const Named table[] = {
            { "black", { 0, 0, 0, 1 } }, { "white", { 1, 1, 1, 1 } }, { "red", { 1, 0, 0, 1 } },
            { "green", { 0, 0.5f, 0, 1 } }, { "blue", { 0, 0, 1, 1 } }, { "yellow", { 1, 1, 0, 1 } },
            { "cyan", { 0, 1, 1, 1 } }, { "aqua", { 0, 1, 1, 1 } }, { "magenta", { 1, 0, 1, 1 } },
            { "grey", { 0.5f, 0.5f, 0.5f, 1 } }, { "gray", { 0.5f, 0.5f, 0.5f, 1 } }, { "orange", { 1, 0.647f, 0, 1 } },
            { "purple", { 0.5f, 0, 0.5f, 1 } }, { "brown", { 0.647f, 0.165f, 0.165f, 1 } }, { "lime", { 0, 1, 0, 1 } },
            { "navy", { 0, 0, 0.5f, 1 } }, { "silver", { 0.75f, 0.75f, 0.75f, 1 } }, { "teal", { 0, 0.5f, 0.5f, 1 } },
        };
        std::string lower = Lower(name);
        for (auto& n : table)
            if (lower == n.name)
                return n.color;
        return std::nullopt;
    }

    std::string_view Unquote(std::string_view v)
    {
        // The size check keeps a lone quote from matching itself as both ends. Unmatched quotes
        // stay in the value.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            return v.substr(1, v.size() - 2);
        return v;
    }

    // The tags open at the current point. Colours and sizes are stacks, so after a nested blue
    // closes inside a red, the text is red again; bold and italic only need a depth. Each kind is
    // tracked on its own, which lets tags overlap as in <b><i></b></i>. A refused tag leaves all
    // of this unchanged.
    struct Style {
        std::vector<Color> colors;
        std::vector<float> sizes;
        int bold = 0, italic = 0;

        // Applies a tag (the text between < and >); false when it is not a
        // tag we know, so the caller shows it as text.
        bool Apply(std::string_view tag)
        {
            if (tag.empty())
                return false;
            if (tag.front() == '/') {
                std::string name = Lower(tag.substr(1));
                if (name == "color" && !colors.empty())
                    colors.pop_back();
                else if (name == "size" && !sizes.empty())
                    sizes.pop_back();
                else if (name == "b" && bold > 0)
                    --bold;
                else if (name == "i" && italic > 0)
                    --italic;
                else
                    return false;
                return true;
            }
            // Without '=' eq is npos, and substr(0, npos) gives the whole tag as the name.
            auto eq = tag.find('=');
            std::string name = Lower(tag.substr(0, eq));
            // Only b and i may stand without a value; a bare <color> or <size> is refused.
            if (eq == std::string_view::npos) {
                if (name == "b")
                    ++bold;
                else if (name == "i")
                    ++italic;
                else
                    return false;
                return true;
            }
            std::string_view value = Unquote(tag.substr(eq + 1));
            if (name == "color") {
                std::optional<Color> c;
                if (!value.empty() && value.front() == '#')
                    c = Color::ParseHtml(value);
                else
                    c = NamedColor(value);
                if (!c)
                    return false;
                colors.push_back(*c);
                return true;
            }
            if (name == "size") {
                float size = 0;
                // The number must fill the whole value, so "24px" and " 24" are refused. The range
                // test is written as a negation so that NaN, which from_chars can read, fails it
                // too.
                auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
                // Absurd sizes from bad data would ask the font for giant glyphs.
                if (ec != std::errc() || ptr != value.data() + value.size() || !(size > 0 && size <= 1000))
                    return false;
                sizes.push_back(size);
                return true;
            }
            return false;
        }
    };
}

std::vector<StyledChar> RichText::Parse(std::string_view text, bool richText)
{
    std::vector<StyledChar> out;
    // A character takes at least one byte, so the byte count is an upper limit.
    out.reserve(text.size());
    Style style;
    size_t pos = 0;
    uint32_t utf16 = 0;
    while (pos < text.size()) {
        if (richText && text[pos] == '<') {
            size_t end = text.find('>', pos + 1);
            size_t nextOpen = text.find('<', pos + 1);
            // A tag's '>' must come before the next '<'. In "a<b<i>c" the first '<' is therefore
            // shown as text, and <i> is still read as a tag.
            if (end != std::string_view::npos && (nextOpen == std::string_view::npos || nextOpen > end)
                && style.Apply(text.substr(pos + 1, end - pos - 1))) {
                // Skipped tags still count in the source position: in "<b>x" the x has sourceByte
                // 3 and sourceUtf16 3.
                utf16 += static_cast<uint32_t>(utf8::Utf16Length(text.substr(pos, end + 1 - pos)));
                pos = end + 1;
                continue;
            }
        }
        StyledChar c;
        // Both positions are taken before Next moves pos past the character.
        c.sourceByte = static_cast<uint32_t>(pos);
        c.sourceUtf16 = utf16;
        c.code = utf8::Next(text, pos);
        // Code points from 0x10000 up take a surrogate pair in UTF-16.
        utf16 += c.code >= 0x10000 ? 2 : 1;
        // The innermost open colour wins, and likewise the innermost size below.
        if (!style.colors.empty()) {
            c.hasColor = true;
            c.color = style.colors.back();
        }
        if (!style.sizes.empty())
            c.size = style.sizes.back();
        c.bold = style.bold > 0;
        c.italic = style.italic > 0;
        out.push_back(c);
    }
    return out;
}

std::string RichText::StripTags(std::string_view text)
{
    std::string out;
    for (auto& c : Parse(text, true))
        utf8::Append(out, c.code);
    return out;
}

} // namespace engine
