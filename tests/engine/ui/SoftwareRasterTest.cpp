/*
 * Draws triangles into small SDL surfaces and reads the pixels back, to hold the software
 * rasteriser to its rules on shared edges, clipping, texture bounds and blending. Canvas is the
 * target, Picture the source of texels, and Quad, Rotated and MakeScene supply the vertices. Most
 * tests compare two drawings or count pixels that break a rule, over the rasteriser's different
 * loops. The last two draw the same thing with SDL's software renderer and allow a small share of
 * differing pixels.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/ui/SoftwareRaster.h"

using namespace engine;

namespace {

// The two formats keep their channels in a different byte order on little-endian machines, so a
// test that runs both notices swapped channels.
constexpr uint32_t kArgb = SDL_PIXELFORMAT_ARGB8888;
constexpr uint32_t kRgba = SDL_PIXELFORMAT_RGBA32;

// A surface to draw into, read back as RGBA whatever its byte order.
struct Canvas {
    SDL_Surface* surface;
    Canvas(int w, int h, uint32_t format, Color32 fill = { 0, 0, 0, 255 })
        : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format))
    {
        // The background is laid down by the rasteriser's own Fill, so the tests also rely on it
        // to store the colour as given, alpha included.
        SoftwareRaster(surface).Fill({ 0, 0, w, h }, fill);
    }
    ~Canvas() { SDL_FreeSurface(surface); }
    // The surface is freed by the destructor; a copy would free it a second time.
    Canvas(const Canvas&) = delete;
    int W() const { return surface->w; }
    int H() const { return surface->h; }
    Color32 At(int x, int y) const
    {
        // The pitch is in bytes and may be larger than the row, so rows are stepped by it and not
        // by the width. The caller keeps x and y inside the surface; there is no check here.
        uint32_t p;
        std::memcpy(&p, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        Color32 c;
        SDL_GetRGBA(p, surface->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    // Compares bytes, alpha included, row by row, so that padding after a row does not count. Both
    // canvases must have the same size and format.
    bool SameAs(const Canvas& o) const
    {
        for (int y = 0; y < H(); ++y)
            if (std::memcmp(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch,
                    static_cast<const uint8_t*>(o.surface->pixels) + y * o.surface->pitch, size_t(W()) * 4)
                != 0)
                return false;
        return true;
    }
};

// RGBA rows, optionally inside a frame of `guard` texels that must never be sampled.
struct Picture {
    int w, h, frame;
    std::vector<uint8_t> bytes;
    // Points into bytes. Moving a Picture keeps that buffer, so Gradient can return one, but the
    // view of a copy would still point at the original's texels.
    RasterPicture view;
    Picture(int width, int height, int guardFrame = 0, Color32 guard = { 255, 0, 255, 255 })
        : w(width), h(height), frame(guardFrame), bytes(size_t((width + 2 * guardFrame) * (height + 2 * guardFrame)) * 4)
    {
        // This paints the inner texels in the guard colour as well; the tests overwrite them
        // through Put.
        for (int y = 0; y < height + 2 * frame; ++y)
            for (int x = 0; x < width + 2 * frame; ++x)
                Put(x - frame, y - frame, guard);
        int pitch = (width + 2 * frame) * 4;
        // The view skips the frame, while its pitch spans it. For a 5×3 picture with a frame of 2
        // the pitch is 9 · 4 = 36 bytes and the first texel lies at 2 · 36 + 2 · 4 = 80.
        view = { bytes.data() + frame * pitch + frame * 4, width, height, pitch };
    }
    // Coordinates count from the picture's own corner, so the frame is reached with −frame up to w
    // + frame − 1, and likewise for the rows.
    void Put(int x, int y, Color32 c)
    {
        uint8_t* p = bytes.data() + size_t(((y + frame) * (w + 2 * frame) + (x + frame)) * 4);
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
};

// The corners go around the rectangle, so the indices 0 1 2 and 0 2 3 give two halves that share
// the diagonal from min to max. uv0 belongs to min and uv1 to max; swapping them mirrors the
// picture.
std::vector<RasterVertex> Quad(Vec2 min, Vec2 max, Color32 c, Vec2 uv0 = { 0, 0 }, Vec2 uv1 = { 1, 1 })
{
    return { { { min.x, min.y }, c, uv0 }, { { max.x, min.y }, c, { uv1.x, uv0.y } }, { { max.x, max.y }, c, uv1 },
        { { min.x, max.y }, c, { uv0.x, uv1.y } } };
}

// Works on its own copy and changes the positions alone; colours and texture coordinates stay with
// their corners. As y points down on a surface, positive degrees turn clockwise on screen.
std::vector<RasterVertex> Rotated(std::vector<RasterVertex> v, float degrees, Vec2 around)
{
    float r = degrees * 3.14159265f / 180, cs = std::cos(r), sn = std::sin(r);
    for (auto& p : v) {
        Vec2 d { p.position.x - around.x, p.position.y - around.y };
        p.position = { around.x + d.x * cs - d.y * sn, around.y + d.x * sn + d.y * cs };
    }
    return v;
}

bool Inside(const std::vector<Vec2>& polygon, Vec2 p, float margin)
{
    // Convex, either winding: on the inner side of every edge by `margin`.
    int sign = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        float len = std::hypot(b.x - a.x, b.y - a.y);
        // The cross product divided by the edge's length is the distance from the edge in pixels,
        // signed by side. Two equal corners in a row would make the length 0, so outlines must not
        // repeat one.
        float d = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
        // With a margin of 0.01 a point must lie that far inside. With −0.01 it may lie that far
        // outside, provided the outline runs so that its inner side is positive, as the outlines
        // below do.
        int s = d > margin ? 1 : d < -margin ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign))
            return false;
        sign = s;
    }
    return true;
}

// The fast loops (AVX2 where this processor has it), the SSE2 ones alone, the plain ones.
const eRasterPath kPaths[] = { eRasterPath::Fast, eRasterPath::Sse2, eRasterPath::Reference };
const char* PathName(eRasterPath p) { return p == eRasterPath::Fast ? "fast" : p == eRasterPath::Sse2 ? "SSE2" : "reference"; }

} // namespace

// Triangles that share an edge (the halves of a quad, a fan, neighbouring
// quads) cover every pixel of their union once: half-transparent paint shows
// no darker seam where a pixel was blended twice and no hole.
TEST(SoftwareRasterTest, SharedEdgesAreDrawnOnce)
{
    struct Case {
        const char* name;
        std::vector<RasterVertex> vertices;
        std::vector<int> indices;
        std::vector<Vec2> outline; // the convex union
    };
    // White at alpha 128 over black gives 128 when blended once and about 192 when blended twice.
    // The red channel thus tells an untouched pixel, a single blend and a double one apart.
    const Color32 paint { 255, 255, 255, 128 };
    auto outline = [](const std::vector<RasterVertex>& v) {
        std::vector<Vec2> o;
        for (size_t k = 0; k < 4; ++k)
            o.push_back(v[k].position);
        return o;
    };
    auto quad = Quad({ 10, 8 }, { 50, 40 }, paint);
    // The two quads meet at x = 30.5, which is the centre of pixel column 30. Those centres lie
    // right on the shared edge and must go to one quad, not to both or neither.
    auto half = Quad({ 10.5f, 8.25f }, { 30.5f, 40.75f }, paint);
    auto right = Quad({ 30.5f, 8.25f }, { 50.5f, 40.75f }, paint);
    auto turned = Rotated(Quad({ 12, 10 }, { 52, 38 }, paint), 30, { 32, 24 });
    // Vertex 0 is the hub and 1 to 8 are the rim, 45 degrees apart on an ellipse. The modulo below
    // leads the last triangle back to rim vertex 1.
    std::vector<RasterVertex> fan { { { 32, 24 }, paint, {} } };
    std::vector<int> fanIndices;
    for (int k = 0; k < 8; ++k) {
        float a = float(k) * 3.14159265f / 4;
        fan.push_back({ { 32 + 20 * std::cos(a), 24 + 17 * std::sin(a) }, paint, {} });
        // Alternate windings: the rule must not depend on it.
        if (k % 2)
            fanIndices.insert(fanIndices.end(), { 0, 1 + k, 1 + (k + 1) % 8 });
        else
            fanIndices.insert(fanIndices.end(), { 0, 1 + (k + 1) % 8, 1 + k });
    }
    std::vector<Vec2> fanOutline;
    for (int k = 1; k <= 8; ++k)
        fanOutline.push_back(fan[size_t(k)].position);
    // The right quad's corners follow the left one's, so its indices start at 4.
    std::vector<RasterVertex> pair = half;
    pair.insert(pair.end(), right.begin(), right.end());
    // Corners on pixel centres, so the shared edges run through centres.
    std::vector<RasterVertex> diamond { { { 32.5f, 24.5f }, paint, {} }, { { 32.5f, 4.5f }, paint, {} }, { { 52.5f, 24.5f }, paint, {} },
        { { 32.5f, 44.5f }, paint, {} }, { { 12.5f, 24.5f }, paint, {} } };
    std::vector<Vec2> diamondOutline { { 32.5f, 4.5f }, { 52.5f, 24.5f }, { 32.5f, 44.5f }, { 12.5f, 24.5f } };
    auto centred = Quad({ 10.5f, 8.5f }, { 40.5f, 38.5f }, paint);
    // The triples 9 9 9 and 5 5 5 lie past the four vertices and draw nothing. They stand between
    // the two halves of a quad, so that the halves do not follow each other directly in the index
    // list.
    std::vector<Case> cases {
        { "diamond, four triangles on centres", diamond, { 0, 1, 2, 0, 3, 2, 0, 3, 4, 0, 1, 4 }, diamondOutline },
        { "diamond, two triangles on centres", diamond, { 1, 2, 3, 3, 4, 1 }, diamondOutline },
        { "square on centres, triangles drawn alone", centred, { 0, 1, 2, 9, 9, 9, 2, 3, 0 }, outline(centred) },
        { "upright quad", quad, { 0, 1, 2, 0, 2, 3 }, outline(quad) },
        { "upright quad, other diagonal and order", quad, { 3, 1, 0, 1, 3, 2 }, outline(quad) },
        { "upright quad, triangles drawn alone", quad, { 0, 1, 2, 5, 5, 5, 0, 2, 3 }, outline(quad) },
        { "turned quad", turned, { 0, 1, 2, 0, 2, 3 }, outline(turned) },
        { "turned quad, mixed winding", turned, { 0, 1, 2, 0, 3, 2 }, outline(turned) },
        { "fan", fan, fanIndices, fanOutline },
        { "quads side by side at half pixels", pair, { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 },
            { { 10.5f, 8.25f }, { 50.5f, 8.25f }, { 50.5f, 40.75f }, { 10.5f, 40.75f } } },
    };
    for (eRasterPath path : kPaths)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + PathName(path));
            Canvas canvas(64, 48, kRgba);
            SoftwareRaster raster(canvas.surface, path);
            raster.DrawTriangles(nullptr, c.vertices, c.indices);
            // Holes are pixels inside the outline left black, spills are pixels drawn outside it,
            // and doubled ones differ from a single blend.
            int holes = 0, spills = 0, doubled = 0, covered = 0;
            for (int y = 0; y < canvas.H(); ++y)
                for (int x = 0; x < canvas.W(); ++x) {
                    Color32 p = canvas.At(x, y);
                    Vec2 centre { x + 0.5f, y + 0.5f };
                    bool drawn = p.r != 0;
                    covered += drawn;
                    if (drawn && p.r != 128)
                        ++doubled;
                    // Centres within 0.01 of the outline count neither as holes nor as spills,
                    // since an edge rule may give them to either side.
                    if (!drawn && Inside(c.outline, centre, 0.01f))
                        ++holes;
                    if (drawn && !Inside(c.outline, centre, -0.01f))
                        ++spills;
                }
            // Shows that something sizeable was drawn. The smallest shape here, the diamond,
            // covers about 800 pixels.
            EXPECT_GT(covered, 400);
            EXPECT_EQ(doubled, 0) << "pixels blended more than once";
            EXPECT_EQ(holes, 0) << "pixels inside left out";
            EXPECT_EQ(spills, 0) << "pixels outside drawn";
        }
}

// Drawing within a clip rectangle changes nothing outside it, and inside it
// gives exactly what a whole drawing gives there (a repainted region matches).
TEST(SoftwareRasterTest, ClipsAtEverySideAndMatchesTheWholeDrawing)
{
    Picture picture(37, 23);
    // Every fifth column is translucent, so pixels that are copied and pixels that are blended lie
    // side by side.
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            picture.Put(x, y, { uint8_t(x * 7), uint8_t(y * 11), uint8_t((x * y) & 255), uint8_t(x % 5 == 0 ? 120 : 255) });
    // Reaches past the 64×60 surface on all four sides, so the surface itself clips the whole
    // drawing too.
    auto upright = Quad({ -20.3f, -10.6f }, { 90.2f, 70.9f }, { 255, 255, 255, 255 });
    // Tinted and translucent, and drawn on top of the first quad, so a pixel that is drawn twice
    // or left out changes the result.
    auto turned = Rotated(Quad({ -5, 2 }, { 70, 58 }, { 200, 180, 255, 230 }), 17, { 32, 30 });
    std::vector<RasterVertex> mesh = upright;
    mesh.insert(mesh.end(), turned.begin(), turned.end());
    const std::vector<int> indices { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 };
    struct Case {
        const char* name;
        RasterRect clip;
    };
    // A clip may reach past the surface: the one at −5, −7 with size 20×15 leaves columns 0 to 14
    // and rows 0 to 7. The empty one and the one outside must leave the background as it was.
    for (const Case& c : std::initializer_list<Case> {
             { "inside", { 13, 9, 21, 17 } },
             { "across the left and top", { -5, -7, 20, 15 } },
             { "across the right and bottom", { 50, 40, 30, 30 } },
             { "one pixel", { 31, 29, 1, 1 } },
             { "one column", { 7, 0, 1, 60 } },
             { "empty", { 20, 20, 0, 10 } },
             { "outside", { 70, 0, 10, 10 } },
         })
        for (uint32_t format : { kRgba, kArgb })
            for (eRasterPath path : kPaths) {
                SCOPED_TRACE(std::string(c.name) + ", " + PathName(path) + (format == kArgb ? ", ARGB" : ", RGBA"));
                Canvas whole(64, 60, format, { 10, 20, 30, 255 }), part(64, 60, format, { 10, 20, 30, 255 });
                // Drawn without a clip, as the measure for the clipped drawing.
                SoftwareRaster(whole.surface, path).DrawTriangles(&picture.view, mesh, indices);
                SoftwareRaster raster(part.surface, path);
                raster.SetClip(c.clip);
                raster.DrawTriangles(&picture.view, mesh, indices);
                int outside = 0, differing = 0;
                for (int y = 0; y < 60; ++y)
                    for (int x = 0; x < 64; ++x) {
                        // The right and bottom ends are exclusive, so a width of 1 means one
                        // column.
                        bool in = x >= c.clip.x && x < c.clip.x + c.clip.w && y >= c.clip.y && y < c.clip.y + c.clip.h;
                        if (!in)
                            outside += !(part.At(x, y) == Color32 { 10, 20, 30, 255 });
                        else
                            differing += !(part.At(x, y) == whole.At(x, y));
                    }
                EXPECT_EQ(outside, 0);
                // No tolerance: a row that starts at the clip's left side must have the same
                // colours and texture coordinates there as one that starts at the triangle's edge.
                EXPECT_EQ(differing, 0);
            }
}

// Triangles with no area, no valid corner, or nowhere near the surface draw
// nothing (and do not fault); huge ones draw only inside the clip.
TEST(SoftwareRasterTest, DegenerateAndFarTrianglesDrawNothingOutsideTheClip)
{
    const float nan = std::nanf("");
    const Color32 c { 255, 0, 0, 255 };
    struct Case {
        const char* name;
        std::vector<RasterVertex> vertices;
        std::vector<int> indices;
        bool drawsInsideClip;
    };
    // The thin triangle lies between y 10.6 and 10.9, so it misses the pixel centres at 10.5 and
    // 11.5. The bad indices are 3, one past the last vertex, and −1. With corners at 1e30 a
    // product of two coordinates passes the range of a float, yet the clip has to be filled
    // completely.
    for (const Case& k : std::initializer_list<Case> {
             { "collinear", { { { 1, 1 }, c, {} }, { { 20, 20 }, c, {} }, { { 40, 40 }, c, {} } }, { 0, 1, 2 }, false },
             { "one point", { { { 5, 5 }, c, {} }, { { 5, 5 }, c, {} }, { { 5, 5 }, c, {} } }, { 0, 1, 2 }, false },
             { "thinner than a pixel centre", { { { 5, 10.6f }, c, {} }, { { 30, 10.6f }, c, {} }, { { 30, 10.9f }, c, {} } }, { 0, 1, 2 }, false },
             { "not a number", { { { nan, 1 }, c, {} }, { { 20, 1 }, c, {} }, { { 20, 30 }, c, {} } }, { 0, 1, 2 }, false },
             { "index out of range", { { { 1, 1 }, c, {} }, { { 30, 1 }, c, {} }, { { 1, 30 }, c, {} } }, { 0, 1, 3, -1, 0, 1 }, false },
             { "indices not a whole triangle", { { { 1, 1 }, c, {} }, { { 30, 1 }, c, {} }, { { 1, 30 }, c, {} } }, { 0, 1 }, false },
             { "far left", { { { -1e9f, 1 }, c, {} }, { { -1e9f + 50, 1 }, c, {} }, { { -1e9f, 50 }, c, {} } }, { 0, 1, 2 }, false },
             { "below", { { { 1, 100 }, c, {} }, { { 50, 100 }, c, {} }, { { 1, 150 }, c, {} } }, { 0, 1, 2 }, false },
             { "huge, over everything", { { { -1e30f, -1e30f }, c, {} }, { { 1e30f, -1e30f }, c, {} }, { { 0, 1e30f }, c, {} } }, { 0, 1, 2 }, true },
             { "huge upright quad", Quad({ -1e12f, -1e12f }, { 1e12f, 1e12f }, c), { 0, 1, 2, 0, 2, 3 }, true },
         })
        for (eRasterPath path : kPaths) {
            SCOPED_TRACE(std::string(k.name) + ", " + PathName(path));
            Canvas canvas(48, 40, kArgb);
            SoftwareRaster raster(canvas.surface, path);
            // Leaves a border of 4 pixels on each side, where a drawing that ignores the clip
            // would show.
            raster.SetClip({ 4, 4, 40, 32 });
            raster.DrawTriangles(nullptr, k.vertices, k.indices);
            int inside = 0, outside = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 48; ++x) {
                    bool drawn = canvas.At(x, y).r != 0;
                    bool in = x >= 4 && x < 44 && y >= 4 && y < 36;
                    (in ? inside : outside) += drawn;
                }
            EXPECT_EQ(outside, 0);
            // The huge shapes must cover all 1280 pixels of the clip, not merely some of them.
            EXPECT_EQ(inside, k.drawsInsideClip ? 40 * 32 : 0);
        }
}

// Texture coordinates at and past the picture's edges sample its border
// texels, never what lies around it in memory.
TEST(SoftwareRasterTest, TextureEdgesAreNeverReadOutOfBounds)
{
    // The guard colour can be told from the picture: its blue is 255, while the picture's texels
    // have blue 10 and the canvas starts with blue 0.
    const Color32 guard { 255, 0, 255, 255 };
    Picture picture(5, 3, 2, guard);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.Put(x, y, { uint8_t(40 * x), uint8_t(60 * y), 10, 255 });
    const Color32 white { 255, 255, 255, 255 };
    struct Case {
        const char* name;
        std::vector<RasterVertex> vertices;
    };
    // Coordinates such as −0.7 or 1.6 lie far past the picture, where the border texel must be
    // repeated. In the last case u is 1 on all corners, the far edge itself, which must give the
    // last column and not the guard next to it.
    for (const Case& c : std::initializer_list<Case> {
             { "whole picture, upright", Quad({ 2, 2 }, { 33, 29 }, white) },
             { "whole picture at half pixels", Quad({ 2.5f, 2.5f }, { 33.5f, 29.5f }, white) },
             { "mirrored", Quad({ 2, 2 }, { 33, 29 }, white, { 1, 1 }, { 0, 0 }) },
             { "past the edges", Quad({ 2, 2 }, { 33, 29 }, white, { -0.7f, -0.4f }, { 1.6f, 1.3f }) },
             { "turned", Rotated(Quad({ 6, 6 }, { 30, 26 }, white), 33, { 18, 16 }) },
             { "turned, past the edges", Rotated(Quad({ 6, 6 }, { 30, 26 }, white, { -0.5f, -0.5f }, { 1.5f, 1.5f }), 71, { 18, 16 }) },
             { "one texel column", Quad({ 2, 2 }, { 33, 29 }, white, { 1, 0 }, { 1, 1 }) },
         })
        for (eRasterPath path : kPaths) {
            SCOPED_TRACE(std::string(c.name) + ", " + PathName(path));
            Canvas canvas(36, 32, kRgba);
            SoftwareRaster(canvas.surface, path).DrawTriangles(&picture.view, c.vertices, std::vector<int> { 0, 1, 2, 0, 2, 3 });
            int guardSeen = 0, drawn = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 36; ++x) {
                    Color32 p = canvas.At(x, y);
                    // Exact comparison works because texels and vertices are opaque, the vertices
                    // are white and the picture is not filtered: a drawn pixel is a texel
                    // unchanged.
                    guardSeen += p == guard;
                    drawn += p.b == 10;
                }
            EXPECT_EQ(guardSeen, 0);
            // Without this a drawing that leaves the canvas empty would pass as well.
            EXPECT_GT(drawn, 100);
        }
}

// The colour of a pixel: texel × vertex colour, then blended over the
// surface by its alpha (rounded to the nearest step).
TEST(SoftwareRasterTest, ModulatesAndBlendsByAlpha)
{
    // The fields are the picture's colour, the vertex colour, the surface before and the pixel
    // wanted after. Rows that are not textured leave the texel empty and draw without a picture.
    struct Case {
        const char* name;
        Color32 texel, vertex, under, expected;
        bool textured;
    };
    // Fill by a quarter: red 255 · 64 / 255 = 64, green 200 · 191 / 255 = 149.8, so 150, and blue
    // 100 · 64 / 255 = 25. Over a clear surface the colour is scaled by its alpha and not divided
    // back, so 200 becomes 100 next to an alpha of 128.
    for (const Case& c : std::initializer_list<Case> {
             { "opaque texel, white vertices", { 200, 100, 50, 255 }, { 255, 255, 255, 255 }, { 9, 9, 9, 255 }, { 200, 100, 50, 255 }, true },
             { "clear texel", { 200, 100, 50, 0 }, { 255, 255, 255, 255 }, { 9, 19, 29, 255 }, { 9, 19, 29, 255 }, true },
             { "clear vertices", { 200, 100, 50, 255 }, { 255, 255, 255, 0 }, { 9, 19, 29, 255 }, { 9, 19, 29, 255 }, true },
             { "colour modulated", { 200, 100, 50, 255 }, { 128, 255, 0, 255 }, { 9, 9, 9, 255 }, { 100, 100, 0, 255 }, true },
             // 200·128/255 + 0 = 100.4 → 100; alpha 128 + 0·127/255.
             { "half alpha over black", { 200, 100, 50, 128 }, { 255, 255, 255, 255 }, { 0, 0, 0, 255 }, { 100, 50, 25, 255 }, true },
             // (200·128 + 100·127) / 255 = 150.2; alpha stays whole over a whole surface.
             { "half alpha over grey", { 200, 100, 50, 128 }, { 255, 255, 255, 255 }, { 100, 100, 100, 255 }, { 150, 100, 75, 255 }, true },
             // Vertex alpha 128 times texel alpha 255, colour halved: 255·128/255·(128/255) ≈ 64.
             { "vertex alpha and colour", { 255, 255, 255, 255 }, { 128, 128, 128, 128 }, { 0, 0, 0, 255 }, { 64, 64, 64, 255 }, true },
             { "alpha over a clear surface", { 200, 100, 50, 128 }, { 255, 255, 255, 255 }, { 0, 0, 0, 0 }, { 100, 50, 25, 128 }, true },
             { "fill, opaque", {}, { 10, 20, 30, 255 }, { 200, 200, 200, 255 }, { 10, 20, 30, 255 }, false },
             { "fill, clear", {}, { 10, 20, 30, 0 }, { 200, 200, 200, 255 }, { 200, 200, 200, 255 }, false },
             { "fill, a quarter", {}, { 255, 0, 100, 64 }, { 0, 200, 0, 255 }, { 64, 150, 25, 255 }, false },
         })
        for (uint32_t format : { kRgba, kArgb })
            for (eRasterPath path : kPaths)
                for (bool turned : { false, true }) {
                    SCOPED_TRACE(std::string(c.name) + ", " + PathName(path) + (format == kArgb ? ", ARGB" : ", RGBA") + (turned ? ", turned" : ""));
                    // All nine texels are equal, so the result does not depend on which one is
                    // sampled.
                    Picture picture(3, 3);
                    for (int y = 0; y < 3; ++y)
                        for (int x = 0; x < 3; ++x)
                            picture.Put(x, y, c.texel);
                    Canvas canvas(40, 40, format, c.under);
                    auto quad = Quad({ 5, 5 }, { 35, 35 }, c.vertex);
                    // The same pixel is read for both quads, so upright and turned shapes must
                    // blend alike.
                    if (turned)
                        quad = Rotated(quad, 10, { 20, 20 });
                    SoftwareRaster(canvas.surface, path).DrawTriangles(c.textured ? &picture.view : nullptr, quad, std::vector<int> { 0, 1, 2, 0, 2, 3 });
                    // In the upright quad the centre 20.5, 20.5 lies on the diagonal that the two
                    // triangles share, so blending it twice would show here too.
                    Color32 p = canvas.At(20, 20);
                    EXPECT_EQ(p.r, c.expected.r);
                    EXPECT_EQ(p.g, c.expected.g);
                    EXPECT_EQ(p.b, c.expected.b);
                    EXPECT_EQ(p.a, c.expected.a);
                    // Even the turned quad comes no nearer to the canvas's edge than about 2.6, so
                    // pixel 1, 1 must keep its background.
                    EXPECT_EQ(canvas.At(1, 1), c.under) << "outside the quad";
                }
}

namespace {
struct RandomScene {
    std::vector<RasterVertex> vertices;
    std::vector<int> indices;
};

// Corners up to `spread` pixels beyond the canvas: far beyond, most
// triangles start rows above it and cross it with long, steep edges.
RandomScene MakeScene(std::mt19937& rng, int triangles, bool integerCorners, bool shaded, bool translucent, int w, int h, float spread = 10)
{
    // Reaching past the canvas on all sides makes triangles that are cut by its borders as well as
    // ones inside it.
    std::uniform_real_distribution<float> px(-spread, float(w) + spread), py(-spread, float(h) + spread), uv(0, 1);
    std::uniform_int_distribution<int> byte(0, 255);
    RandomScene s;
    // The colour of the whole scene when it is not shaded. It is drawn from rng in either case, so
    // the random numbers that follow do not depend on shaded for their start.
    Color32 one { uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(translucent ? byte(rng) : 255) };
    for (int t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k) {
            Vec2 p { px(rng), py(rng) };
            // floor also rounds negative values down, so corners left of or above the canvas land
            // on whole pixels too.
            if (integerCorners)
                p = { std::floor(p.x), std::floor(p.y) };
            Color32 c = shaded ? Color32 { uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(translucent ? byte(rng) : 255) } : one;
            // Taken before the vertex is added, so it is that vertex's own index. Triangles share
            // no vertices.
            s.indices.push_back(int(s.vertices.size()));
            s.vertices.push_back({ p, c, { uv(rng), uv(rng) } });
        }
    return s;
}

// A smooth picture, so sampling a neighbouring texel changes a pixel by a few
// steps only; with `holes`, runs of clear texels of every length up to 20
// (as around a character's figure), which the fast loops skip.
Picture Gradient(int w, int h, bool translucent, bool holes = false)
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // In row y a run of y % 21 clear texels comes back every 23 texels, shifted by three
            // from row to row. Row 5, for example, is clear at x 8 to 12, and row 20 leaves three
            // visible texels between runs of 20.
            bool clear = holes && (x + 3 * y) % 23 < (y % 21);
            // Width and height must be at least 2, as both are divided by one less than
            // themselves. Translucent alpha runs from 80 in the top row to 255 in the bottom one;
            // clear texels keep their colour and lose just their alpha.
            p.Put(x, y, { uint8_t(x * 255 / (w - 1)), uint8_t(y * 255 / (h - 1)), uint8_t(255 - x * 255 / (w - 1)),
                uint8_t(clear ? 0 : translucent ? 80 + y * 175 / (h - 1) : 255) });
        }
    return p;
}
}

// On random meshes the fast loops (AVX2 and SSE2) give the plain loops'
// pixels bit for bit.
TEST(SoftwareRasterTest, FastPathMatchesTheReference)
{
    struct Case {
        const char* name;
        bool textured, shaded, translucent, integerCorners, smooth;
        uint32_t format;
        float spread = 10;
        bool holes = false;
    };
    // A fixed seed makes a failure repeatable. The generator runs on through the cases, so adding
    // a case or changing the rounds gives the later ones other scenes.
    std::mt19937 rng(7);
    for (const Case& c : std::initializer_list<Case> {
             { "fills", false, false, false, false, false, kRgba },
             { "translucent fills", false, false, true, false, false, kArgb },
             { "shaded fills", false, true, true, false, false, kRgba },
             { "pictures", true, false, false, false, false, kRgba },
             { "translucent pictures", true, false, true, true, false, kArgb },
             { "shaded pictures", true, true, true, false, false, kArgb },
             { "filtered pictures", true, false, false, false, true, kRgba },
             { "filtered translucent pictures", true, true, true, false, true, kArgb },
             { "fills far across the canvas", false, false, true, false, false, kRgba, 5000 },
             { "pictures far across the canvas", true, false, true, false, false, kArgb, 400 },
             { "opaque pictures with clear runs", true, false, false, false, false, kArgb, 10, true },
             { "tinted pictures with clear runs", true, false, true, true, false, kRgba, 10, true },
         }) {
        SCOPED_TRACE(c.name);
        Picture picture = Gradient(61, 47, c.translucent, c.holes);
        // Chooses the filtered loops, which are compared apart from those that take the nearest
        // texel.
        picture.view.smooth = c.smooth;
        for (int round = 0; round < 8; ++round) {
            // Twelve triangles on a 160×120 canvas overlap a lot, so a wrong pixel often carries
            // on into the blends above it.
            RandomScene scene = MakeScene(rng, 12, c.integerCorners, c.shaded, c.translucent, 160, 120, c.spread);
            // Upright quads too, scaled and at one texel a pixel.
            for (auto quad : { Quad({ 10.25f, 12.5f }, { 140.75f, 90 }, scene.vertices[0].color, { 0.1f, 0.2f }, { 0.9f, 1 }),
                     Quad({ 20, 30 }, { 81, 77 }, scene.vertices[1].color),
                     Quad({ -7.5f, 3.3f }, { 37.1f, 130 }, scene.vertices[2].color, { 1.2f, 1 }, { -0.3f, 0 }) }) {
                // Read before the insert, so the quad's indices point at its own four corners.
                int base = int(scene.vertices.size());
                scene.vertices.insert(scene.vertices.end(), quad.begin(), quad.end());
                for (int k : { 0, 1, 2, 0, 2, 3 })
                    scene.indices.push_back(base + k);
            }
            // A background that is neither black nor grey makes errors in a single channel
            // visible.
            Canvas reference(160, 120, c.format, { 30, 60, 90, 255 });
            // The plain loops draw once per round, and both fast paths are held against that one
            // canvas.
            SoftwareRaster(reference.surface, eRasterPath::Reference).DrawTriangles(c.textured ? &picture.view : nullptr, scene.vertices, scene.indices);
            for (eRasterPath path : { eRasterPath::Fast, eRasterPath::Sse2 }) {
                Canvas fast(160, 120, c.format, { 30, 60, 90, 255 });
                SoftwareRaster(fast.surface, path).DrawTriangles(c.textured ? &picture.view : nullptr, scene.vertices, scene.indices);
                // A comparison of bytes: a difference of one step in one channel fails, as does a
                // different alpha.
                EXPECT_TRUE(fast.SameAs(reference)) << "round " << round << ", " << PathName(path);
            }
        }
    }
}

// The pixels SDL's own software renderer draws for the same triangles (at
// whole-pixel corners, which it rounds to), up to the rounding of its
// blending and a texel's step where the two pick neighbouring texels.
TEST(SoftwareRasterTest, MatchesSdlSoftwareRenderGeometry)
{
    struct Case {
        const char* name;
        bool textured, shaded, translucent;
    };
    // Seeded and shared by the cases, as in the test above, so their order decides the scenes.
    std::mt19937 rng(11);
    const int w = 200, h = 150;
    for (const Case& c : std::initializer_list<Case> {
             { "fills", false, false, false },
             { "translucent fills", false, false, true },
             { "shaded fills", false, true, false },
             { "pictures", true, false, false },
             { "modulated translucent pictures", true, false, true },
             { "shaded pictures", true, true, true },
         }) {
        SCOPED_TRACE(c.name);
        // Over 64 texels the colour runs from 0 to 255, about 4 steps a texel. Picking the
        // neighbouring texel therefore stays well below the limit of 14 used further down.
        Picture picture = Gradient(64, 64, c.translucent);
        // SDL does not copy these texels, so picture must outlive the surface.
        SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(picture.bytes.data(), picture.w, picture.h, 32, picture.view.pitch, kRgba);
        for (int round = 0; round < 4; ++round) {
            // Whole-pixel corners, because SDL's software renderer would round others and draw a
            // slightly different triangle.
            RandomScene scene = MakeScene(rng, 6, true, c.shaded, c.translucent, w, h);
            Canvas ours(w, h, kArgb, { 40, 40, 40, 255 }), sdl(w, h, kArgb, { 40, 40, 40, 255 });
            SoftwareRaster(ours.surface).DrawTriangles(c.textured ? &picture.view : nullptr, scene.vertices, scene.indices);

            // Draws straight into the second canvas's surface, so the result can be read with At.
            // The canvas has to outlive the renderer.
            SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(sdl.surface);
            ASSERT_NE(renderer, nullptr);
            SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pixels);
            ASSERT_NE(texture, nullptr);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            // Both modes are needed: geometry with a texture blends by the texture's mode,
            // geometry without one by the renderer's.
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
            std::vector<SDL_Vertex> verts;
            for (auto& v : scene.vertices)
                verts.push_back({ { v.position.x, v.position.y }, { v.color.r, v.color.g, v.color.b, v.color.a }, { v.uv.x, v.uv.y } });
            ASSERT_EQ(SDL_RenderGeometry(renderer, c.textured ? texture : nullptr, verts.data(), int(verts.size()), scene.indices.data(),
                          int(scene.indices.size())),
                0);
            // SDL may queue its draw calls; presenting makes it carry them out before the texture
            // goes and the pixels are read.
            SDL_RenderPresent(renderer);
            // Has to come before the renderer, which destroys the textures it still holds.
            SDL_DestroyTexture(texture);
            SDL_DestroyRenderer(renderer);

            int drawn = 0, off = 0, far = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    Color32 a = ours.At(x, y), b = sdl.At(x, y);
                    // The largest difference among red, green and blue; alpha is not compared.
                    int d = std::max({ std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b) });
                    // Counted on SDL's side, so an empty drawing of ours cannot shrink the limits
                    // below.
                    drawn += !(b == Color32 { 40, 40, 40, 255 });
                    off += d > 14;
                    far += d > 120;
                }
            EXPECT_GT(drawn, 1000) << "round " << round;
            // Where several triangles overlap a texel step adds up; edges may differ by a pixel.
            EXPECT_LT(off, drawn / 50 + 10) << "round " << round;
            // With 10000 pixels drawn, fewer than 210 may be off by more than 14 and fewer than 60
            // by more than 120. The second limit is the stricter one, as such pixels are missing
            // or extra and not just rounded.
            EXPECT_LT(far, drawn / 200 + 10) << "round " << round;
        }
        SDL_FreeSurface(pixels);
    }
}

// A scaled upright picture is filtered as SDL's software renderer filters a
// scaled copy (linear scale mode), up to rounding; the nearest texel would
// differ almost everywhere on this picture.
TEST(SoftwareRasterTest, FilteredCopiesMatchSdlScaledCopies)
{
    // to is the target in whole pixels; color tints both drawings.
    struct Case {
        const char* name;
        SDL_Rect to;
        Color32 color;
        bool translucent;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "twice as large", { 10, 8, 128, 96 }, { 255, 255, 255, 255 }, false },
             { "two thirds", { 30, 20, 43, 32 }, { 255, 255, 255, 255 }, false },
             { "stretched across", { 0, 40, 190, 30 }, { 255, 255, 255, 255 }, true },
             { "tinted and half clear", { 12, 6, 150, 120 }, { 120, 200, 255, 128 }, true },
         }) {
        SCOPED_TRACE(c.name);
        // Texels far apart from their neighbours: where the two sample differently it shows.
        Picture picture(64, 48);
        // Red jumps from texel to texel, green climbs by 4 and blue is a checkerboard of 2×2
        // blocks. Translucent alpha runs from 60 to 248, so the values stay within a byte.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                picture.Put(x, y, { uint8_t((x * 53) ^ (y * 97)), uint8_t(x * 4), uint8_t((x / 2 + y / 2) % 2 ? 230 : 20), uint8_t(c.translucent ? 60 + y * 4 : 255) });
        picture.view.smooth = true;
        Canvas ours(200, 140, kArgb, { 40, 40, 40, 255 }), sdl(200, 140, kArgb, { 40, 40, 40, 255 });
        // Spans the same pixels as the rectangle SDL gets, with 0 to 1 across the picture as for a
        // copy of the whole texture.
        auto quad = Quad({ float(c.to.x), float(c.to.y) }, { float(c.to.x + c.to.w), float(c.to.y + c.to.h) }, c.color);
        SoftwareRaster(ours.surface).DrawTriangles(&picture.view, quad, std::vector<int> { 0, 1, 2, 0, 2, 3 });

        SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(picture.bytes.data(), picture.w, picture.h, 32, picture.view.pitch, kRgba);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(sdl.surface);
        ASSERT_NE(renderer, nullptr);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, pixels);
        ASSERT_NE(texture, nullptr);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        // Set on the texture itself and before the copy; it is what makes SDL interpolate between
        // texels here.
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        // SDL's copy has no vertex colours, so the colour and alpha modulation stand in for the
        // quad's.
        SDL_SetTextureColorMod(texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(texture, c.color.a);
        ASSERT_EQ(SDL_RenderCopy(renderer, texture, nullptr, &c.to), 0);
        // Carries out the queued copy before the pixels are compared.
        SDL_RenderPresent(renderer);
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(pixels);

        int off = 0, area = c.to.w * c.to.h;
        // Goes over the whole canvas and not just the target, so pixels drawn beside the rectangle
        // count as wrong too.
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 200; ++x) {
                Color32 a = ours.At(x, y), b = sdl.At(x, y);
                off += std::max({ std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b) }) > 6;
            }
        // Doubled in size the picture covers 12288 pixels, and fewer than 255 of them may differ
        // by more than 6.
        EXPECT_LT(off, area / 50 + 10);
    }
}
