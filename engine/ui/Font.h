#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Result.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/TextLayout.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Where a font face lives: a file and the face's index in a collection.
struct FontFace {
    std::string path;
    int index = 0;
};

// A glyph ready to draw: its place in the atlas and its box in raster pixels.
struct GlyphImage {
    Rect atlasRect; // pixels in the atlas, top-left origin; empty for blank glyphs
    int width = 0, height = 0;
    int atlasGeneration = 0;
};

// The UI's text face through SDL_ttf: the Simplified Chinese face of Noto
// Sans CJK (found through fontconfig), with a fallback face (WenQuanYi Micro
// Hei) for characters the first lacks. Measures in canvas units for layout,
// and renders glyphs at the screen's raster size into a shared atlas, so
// text stays sharp at any window size or pixel density. Use Default() unless
// a setting names other files.
class Font : public ITextMetrics {
public:
    ~Font() override;
    static std::shared_ptr<Font> Default();
    // Replaces what Default() returns (a setting, a test).
    static void SetDefault(std::shared_ptr<Font> font);
    static Result<std::shared_ptr<Font>> Open(FontFace primary, FontFace fallback = {});
    // The file of a family through fontconfig, for a language ("zh-cn").
    static Result<FontFace> Find(const std::string& family, const std::string& lang = "zh-cn");

    float Advance(char32_t code, float size, bool bold, bool italic) override;
    float Ascent(float size) override;
    float Descent(float size) override;
    bool HasGlyph(char32_t code);

    // The glyph rendered white at `pixelSize` pixels, packed in the atlas.
    const GlyphImage& Glyph(char32_t code, int pixelSize, bool bold, bool italic);
    GlyphAtlas& Atlas() { return mAtlas; }
    const FontFace& Primary() const { return mPrimary; }

private:
    Font() = default;
    TTF_Font* Handle(bool fallback, int pixelSize, int style);
    TTF_Font* FaceFor(char32_t code, int pixelSize, int style);

    FontFace mPrimary, mFallback;
    std::map<std::tuple<bool, int, int>, TTF_Font*> mHandles;
    struct Metric {
        float advance;
    };
    std::unordered_map<uint64_t, float> mAdvances; // (code, size, style) -> advance at that size
    std::unordered_map<uint64_t, GlyphImage> mGlyphs;
    std::unordered_map<int, std::pair<float, float>> mVertical; // size -> ascent, descent
    GlyphAtlas mAtlas;
};

} // namespace engine
