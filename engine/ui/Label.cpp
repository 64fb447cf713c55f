/*
 * Turns text into glyph quads in stages: RichText parses it into mStyled, TextLayout places the
 * characters, and OnPopulateMesh draws them from the font's atlas. mStyled, mLayout.chars and
 * mChars run in parallel, with one character under the same index in each. EnsureLayout refreshes
 * the first two stages on demand, and queries such as LineCount and CaretPosition call it before
 * reading. The setters only compare and call MarkTextDirty, so several changes in a row cost one
 * layout.
 */
#include "engine/ui/Label.h"

#include <cmath>

#include "engine/ui/UISystem.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {
    bool DrawsNothing(char32_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == 0x3000; }
}

Label::Label()
    : mFont(Font::Default())
{
    raycastTarget = false; // text rarely takes taps; its button does
}

void Label::MarkTextDirty()
{
    mLayoutValid = false;
    mPreferredWidth = -1;
    ++mTextVersion;
    SetVerticesDirty();
}

void Label::SetText(std::string text)
{
    if (text == mText)
        return;
    mText = std::move(text);
    MarkTextDirty();
}

void Label::SetFontSize(float size)
{
    if (size != mSettings.fontSize && size > 0) {
        mSettings.fontSize = size;
        MarkTextDirty();
    }
}

void Label::SetAlignment(eAlignment alignment)
{
    if (alignment != mSettings.alignment) {
        mSettings.alignment = alignment;
        MarkTextDirty();
    }
}

void Label::SetWrap(eTextWrap wrap)
{
    if (wrap != mSettings.wrap) {
        mSettings.wrap = wrap;
        MarkTextDirty();
    }
}

void Label::SetLineSpacing(float spacing)
{
    if (spacing != mSettings.lineSpacing) {
        mSettings.lineSpacing = spacing;
        MarkTextDirty();
    }
}

void Label::SetRichText(bool rich)
{
    if (rich != mRich) {
        mRich = rich;
        MarkTextDirty();
    }
}

void Label::SetBold(bool bold)
{
    if (bold != mBold) {
        mBold = bold;
        MarkTextDirty();
    }
}

void Label::SetFont(std::shared_ptr<Font> font)
{
    if (!font)
        font = Font::Default();
    if (font != mFont) {
        mFont = std::move(font);
        MarkTextDirty();
    }
}

float Label::LineHeight() const { return mFont->Ascent(mSettings.fontSize) + mFont->Descent(mSettings.fontSize); }

void Label::EnsureLayout()
{
    Vec2 size = GetNode() ? GetNode()->Rect().computedSize : Vec2 {};
    if (mLayoutValid && size.x == mLayoutWidth && size.y == mLayoutHeight)
        return;
    // A change of size alone keeps the parsed characters and only lays them out again.
    if (!mLayoutValid) {
        mStyled = RichText::Parse(mText, mRich);
        if (mBold)
            for (auto& c : mStyled)
                c.bold = true;
    }
    TextSettings s = mSettings;
    s.width = size.x;
    s.height = size.y;
    mLayout = TextLayout::Layout(mStyled, s, *mFont);
    mLayoutWidth = size.x;
    mLayoutHeight = size.y;
    mLayoutValid = true;
    Rect r = LocalRect();
    mChars.resize(mStyled.size());
    for (size_t i = 0; i < mStyled.size(); ++i) {
        auto& pc = mLayout.chars[i];
        auto& line = mLayout.lines[pc.line];
        auto& lc = mChars[i];
        lc.code = mStyled[i].code;
        lc.sourceByte = mStyled[i].sourceByte;
        lc.sourceUtf16 = mStyled[i].sourceUtf16;
        lc.line = pc.line;
        // The layout measures down from the top, while own space goes up. With YMax 50, line top
        // 10, ascent 16 and descent 4, top is 40 and the box runs from y 20 to 40.
        float top = r.YMax() - line.top;
        lc.box = { r.x + pc.x, top - line.ascent - line.descent, pc.advance, line.ascent + line.descent };
    }
}

float Label::PreferredWidth()
{
    if (mPreferredWidth < 0) {
        // Only the parsed text is needed, so a layout made for an old size will do. The width is
        // then measured without limit or wrapping and kept until MarkTextDirty resets it to -1.
        if (!mLayoutValid)
            EnsureLayout();
        TextSettings s = mSettings;
        s.width = 0;
        s.wrap = eTextWrap::Overflow;
        mPreferredWidth = TextLayout::Layout(mStyled, s, *mFont).width;
    }
    return mPreferredWidth;
}

