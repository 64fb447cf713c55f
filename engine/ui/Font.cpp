/*
 * Finds font files through fontconfig, measures characters and renders them into the atlas through
 * SDL_ttf. Both measuring and rendering get their face from Handle, which opens it on first use
 * and switches it to the wanted size and style; FaceFor chooses between primary and fallback for a
 * character. As one face serves every size, a pointer from Handle keeps its settings only until
 * the next Handle call for that face. Advances, line metrics and glyph pictures are cached in
 * maps.
 */
#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <fontconfig/fontconfig.h>

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {
    // Runs TTF_Init once, on the first call. A failure is remembered too, so later calls return
    // false without trying again.
    bool EnsureTtf()
    {
        static bool ok = TTF_Init() == 0;
        return ok;
    }

    std::shared_ptr<Font>& DefaultSlot()
    {
        static std::shared_ptr<Font> font;
        return font;
    }

    int StyleOf(bool bold, bool italic) { return (bold ? TTF_STYLE_BOLD : 0) | (italic ? TTF_STYLE_ITALIC : 0); }
    // Rounds to whole pixels, at least 1, so the divisions by this size in Advance, Ascent and
    // Descent never divide by zero: 13.4 gives 13, 0.2 gives 1.
    int LayoutSize(float size) { return std::max(1, int(std::lround(size))); }

    // The pixel size and style each open face is set to now. Never freed:
    // a font kept in a static outlives every other static.
    std::map<TTF_Font*, std::pair<int, int>>& HandleState()
    {
        static auto* state = new std::map<TTF_Font*, std::pair<int, int>>();
        return *state;
    }
}

Font::~Font()
{
    for (auto& [key, handle] : mHandles)
        if (handle) {
            // Erased as well as closed, so the shared map keeps no entry for a freed pointer.
            HandleState().erase(handle);
            TTF_CloseFont(handle);
        }
}

Result<FontFace> Font::Find(const std::string& family, const std::string& lang)
{
    if (!FcInit())
        return Result<FontFace>::Fail("fontconfig is not available");
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!lang.empty())
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    // FcFontMatch expects the configuration's rules and then the defaults to be filled in first.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return Result<FontFace>::Fail("no font for " + family);
    FcChar8* file = nullptr;
    FcChar8* matchedFamily = nullptr;
    int index = 0;
    FontFace face;
    bool sameFamily = false;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        face.path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
        face.index = index;
    // A face can carry several family names, for instance one per language, so each is compared.
    // The comparison is exact, including case.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &matchedFamily) == FcResultMatch; ++i)
        if (family == reinterpret_cast<const char*>(matchedFamily))
            sameFamily = true;
    // The strings read above belong to the pattern; face.path already holds its own copy.
    FcPatternDestroy(match);
    // fontconfig always answers with something; another family is no answer.
    if (face.path.empty() || !sameFamily)
        return Result<FontFace>::Fail("font family not installed: " + family);
    return face;
}

Result<std::shared_ptr<Font>> Font::Open(FontFace primary, FontFace fallback)
{
    if (!EnsureTtf())
        return Result<std::shared_ptr<Font>>::Fail(std::string("SDL_ttf: ") + TTF_GetError());
    std::shared_ptr<Font> font(new Font());
    font->mPrimary = std::move(primary);
    font->mFallback = std::move(fallback);
    // Opening the primary here reports a bad file at once. The fallback is opened on first need,
    // and its failure raises no error.
    if (!font->Handle(false, 32, 0))
        return Result<std::shared_ptr<Font>>::Fail("cannot open font " + font->mPrimary.path + ": " + TTF_GetError());
    return font;
}

std::shared_ptr<Font> Font::Default()
{
    auto& slot = DefaultSlot();
    if (slot)
        return slot;
    auto primary = Find("Noto Sans CJK SC");
    auto fallback = Find("WenQuanYi Micro Hei");
    // With only the second family installed, it serves as both primary and fallback.
    if (!primary && fallback)
        primary = fallback;
    if (primary) {
        auto opened = Open(primary.Value(), fallback ? fallback.Value() : FontFace {});
        if (opened) {
            slot = opened.Value();
            return slot;
        }
        Log::Error(opened.Error());
    } else {
        Log::Error("没有找到中文字体: " + primary.Error());
    }
    // Without a font file text still lays out (with estimated widths) and draws nothing.
    slot.reset(new Font());
    // Kept in the slot, so later calls repeat neither the search nor the logged error.
    return slot;
}

void Font::SetDefault(std::shared_ptr<Font> font) { DefaultSlot() = std::move(font); }

