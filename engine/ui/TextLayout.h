#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Alignment.h"
#include "engine/ui/RichText.h"

namespace engine {

// Font measurements the layout needs, in canvas units at a given size.
class ITextMetrics {
public:
    virtual ~ITextMetrics() = default;
    virtual float Advance(char32_t code, float size, bool bold, bool italic) = 0;
    virtual float Ascent(float size) = 0;  // above the baseline, positive
    virtual float Descent(float size) = 0; // below the baseline, positive
};

enum class eTextWrap { Wrap, Overflow };

struct TextSettings {
    float fontSize = 32;
    float width = 0; // wrapping width; <= 0 never wraps
    float height = 0;
    eTextWrap wrap = eTextWrap::Wrap;
    eAlignment alignment = eAlignment::UpperLeft;
    float lineSpacing = 1; // multiplies the line height
};

// Where one character of the text went. Characters that draw nothing (spaces,
// line ends) still get a zero-width box so quad i is always character i.
struct PlacedChar {
    float x = 0;        // left edge, from the text box's left
    float baseline = 0; // from the text box's top, downwards
    float advance = 0;
    float size = 0; // font size used
    int line = 0;
};

struct TextLine {
    int first = 0, count = 0; // characters
    float width = 0;
    float ascent = 0, descent = 0;
    float top = 0; // from the text box's top, downwards
};

// Lines and character places for a styled text in a box. Breaks only where
// the reading rules allow: between CJK characters, at spaces and after
// hyphens in Latin text, never before closing punctuation (。，、；：？！」』）》
// and the like) nor after opening punctuation (「『（《 and the like).
struct TextLayoutResult {
    std::vector<PlacedChar> chars;
    std::vector<TextLine> lines;
    float width = 0, height = 0; // of the laid-out text
};

class TextLayout {
public:
    static TextLayoutResult Layout(const std::vector<StyledChar>& text, const TextSettings& settings, ITextMetrics& metrics);
    // A line may not begin with this character.
    static bool IsNoLineStart(char32_t c);
    // A line may not end with this character.
    static bool IsNoLineEnd(char32_t c);
    // A break is allowed between these two neighbours (ignoring the rules above).
    static bool IsBreakOpportunity(char32_t before, char32_t after);
};

} // namespace engine
