#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// One shown character of a label's text with the style its tags gave it.
struct StyledChar {
    char32_t code = 0;
    uint32_t sourceByte = 0;  // where it starts in the text (bytes)
    uint32_t sourceUtf16 = 0; // the same in UTF-16 units
    Color color;              // meaningful when hasColor
    bool hasColor = false;
    float size = 0; // 0: the label's size
    bool bold = false;
    bool italic = false;
};

// Reads the label markup: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=name>,
// <size=N>, <b>, <i> and their closing tags, nested in any order. Anything
// that is not one of these tags (an unknown tag, a bad value, a closing tag
// with nothing open) stays as text; a tag left open runs to the end.
class RichText {
public:
    static std::vector<StyledChar> Parse(std::string_view text, bool richText = true);
    // The text as shown: tags removed.
    static std::string StripTags(std::string_view text);
};

} // namespace engine