TTF_Font* Font::Handle(bool fallback, int pixelSize, int style)
{
    const FontFace& face = fallback ? mFallback : mPrimary;
    if (face.path.empty() || !EnsureTtf())
        return nullptr;
    // One open face per file, set to the size and style asked for: each open
    // face holds its own copy of the font's tables (tens of MiB for a CJK
    // face), and every size and style is drawn from the same outlines.
    // Glyphs, advances and line metrics are kept by size above, so switching
    // costs little.
    auto key = std::make_tuple(fallback, 0, 0);
    TTF_Font* f = nullptr;
    if (auto it = mHandles.find(key); it != mHandles.end()) {
        f = it->second;
    } else {
        f = TTF_OpenFontIndex(face.path.c_str(), pixelSize, face.index);
        if (f)
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        // A failed open is stored as null, so this Font does not try the file again.
        mHandles[key] = f;
        if (f)
            HandleState()[f] = { pixelSize, 0 };
    }
    if (!f)
        return nullptr;
    auto& state = HandleState()[f];
    if (state.first != pixelSize) {
        TTF_SetFontSize(f, pixelSize);
        state.first = pixelSize;
    }
    if (state.second != style) {
        TTF_SetFontStyle(f, style);
        state.second = style;
    }
    return f;
}

// When neither face has the character the primary is returned, so its missing-glyph picture is
// used. Null means the primary did not open and the fallback cannot help either.
TTF_Font* Font::FaceFor(char32_t code, int pixelSize, int style)
{
    TTF_Font* primary = Handle(false, pixelSize, style);
    if (primary && TTF_GlyphIsProvided32(primary, code))
        return primary;
    if (TTF_Font* fb = Handle(true, pixelSize, style); fb && TTF_GlyphIsProvided32(fb, code))
        return fb;
    return primary;
}

bool Font::HasGlyph(char32_t code)
{
    TTF_Font* primary = Handle(false, 32, 0);
    TTF_Font* fb = Handle(true, 32, 0);
    return (primary && TTF_GlyphIsProvided32(primary, code)) || (fb && TTF_GlyphIsProvided32(fb, code));
}

float Font::Advance(char32_t code, float size, bool bold, bool italic)
{
    int px = LayoutSize(size);
    int style = StyleOf(bold, italic);
    // Code points need 21 bits, so the size starts at bit 21 and the style at bit 40. Sizes below
    // 524288 cannot run into the style.
    uint64_t key = uint64_t(code) | (uint64_t(px) << 21) | (uint64_t(style) << 40);
    float advance;
    if (auto it = mAdvances.find(key); it != mAdvances.end()) {
        advance = it->second;
    } else {
        int adv = 0;
        TTF_Font* f = FaceFor(code, px, style);
        // Without metrics the width is estimated: a full em from U+2E80 up, half an em below it.
        // At 20 pixels that is 20 for U+4E2D and 10 for the letter A.
        if (f && TTF_GlyphMetrics32(f, code, nullptr, nullptr, nullptr, nullptr, &adv) == 0)
            advance = float(adv);
        else
            advance = (code >= 0x2E80 ? 1.0f : 0.5f) * px;
        mAdvances[key] = advance;
    }
    // Scales from the rounded size back to the asked one: 13 measured at 13 pixels becomes 13.4
    // for size 13.4.
    return advance * size / px;
}

float Font::Ascent(float size)
{
    int px = LayoutSize(size);
    auto it = mVertical.find(px);
    if (it == mVertical.end()) {
        TTF_Font* f = Handle(false, px, 0);
        // SDL_ttf gives the descent as a negative number, so it is negated to be stored as a
        // positive distance. Without a face, 20 pixels gives about 23.2 and 5.8.
        std::pair<float, float> v = f ? std::pair<float, float>(float(TTF_FontAscent(f)), float(-TTF_FontDescent(f)))
                                      : std::pair<float, float>(px * 1.16f, px * 0.29f);
        it = mVertical.emplace(px, v).first;
    }
    return it->second.first * size / px;
}

float Font::Descent(float size)
{
    // Called to fill mVertical for this size; otherwise the lookup below would insert zeros.
    Ascent(size);
    int px = LayoutSize(size);
    return mVertical[px].second * size / px;
}

const GlyphImage& Font::Glyph(char32_t code, int pixelSize, bool bold, bool italic)
{
    int style = StyleOf(bold, italic);
    uint64_t key = uint64_t(code) | (uint64_t(pixelSize) << 21) | (uint64_t(style) << 40);
    auto it = mGlyphs.find(key);
    // An entry from an earlier generation has lost its place in the atlas and is rendered again.
    if (it != mGlyphs.end() && it->second.atlasGeneration == mAtlas.Generation())
        return it->second;
    GlyphImage img;
    img.atlasGeneration = mAtlas.Generation();
    if (TTF_Font* f = FaceFor(code, pixelSize, style)) {
        SDL_Surface* s = TTF_RenderGlyph32_Blended(f, code, SDL_Color { 255, 255, 255, 255 });
        if (s) {
            img.width = s->w;
            img.height = s->h;
            img.atlasRect = mAtlas.Add(s);
            // A full atlas started over while adding: earlier glyphs are gone,
            // this one is the first of the new generation.
            img.atlasGeneration = mAtlas.Generation();
            SDL_FreeSurface(s);
        }
    }
    // Blank or failed glyphs are cached too, with an empty rectangle. The reference survives
    // growth of the map, but a later call for the same key may overwrite its contents.
    return mGlyphs[key] = img;
}

} // namespace engine
