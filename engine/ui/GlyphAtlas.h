#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/media/Texture.h"

struct SDL_Surface;

namespace engine {

// One texture that rendered glyphs are packed into, row by row, so a whole
// label draws with one texture. It starts small and doubles while glyphs
// need room (old glyphs keep their pixel places), up to its largest size;
// full at that size it starts again empty and bumps its generation (glyphs
// must be added again). Either change bumps its version; labels rebuild
// their meshes when they see that.
class GlyphAtlas {
public:
    explicit GlyphAtlas(int maxSize = 2048, int startSize = 256);
    // Copies a glyph picture in; the rectangle it got (pixels, top-left) or an
    // empty one when the glyph cannot fit even in an empty atlas.
    Rect Add(SDL_Surface* glyph);
    void Clear();
    int Generation() const { return mGeneration; }
    int Version() const { return mVersion; }
    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    int Size() const { return mSize; }
    int MaxSize() const { return mMaxSize; }

private:
    void Grow();
    int mMaxSize;
    int mSize;
    std::shared_ptr<Texture> mTexture;
    int mShelfX = 0, mShelfY = 0, mShelfHeight = 0;
    // Shelves run in a region: after growing, first beside the old square
    // (from mLeft, down to mBottom), then across the whole width below it.
    int mLeft = 0, mBottom = 0;
    int mGeneration = 1;
    int mVersion = 1;
};

} // namespace engine
