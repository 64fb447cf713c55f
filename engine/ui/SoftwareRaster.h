#pragma once
#include <cstdint>
#include <span>

#include "engine/core/Math.h"

struct SDL_Surface;

namespace engine {

// One corner of a triangle to draw, in screen pixels.
struct RasterVertex {
    Vec2 position;
    Color32 color;
    Vec2 uv; // 0..1 across the picture, v from the top
};

// The pixels a triangle samples: rows of RGBA bytes (a Texture's surface).
struct RasterPicture {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0; // bytes from one row to the next
    // Filtered between texels where an upright picture is scaled (as SDL's
    // linear scaling did); otherwise, and for turned ones, the nearest texel.
    bool smooth = false;
};

// A rectangle of whole pixels.
struct RasterRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Which pixel loops draw: the widest the processor runs (AVX2 where it has
// it, else SSE2), the SSE2 ones alone, or the plain ones they must all match
// bit for bit (kept as the reference the fast ones are tested against).
enum class eRasterPath { Fast, Sse2, Reference };

// Draws indexed triangle lists straight into a 32-bit surface (RGBA32 or
// ARGB8888), for the software drawing target: a pixel belongs to a triangle
// when its centre lies inside (top-left rule on edges, so triangles sharing
// an edge never draw a pixel twice); pictures are sampled at the nearest
// texel with affine coordinates, modulated by the vertex colour and blended
// over what is there (src·a + dst·(1 − a), alpha as "over"). Two triangles
// that make an upright rectangle are drawn as one rectangle, with the same
// coverage, and a smooth picture scaled on one is filtered between texels. Everything drawn stays inside the clip rectangle, so a region
// drawn again on its own gets the pixels a whole-screen drawing gives.
class SoftwareRaster {
public:
    // True for the surface formats the raster draws into.
    static bool Supports(const SDL_Surface* surface);
    // True when the fast path runs the AVX2 loops on this processor.
    static bool WideLoops();
    explicit SoftwareRaster(SDL_Surface* surface, eRasterPath path = eRasterPath::Fast);

    // Where drawing may go: `clip` within the surface.
    void SetClip(RasterRect clip);
    void ResetClip();
    RasterRect Clip() const { return { mClipX0, mClipY0, mClipX1 - mClipX0, mClipY1 - mClipY0 }; }

    // Draws `indices` (three a triangle) over `vertices`, sampling `picture`
    // (none: the vertex colours alone). Triangles with an index out of range
    // or no area are skipped.
    void DrawTriangles(const RasterPicture* picture, std::span<const RasterVertex> vertices, std::span<const int> indices);
    // Sets every pixel of `r` (within the clip) to `color`, without blending.
    void Fill(RasterRect r, Color32 color);
    // Copies `r` (within the clip) from a surface of the same size and format.
    void CopyFrom(const SDL_Surface* source, RasterRect r);

    // One row of pixels to draw (the pixel loops take it).
    struct Span;

private:
    void DrawTriangle(const RasterPicture* picture, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
    // Draws the two triangles (i, j) as a rectangle when they make one; false otherwise.
    bool DrawUprightQuad(const RasterPicture* picture, std::span<const RasterVertex> vertices, const int* tri);
    void DrawSpan(uint32_t* dst, int count, const Span& span) const;

    uint8_t* mPixels;
    int mPitch;
    int mWidth, mHeight;
    bool mSwapRB; // the surface keeps blue first (ARGB8888 in memory)
    eRasterPath mPath;
    bool mWide = false; // the AVX2 loops
    int mClipX0 = 0, mClipY0 = 0, mClipX1 = 0, mClipY1 = 0;
};

} // namespace engine
