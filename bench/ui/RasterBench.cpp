// The software rasteriser's loops on their own, without a window or a scene:
// what one ambient step of the reading screen asks of it. A character's
// figure (body, a head turned by a degree or two, a face and a mouth over it,
// each a quad of a mostly clear picture, as the rigs are) is repainted in the
// box of its head over the kept bottom layer, at 1280×720 into a surface
// that keeps blue first (the window's byte order); a row of glyph quads is
// drawn as the typed text's is; and the kept bottom's copy alone.
//
// Argument 0 is the path (0 the fast loops, 1 the plain reference ones, 2
// the SSE2 loops alone where the fast ones are AVX2);
// argument 1 is 1 to evict the caches before each repaint, as the window's
// 33 ms between steps does (the eviction is not timed). Reported per
// repaint: the pixels of the region and nanoseconds per pixel.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/ui/SoftwareRaster.h"

using namespace engine;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Picture {
    int w, h;
    std::vector<uint8_t> bytes;
    Picture(int width, int height)
        : w(width), h(height), bytes(size_t(width) * size_t(height) * 4)
    {
    }
    void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        uint8_t* p = bytes.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
    RasterPicture View() const { return { bytes.data(), w, h, w * 4 }; }
};

// Flat shapes on a clear ground, as the generated character art is: `inside`
// says which texels the shape covers.
template <typename F>
Picture Shape(int w, int h, uint8_t r, uint8_t g, uint8_t b, F inside)
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(double(x) / w, double(y) / h))
                p.Put(x, y, r, g, b, 255);
    return p;
}

std::vector<RasterVertex> Quad(Vec2 centre, Vec2 size, float degrees, Color32 c = { 255, 255, 255, 255 })
{
    const float a = degrees * 3.14159265f / 180, cs = std::cos(a), sn = std::sin(a);
    std::vector<RasterVertex> v;
    const Vec2 corners[4] = { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } };
    const Vec2 uvs[4] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    for (int k = 0; k < 4; ++k) {
        Vec2 d { corners[k].x * size.x, corners[k].y * size.y };
        v.push_back({ { centre.x + d.x * cs - d.y * sn, centre.y + d.x * sn + d.y * cs }, c, uvs[k] });
    }
    return v;
}

const std::vector<int> kQuad { 0, 1, 2, 0, 2, 3 };

struct Surface {
    SDL_Surface* s;
    Surface()
        : s(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888))
    {
    }
    ~Surface() { SDL_FreeSurface(s); }
};

void Evict()
{
    static std::vector<uint8_t> junk(size_t(4) << 20); // past the core's own caches
    for (size_t i = 0; i < junk.size(); i += 64)
        junk[i] = uint8_t(junk[i] + 1);
    benchmark::DoNotOptimize(junk.data());
}

struct Figure {
    Picture body = Shape(300, 520, 50, 56, 70, [](double x, double y) { return std::abs(x - 0.5) < 0.1 + 0.4 * std::sqrt(y); });
    Picture head = Shape(200, 240, 26, 20, 18, [](double x, double y) {
        double ex = (x - 0.5) / 0.36, ey = (y - 0.55) / 0.4, hx = (x - 0.5) / 0.42, hy = (y - 0.45) / 0.42;
        return ex * ex + ey * ey < 1 || (hx * hx + hy * hy < 1 && y < 0.45);
    });
    Picture face = Shape(160, 80, 30, 25, 25, [](double x, double y) {
        auto dot = [&](double cx, double cy, double r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; };
        return dot(0.28, 0.5, 0.04) || dot(0.72, 0.5, 0.04) || (std::abs(y - 0.25) < 0.02 && (std::abs(x - 0.28) < 0.08 || std::abs(x - 0.72) < 0.08));
    });
    Picture mouth = Shape(60, 30, 140, 50, 50, [](double x, double y) { return std::abs(y - 0.5) < 0.06 && x > 0.2 && x < 0.8; });

    // Draws the figure with its head at `degrees` into `raster` (within its clip).
    void Draw(SoftwareRaster& raster, Vec2 at, float degrees) const
    {
        const float scale = 0.8f;
        auto draw = [&](const Picture& p, Vec2 centre, float turn) {
            RasterPicture view = p.View();
            raster.DrawTriangles(&view, Quad(centre, { p.w * scale, p.h * scale }, turn), kQuad);
        };
        draw(body, { at.x, at.y + 260 * scale }, 0);
        // The head turns about the neck: its parts' centres turn with it.
        const float a = degrees * 3.14159265f / 180;
        auto turned = [&](float up) { return Vec2 { at.x + std::sin(a) * up * scale, at.y - std::cos(a) * up * scale }; };
        draw(head, turned(110), degrees);
        draw(face, turned(120), degrees);
        draw(mouth, turned(62), degrees);
    }
    // The box of the head at `degrees`, a pixel wider at every side.
    static RasterRect HeadBox(Vec2 at, float degrees)
    {
        const float scale = 0.8f, a = degrees * 3.14159265f / 180;
        Vec2 centre { at.x + std::sin(a) * 110 * scale, at.y - std::cos(a) * 110 * scale };
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& v : Quad(centre, { 200 * scale, 240 * scale }, degrees)) {
            x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
            x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
        }
        return { int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, int(std::ceil(x1 - x0)) + 3, int(std::ceil(y1 - y0)) + 3 };
    }
};

