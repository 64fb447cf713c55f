#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/media/Texture.h"
#include "engine/ui/SoftwareRaster.h"
#include "engine/ui/UIMesh.h"
#include "engine/ui/UISystem.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

// What one frame of drawing cost, for tests, benchmarks and the debug overlay.
struct RenderStats {
    uint64_t framesDrawn = 0;   // frames in which anything was drawn
    uint64_t framesSkipped = 0; // frames with nothing to draw
    int lastDamageRects = 0;
    float lastDamageArea = 0; // pixels
    int lastGraphicsDrawn = 0;
    int lastDrawCalls = 0;
    bool lastFull = false;
    // Graphics in the kept bottom layer the last drawn frame repainted over (0: none kept).
    int lastBottomGraphics = 0;
};

// Where the picture that changes are drawn over is kept.
enum class eRenderCache {
    TargetTexture,     // a texture of the whole screen, copied to the output each drawn frame (a window)
    OutputKeepsPixels, // the output itself keeps its pixels between frames (a software surface)
    None,              // nothing is kept: any change repaints the whole screen
};

// Draws the UI's draw list onto an SDL renderer (a window's or a software
// surface's) and redraws only what changed: each frame it compares every
// graphic's signature and bounds with the last frame's, collects the damaged
// rectangles, and repaints just those over the picture it kept. A frame with
// no damage draws nothing and Render() returns false (present nothing).
class UIRenderer {
public:
    UIRenderer(SDL_Renderer* renderer, eRenderCache cache);
    // Draws straight into `surface` (RGBA32 or ARGB8888) with our own
    // rasteriser, keeping its pixels between frames: the software target.
    explicit UIRenderer(SDL_Surface* surface);
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // Draws what changed; true when anything was drawn.
    bool Render(const std::vector<DrawItem>& items, Vec2 screenSize);
    // The next Render() repaints everything (after a resize, a lost device).
    void InvalidateAll() { mFullNext = true; }
    // The picture drawn so far: the kept texture, the renderer's output or the surface.
    std::shared_ptr<Texture> ReadPixels(Vec2 screenSize);
    Color background = Color::Black();
    const RenderStats& Stats() const { return mStats; }
    // The screen rectangles the last drawn frame repainted (pixels).
    const std::vector<Rect>& LastDamage() const { return mDamage; }
    SDL_Renderer* Renderer() const { return mRenderer; }
    bool UsesTargetTexture() const { return mTarget != nullptr; }

private:
    struct Last {
        Rect bounds;
        uint64_t signature;
        uint64_t frame;
        // What the item was drawn with, so a change of vertex colours alone
        // (a text reveal, a fade of some characters) damages only the
        // triangles it touched rather than the whole graphic.
        Affine2 toScreen;
        Color tint;
        Rect clip;
        const Texture* texture = nullptr;
        uint64_t textureVersion = 0;
        std::vector<UIVertex> vertices;
        std::vector<int> indices;
    };
    void Remember(Last& last, const DrawItem& item, const Rect& visible);
    // The screen area that changed between the last drawing and `item`, when
    // only its mesh changed and kept its shape; false when it cannot tell.
    bool ChangedArea(const Last& last, const DrawItem& item, const Rect& visible, std::vector<Rect>& changed);
    void DrawRegion(const std::vector<DrawItem>& items, const Rect& region, size_t first = 0);
    bool BuildBase(const std::vector<DrawItem>& items, size_t end, Vec2 size);
    void DrawSoftware(SDL_Texture* texture, const Texture* source, const std::vector<SDL_Vertex>& verts, const std::vector<int>& indices);
    void DrawItemClipped(const DrawItem& item, const Rect& clip);
    void DrawRaster(const DrawItem& item, const RasterRect& clip);
    bool EnsureTarget(Vec2 size);

    SDL_Renderer* mRenderer = nullptr;
    eRenderCache mCache;
    // Drawing into a surface of our own: the raster over it, and the one
    // drawing now (the surface's, or the kept bottom layer's while it is built).
    SDL_Surface* mSurface = nullptr;
    std::unique_ptr<SoftwareRaster> mRaster;
    SoftwareRaster* mActiveRaster = nullptr;
    std::vector<RasterVertex> mRasterVertices;
    bool mSoftware = false;
    SDL_Texture* mTarget = nullptr;
    Vec2 mTargetSize;
    bool mFullNext = true;
    uint64_t mFrame = 0;
    std::unordered_map<uint64_t, Last> mLast;
    // The graphics of the last frame and of this one in draw order, with
    // their records (which stay in place in the map while it changes).
    std::vector<std::pair<uint64_t, Last*>> mLastOrder, mOrder;
    std::vector<Rect> mDamage;
    std::vector<Rect> mChanged; // one graphic's changed boxes, reused
    RenderStats mStats;
    // The bottom of the picture that has stopped changing (a background
    // under animated characters), drawn once into a screen-sized texture and
    // copied into each damaged region instead of being drawn again: drawing
    // a scaled, blended picture costs the software renderer several times a
    // plain copy. Software drawing only; the graphics it holds, with their
    // signatures, in draw order.
    SDL_Texture* mBase = nullptr;
    SDL_Surface* mBaseSurface = nullptr; // the same, drawing into a surface: copied row by row
    Vec2 mBaseSize;
    Color mBaseBackground;
    std::vector<std::pair<uint64_t, uint64_t>> mBaseItems;
    size_t mStablePrefix = 0;
    int mStableFrames = 0;
};

} // namespace engine
