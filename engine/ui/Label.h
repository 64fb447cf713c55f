#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Alignment.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

namespace engine {

// Where a shown character of a label came from and where it was placed.
// Quad i of the label's mesh (vertices 4i..4i+3) is character i.
struct LabelChar {
    char32_t code = 0;
    uint32_t sourceByte = 0;  // in Text()
    uint32_t sourceUtf16 = 0; // in Text(), UTF-16 units
    int line = 0;
    Rect box; // own space: the character's cell (advance × line height)
};

// A text label: rich-text tags, wrapping with the Chinese line-breaking rules,
// alignment, one quad per shown character with per-vertex colours. Effects
// (text reveal, gradient) are mesh modifiers on the same node; they change
// vertex colours without laying the text out again. The label's colour is
// the colour of untagged text, and its alpha fades tagged text too.
class Label : public Graphic {
public:
    Label();

    const std::string& Text() const { return mText; }
    void SetText(std::string text);
    float FontSize() const { return mSettings.fontSize; }
    void SetFontSize(float size);
    eAlignment Alignment() const { return mSettings.alignment; }
    void SetAlignment(eAlignment alignment);
    eTextWrap Wrap() const { return mSettings.wrap; }
    void SetWrap(eTextWrap wrap);
    float LineSpacing() const { return mSettings.lineSpacing; }
    void SetLineSpacing(float spacing);
    bool RichTextEnabled() const { return mRich; }
    void SetRichText(bool rich);
    bool Bold() const { return mBold; }
    void SetBold(bool bold);
    std::shared_ptr<Font> GetFont() const { return mFont; }
    void SetFont(std::shared_ptr<Font> font);

    // Unwrapped width and the height at the current width, for layout groups
    // and fitters.
    float PreferredWidth();
    float PreferredHeight();
    // Changes whenever the text or a setting that lays it out changes: what
    // the preferred sizes depend on besides the label's rectangle.
    uint64_t TextVersion() const { return mTextVersion; }

    // The shown characters in mesh order (tags excluded).
    const std::vector<LabelChar>& Characters();
    int CharacterCount() { return static_cast<int>(Characters().size()); }
    int LineCount();
    // The text as shown, without tags.
    std::string DisplayText();
    // Own-space point where a caret before character `index` stands (bottom of the line).
    Vec2 CaretPosition(int index);
    float LineHeight() const;

    Texture* MainTexture() override;
    // New glyphs in the shared atlas never move old ones, so the atlas
    // changing is no reason to redraw this label.
    uint64_t TextureVersion() override { return 0; }

protected:
    void OnPopulateMesh(UIMesh& mesh) override;
    bool NeedsRebuild() override;

private:
    void EnsureLayout();
    void MarkTextDirty();
    Rect CharBox(size_t i) const;

    std::string mText;
    TextSettings mSettings;
    bool mRich = true;
    bool mBold = false;
    std::shared_ptr<Font> mFont;

    // Layout cache: valid for this text, these settings and this width.
    bool mLayoutValid = false;
    std::vector<StyledChar> mStyled;
    TextLayoutResult mLayout;
    std::vector<LabelChar> mChars;
    float mLayoutWidth = -1, mLayoutHeight = -1;
    float mPreferredWidth = -1;
    uint64_t mTextVersion = 1;
    // What the mesh was rendered for.
    int mBuiltGeneration = 0;
    float mBuiltScale = 0;
};

} // namespace engine