Surface& KeptBottom()
{
    static Surface base;
    static bool drawn = false;
    if (!drawn) {
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(base.s->pixels) + y * base.s->pitch);
            for (int x = 0; x < kWidth; ++x)
                row[x] = 0xFF000000u | uint32_t(x * 255 / kWidth) << 16 | uint32_t(y * 255 / kHeight) << 8 | 0x40;
        }
        drawn = true;
    }
    return base;
}

eRasterPath PathOf(int64_t arg) { return arg == 1 ? eRasterPath::Reference : arg == 2 ? eRasterPath::Sse2 : eRasterPath::Fast; }

// `pixels`: the regions' pixels over all the iterations.
void Report(benchmark::State& state, int64_t pixels)
{
    state.counters["regionPx"] = double(pixels) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["nsPerPx"] = benchmark::Counter(double(pixels) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// One breathing step of a character: its head's box repainted over the kept bottom.
static void BM_HeadRepaint(benchmark::State& state)
{
    const eRasterPath path = PathOf(state.range(0));
    const bool cold = state.range(1) != 0;
    Surface screen;
    Surface& base = KeptBottom();
    Figure figure;
    const Vec2 at { 400, 420 };
    SoftwareRaster raster(screen.s, path);
    int step = 0;
    int64_t pixels = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            Evict();
            state.ResumeTiming();
        }
        // 0 → 2 degrees and back over 60 steps, as the breathing does at 30 Hz.
        const float degrees = 2.0f * float(std::abs((step++ % 60) - 30)) / 30.0f;
        RasterRect box = Figure::HeadBox(at, degrees);
        raster.SetClip(box);
        raster.CopyFrom(base.s, box);
        figure.Draw(raster, at, degrees);
        pixels += int64_t(box.w) * box.h;
    }
    Report(state, pixels);
}
BENCHMARK(BM_HeadRepaint)->ArgsProduct({ { 0, 1, 2 }, { 0, 1 } })->Unit(benchmark::kMicrosecond);

// The kept bottom copied into the head's box, nothing drawn over it.
static void BM_KeptBottomCopy(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    Surface screen;
    Surface& base = KeptBottom();
    SoftwareRaster raster(screen.s);
    const RasterRect box = Figure::HeadBox({ 400, 420 }, 1);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            Evict();
            state.ResumeTiming();
        }
        raster.CopyFrom(base.s, box);
    }
    Report(state, int64_t(box.w) * box.h * int64_t(state.iterations()));
}
BENCHMARK(BM_KeptBottomCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Two rows of typed text: 60 glyph quads (22 pixels, upright, tinted) from an
// atlas of mostly clear glyph shapes, drawn as one mesh.
static void BM_GlyphRows(benchmark::State& state)
{
    const eRasterPath path = PathOf(state.range(0));
    Surface screen;
    Picture atlas(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int gx = x % 24, gy = y % 24;
            // Strokes across and down each cell, with soft edges.
            bool stroke = (gy % 6 == 2 && gx > 2 && gx < 21) || (gx % 7 == 3 && gy > 2 && gy < 21);
            bool edge = (gy % 6 == 1 || gy % 6 == 3) && gx > 2 && gx < 21;
            atlas.Put(x, y, 255, 255, 255, stroke ? 255 : edge ? 90 : 0);
        }
    std::vector<RasterVertex> vertices;
    std::vector<int> indices;
    const Color32 ink { 40, 32, 28, 255 };
    for (int k = 0; k < 60; ++k) {
        int cell = k % 100;
        float u0 = float((cell % 10) * 24) / 256, v0 = float((cell / 10) * 24) / 256;
        float x = 200.0f + float(k % 30) * 26, y = 560.0f + float(k / 30) * 34;
        int b = int(vertices.size());
        vertices.push_back({ { x, y }, ink, { u0, v0 } });
        vertices.push_back({ { x + 24, y }, ink, { u0 + 24.0f / 256, v0 } });
        vertices.push_back({ { x + 24, y + 24 }, ink, { u0 + 24.0f / 256, v0 + 24.0f / 256 } });
        vertices.push_back({ { x, y + 24 }, ink, { u0, v0 + 24.0f / 256 } });
        for (int i : kQuad)
            indices.push_back(b + i);
    }
    SoftwareRaster raster(screen.s, path);
    const RasterRect box { 190, 550, 800, 80 };
    RasterPicture view = atlas.View();
    for (auto _ : state) {
        raster.SetClip(box);
        raster.Fill(box, { 230, 220, 200, 255 });
        raster.DrawTriangles(&view, vertices, indices);
    }
    Report(state, int64_t(box.w) * box.h * int64_t(state.iterations()));
}
BENCHMARK(BM_GlyphRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
