#include "engine/ui/GlyphAtlas.h"

#include <SDL.h>

namespace engine {

GlyphAtlas::GlyphAtlas(int size)
    : mSize(size), mTexture(std::make_shared<Texture>(size, size))
{
    mTexture->name = "glyph atlas";
}

void GlyphAtlas::Clear()
{
    mTexture->Fill({ 0, 0, 0, 0 });
    mShelfX = mShelfY = mShelfHeight = 0;
    ++mGeneration;
}

Rect GlyphAtlas::Add(SDL_Surface* glyph)
{
    if (!glyph || glyph->w <= 0 || glyph->h <= 0)
        return {};
    const int pad = 1; // keeps bilinear sampling from bleeding into neighbours
    int w = glyph->w + pad, h = glyph->h + pad;
    if (w > mSize || h > mSize)
        return {};
    if (mShelfX + w > mSize) {
        mShelfY += mShelfHeight;
        mShelfX = 0;
        mShelfHeight = 0;
    }
    if (mShelfY + h > mSize)
        Clear();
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
