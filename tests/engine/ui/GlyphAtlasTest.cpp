// The glyph atlas grows while glyphs need room and starts over only at its
// largest size.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/ui/GlyphAtlas.h"

using namespace engine;

namespace {

// A square glyph picture of one colour.
SDL_Surface* Square(int size, uint8_t shade)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, shade, shade, shade, 255));
    return s;
}

TEST(GlyphAtlasTest, GrowsKeepingItsGlyphsAndStartsOverOnlyWhenFullAtItsLargest)
{
    GlyphAtlas atlas(512, 64);
    EXPECT_EQ(atlas.Size(), 64);
    struct Placed {
        Rect at;
        uint8_t shade;
    };
    std::vector<Placed> placed;
    int version = atlas.Version();
    // 100 glyphs of 40 px need more than 64 px and than 256 px, and fit in 512.
    for (int i = 0; i < 100; ++i) {
        SDL_Surface* s = Square(40, uint8_t(50 + i));
        Rect at = atlas.Add(s);
        SDL_FreeSurface(s);
        ASSERT_FALSE(at.IsEmpty()) << i;
        placed.push_back({ at, uint8_t(50 + i) });
    }
    EXPECT_EQ(atlas.Size(), 512);
    EXPECT_EQ(atlas.Generation(), 1) << "growing keeps every glyph";
    EXPECT_GT(atlas.Version(), version) << "labels must place their glyphs again";
    for (const Placed& p : placed) {
        Color32 c = atlas.GetTexture()->GetPixel(int(p.at.x) + 20, int(p.at.y) + 20);
        EXPECT_EQ(c.r, p.shade) << p.at.x << "," << p.at.y;
        EXPECT_EQ(c.a, 255);
    }
    // A glyph larger than the largest atlas is refused; a full atlas at its largest starts over.
    SDL_Surface* huge = Square(600, 9);
    EXPECT_TRUE(atlas.Add(huge).IsEmpty());
    SDL_FreeSurface(huge);
    for (int i = 0; i < 100 && atlas.Generation() == 1; ++i) {
        SDL_Surface* s = Square(40, 1);
        atlas.Add(s);
        SDL_FreeSurface(s);
    }
    EXPECT_EQ(atlas.Generation(), 2);
    EXPECT_EQ(atlas.Size(), 512);
}

} // namespace
