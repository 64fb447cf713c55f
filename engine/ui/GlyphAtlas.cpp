/*
 * Packs glyph pictures onto shelves, left to right and top to bottom, each shelf as tall as its
 * tallest glyph. Add tries the current shelf, then a new one, then the region below the old
 * square, then Grow, and last Clear, which gives up every place handed out so far.
 */
#include "engine/ui/GlyphAtlas.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

GlyphAtlas::GlyphAtlas(int maxSize, int startSize)
    : mMaxSize(std::max(1, maxSize)), mSize(std::clamp(startSize, 1, mMaxSize)), mTexture(std::make_shared<Texture>(mSize, mSize))
{
    mTexture->name = "glyph atlas";
    mBottom = mSize;
}

void GlyphAtlas::Clear()
{
    mTexture->Fill({ 0, 0, 0, 0 });
    mShelfX = mShelfY = mShelfHeight = mLeft = 0;
    mBottom = mSize;
    ++mGeneration;
    ++mVersion;
}

void GlyphAtlas::Grow()
{
    const int size = std::min(mSize * 2, mMaxSize);
    auto bigger = std::make_shared<Texture>(size, size);
    bigger->name = "glyph atlas";
    // With blending off, alpha is copied as it is instead of being mixed into the new surface.
    SDL_SetSurfaceBlendMode(mTexture->Surface(), SDL_BLENDMODE_NONE);
    SDL_Rect at { 0, 0, mSize, mSize };
    SDL_BlitSurface(mTexture->Surface(), nullptr, bigger->Surface(), &at);
    bigger->Apply();
    mTexture = std::move(bigger);
    // The old glyphs fill at most the old square: shelves go on beside it.
    mLeft = mShelfX = mBottom = mSize;
    mShelfY = mShelfHeight = 0;
    mSize = size;
    // Old places stay valid, so the generation is left alone; the texture object is a new one.
    ++mVersion;
}

Rect GlyphAtlas::Add(SDL_Surface* glyph)
{
    if (!glyph || glyph->w <= 0 || glyph->h <= 0)
        return {};
    const int pad = 1; // keeps bilinear sampling from bleeding into neighbours
    int w = glyph->w + pad, h = glyph->h + pad;
    // Guarantees that the loop ends: after Clear at full size the glyph must fit.
    if (w > mMaxSize || h > mMaxSize)
        return {};
    for (;;) {
        if (mShelfX + w > mSize) {
            mShelfY += mShelfHeight;
            mShelfX = mLeft;
            mShelfHeight = 0;
        }
        // mBottom keeps shelves beside the old square out of the area below, which is filled later
        // from x 0. After growing from 256 to 512, y 0 to 255 is used first, then y 256 to 511.
        if (mShelfX + w <= mSize && mShelfY + h <= mBottom)
            break;
        if (mBottom < mSize) {
            // Beside the old square is used up: on below it, across the whole width.
            mShelfX = mLeft = 0;
            mShelfY = mBottom;
            mShelfHeight = 0;
            mBottom = mSize;
        } else if (mSize < mMaxSize) {
            Grow();
        } else {
            Clear();
            break;
        }
    }
    SDL_Rect dst { mShelfX, mShelfY, glyph->w, glyph->h };
    SDL_SetSurfaceBlendMode(glyph, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(glyph, nullptr, mTexture->Surface(), &dst);
    Rect placed { float(mShelfX), float(mShelfY), float(glyph->w), float(glyph->h) };
    mTexture->Apply(placed);
    mShelfX += w;
    mShelfHeight = std::max(mShelfHeight, h);
    return placed;
}

} // namespace engine