// Depends on the node's current width when the text wraps, so a caller that changes the width must
// store it on the node before asking.
float Label::PreferredHeight()
{
    EnsureLayout();
    return mLayout.height;
}

const std::vector<LabelChar>& Label::Characters()
{
    EnsureLayout();
    return mChars;
}

int Label::LineCount()
{
    EnsureLayout();
    return static_cast<int>(mLayout.lines.size());
}

std::string Label::DisplayText()
{
    EnsureLayout();
    std::string out;
    for (auto& c : mStyled)
        utf8::Append(out, c.code);
    return out;
}

// Gives the bottom-left corner of the character at the index, in own space. A negative index uses
// the first character, one past the end the right edge of the last, and empty text a spot on the
// top line set by the alignment.
Vec2 Label::CaretPosition(int index)
{
    EnsureLayout();
    Rect r = LocalRect();
    if (mChars.empty()) {
        float x = r.x + (r.width) * HorizontalFraction(mSettings.alignment);
        return { x, r.YMax() - LineHeight() };
    }
    if (index < int(mChars.size()))
        return mChars[std::max(index, 0)].box.Min();
    auto& last = mChars.back().box;
    return { last.XMax(), last.y };
}

Texture* Label::MainTexture() { return mFont->Atlas().GetTexture().get(); }

bool Label::NeedsRebuild()
{
    // mBuiltGeneration holds the atlas's Version(), not its Generation(). The text layout stays
    // valid here, so only the mesh is made again.
    return mBuiltGeneration != mFont->Atlas().Version() || mBuiltScale != UISystem::Instance().CanvasScale();
}

void Label::OnPopulateMesh(UIMesh& mesh)
{
    EnsureLayout();
    float scale = UISystem::Instance().CanvasScale();
    auto& atlas = mFont->Atlas();
    Color base = GetColor();
    for (int attempt = 0; attempt < 2; ++attempt) {
        mesh.Clear();
        int generation = atlas.Generation();
        mesh.vertices.reserve(mChars.size() * 4);
        mesh.indices.reserve(mChars.size() * 6);
        for (size_t i = 0; i < mChars.size(); ++i) {
            auto& sc = mStyled[i];
            auto& lc = mChars[i];
            auto& pc = mLayout.chars[i];
            // A colour from rich text replaces the label's but still follows its fade: alpha 0.5
            // in a label at 0.5 gives 0.25.
            Color c = sc.hasColor ? sc.color.WithAlpha(sc.color.a * base.a) : base;
            Color32 c32 = Color32::From(c);
            float baselineY = lc.box.y + mLayout.lines[pc.line].descent;
            if (DrawsNothing(sc.code)) {
                // An empty quad keeps one quad per character, so a modifier can find character i
                // at quad i.
                mesh.AddQuad({ lc.box.x, baselineY }, { lc.box.x, baselineY }, c32);
                continue;
            }
            // Glyphs are rasterised at the size they cover on screen.
            int px = std::max(1, int(std::lround(pc.size * scale)));
            const GlyphImage& g = mFont->Glyph(sc.code, px, sc.bold, sc.italic);
            if (g.atlasRect.IsEmpty()) {
                mesh.AddQuad({ lc.box.x, baselineY }, { lc.box.x, baselineY }, c32);
                continue;
            }
            // Taken from the rounded px and not from scale: size 15 at scale 1.5 gives 23 pixels
            // and k = 1.533, so the quad comes back to the right size in canvas units.
            float k = float(px) / pc.size; // raster pixels per canvas unit for this glyph
            float ascentPx = mFont->Ascent(float(px));
            float top = baselineY + ascentPx / k;
            Vec2 mn { lc.box.x, top - g.height / k };
            Vec2 mx { lc.box.x + g.width / k, top };
            mesh.AddQuad(mn, mx, c32, g.atlasRect.Min(), g.atlasRect.Max());
        }
        if (atlas.Generation() == generation)
            break;
        // The atlas filled up and started over part-way: place every glyph again.
    }
    // Glyph places are in atlas pixels until the atlas's size is known.
    const float atlasSize = float(atlas.Size());
    for (auto& v : mesh.vertices)
        v.uv = v.uv / atlasSize;
    // Read after the glyph calls, because a version raised by them would otherwise make the next
    // GetMesh rebuild once more.
    mBuiltGeneration = atlas.Version();
    mBuiltScale = scale;
}

} // namespace engine
