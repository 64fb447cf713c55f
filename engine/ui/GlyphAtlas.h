#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/media/Texture.h"

struct SDL_Surface;

namespace engine {

// One texture that rendered glyphs are packed into, row by row, so a whole
// label draws with one texture. When it is full it starts again empty and
// bumps its generation; labels rebuild their meshes when they see that.
class GlyphAtlas {
public:
    explicit GlyphAtlas(int size = 2048);
    // Copies a glyph picture in; the rectangle it got (pixels, top-left) or an
    // empty one when the glyph cannot fit even in an empty atlas.
    Rect Add(SDL_Surface* glyph);
    void Clear();
    int Generation() const { return mGeneration; }
    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    int Size() const { return mSize; }

private:
    int mSize;
    std::shared_ptr<Texture> mTexture;
    int mShelfX = 0, mShelfY = 0, mShelfHeight = 0;
    int mGeneration = 1;
};

} // namespace engine
