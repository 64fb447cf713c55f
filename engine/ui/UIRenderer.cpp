/*
 * Repaints the parts of a UI draw list that changed since the last frame. Render compares each
 * item with the record that Remember kept for its graphic and gathers damage rectangles; Merge
 * reduces these, and DrawRegion redraws the items inside each one. DrawItemClipped sends an item
 * to our own rasteriser, to SDL geometry or, on SDL's software renderer, to DrawSoftware. When the
 * output keeps its pixels, a bottom layer made by BuildBase stands in for the leading items that
 * have stopped changing. The records in mLast describe what the kept picture shows, so whatever
 * spoils that picture must set mFullNext.
 */
#include "engine/ui/UIRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/media/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
    // One buffer serves every renderer that draws through SDL, so its capacity is reused from
    // graphic to graphic. The contents last only until the next DrawItemClipped, and two renderers
    // must not draw at the same time.
    std::vector<SDL_Vertex>& Scratch()
    {
        static std::vector<SDL_Vertex> v;
        return v;
    }

    // Rounds outward, so a pixel that is only partly covered is included: x from 10.2 to 19.5
    // becomes 10 to 20, a width of 10. An inverted rectangle comes out with size 0 rather than a
    // negative one.
    SDL_Rect ToPixels(const Rect& r)
    {
        int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
        int x1 = int(std::ceil(r.XMax())), y1 = int(std::ceil(r.YMax()));
        return { x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0) };
    }

    Rect FromPixels(const SDL_Rect& r) { return { float(r.x), float(r.y), float(r.w), float(r.h) }; }

    // A vertex colour under the graphic's tint.
    Color32 Tinted(Color32 c, const Color& tint)
    {
        // The conversion to uint8_t cuts off the fraction, so adding 0.5 rounds to the nearest
        // value: 255 under a tint of 0.5 gives 127.5 and becomes 128.
        return { uint8_t(c.r * tint.r + 0.5f), uint8_t(c.g * tint.g + 0.5f), uint8_t(c.b * tint.b + 0.5f),
            uint8_t(c.a * std::clamp(tint.a, 0.0f, 1.0f) + 0.5f) };
    }

    // Frames the bottom of the picture must stand still before it is kept.
    constexpr int kBaseStableFrames = 30;

    // Many small changes (raindrops) are gathered on a grid of tiles this
    // size: each tile repaints the box of its own changes, and neighbours in
    // a row join while that adds little.
    constexpr int kDamageTile = 64;

    // Works in two passes: each rectangle is cut along the tile borders and its parts are added to
    // their tiles' boxes, then each row of tiles is read from left to right and turned back into
    // rectangles.
    void MergeOnTiles(std::vector<Rect>& rects, const Rect& screen)
    {
        // Rounded up so that a partial tile at the edge counts: a 1280 x 720 screen has 20 columns
        // and 12 rows (11.25 rounded up). At least one of each keeps the clamps below in a valid
        // range.
        const int cols = std::max(1, int(std::ceil(screen.width / kDamageTile)));
        const int rows = std::max(1, int(std::ceil(screen.height / kDamageTile)));
        std::vector<Rect> tiles(size_t(cols) * size_t(rows));
        for (const Rect& r : rects) {
            // A rectangle that ends exactly on a tile border also selects the next tile (64 / 64
            // is 1); its part there has no area and is dropped by the IsEmpty test.
            int tx0 = std::clamp(int(r.x) / kDamageTile, 0, cols - 1), tx1 = std::clamp(int(std::ceil(r.XMax())) / kDamageTile, 0, cols - 1);
            int ty0 = std::clamp(int(r.y) / kDamageTile, 0, rows - 1), ty1 = std::clamp(int(std::ceil(r.YMax())) / kDamageTile, 0, rows - 1);
            for (int ty = ty0; ty <= ty1; ++ty)
                for (int tx = tx0; tx <= tx1; ++tx) {
                    Rect tile { float(tx * kDamageTile), float(ty * kDamageTile), float(kDamageTile), float(kDamageTile) };
                    Rect part = r.Intersect(tile);
                    if (!part.IsEmpty()) {
                        Rect& t = tiles[size_t(ty) * size_t(cols) + size_t(tx)];
                        // Tiles start as empty rectangles, so this relies on Union with an empty
                        // rectangle giving back the other one.
                        t = t.Union(part);
                    }
                }
        }
        rects.clear();
        for (int ty = 0; ty < rows; ++ty) {
            Rect run;
            float runArea = 0;
            // Goes one step past the last column: the empty tile made up there ends the row's last
            // run, so it needs no code of its own after the loop.
            for (int tx = 0; tx <= cols; ++tx) {
                Rect t = tx < cols ? tiles[size_t(ty) * size_t(cols) + size_t(tx)] : Rect {};
                // runArea sums the tiles' own boxes, not the joined one, so wasted area cannot
                // build up from join to join. Two 10 x 10 boxes allow 300 pixels: a union of 25 x
                // 10 joins, one of 40 x 10 does not. An empty tile between two boxes also ends the
                // run.
                if (!t.IsEmpty() && !run.IsEmpty() && run.Union(t).Area() <= (runArea + t.Area()) * 1.5f) {
                    run = run.Union(t);
                    runArea += t.Area();
                    continue;
                }
                if (!run.IsEmpty())
                    rects.push_back(run);
                run = t;
                runArea = t.Area();
            }
        }
    }

    // Fewer, larger rectangles: overlapping ones merge, and many small ones
    // gather on tiles; a change over most of the screen repaints all of it.
    void Merge(std::vector<Rect>& rects, const Rect& screen)
    {
        const float screenArea = screen.Area();
        // The pairwise merge below starts over after each join, so it is kept for short lists;
        // longer ones go through the tiles.
        if (rects.size() > 8) {
            float total = 0;
            for (auto& r : rects)
                total += r.Area();
            // Overlaps are counted more than once here, which only makes a whole repaint come
            // sooner.
            if (total > screenArea * 0.5f) {
                rects = { screen };
                return;
            }
            MergeOnTiles(rects, screen);
            float area = 0;
            for (auto& r : rects)
                area += r.Area();
            if (area > screenArea * 0.5f)
                rects = { screen };
            return;
        }
        // A joined box can reach rectangles that were already compared with its smaller self, so
        // the search starts again after each join until a full pass finds no overlap.
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t i = 0; i < rects.size() && !merged; ++i)
                for (size_t j = i + 1; j < rects.size(); ++j)
                    if (rects[i].Overlaps(rects[j])) {
                        rects[i] = rects[i].Union(rects[j]);
                        // Erasing shifts the later elements, so both loops are left at once
                        // instead of going on with old indices.
                        rects.erase(rects.begin() + long(j));
                        merged = true;
                        break;
                    }
        }
        float area = 0;
        Rect all;
        for (auto& r : rects) {
            area += r.Area();
            all = all.Union(r);
        }
        // One box replaces the list when it adds less than half again to the area. Two 100 x 100
        // boxes with a gap of 20 between them have a 220 x 100 box: 22000 is below 30000, so they
        // become one.
        if (all.Area() < area * 1.5f || area > screenArea * 0.5f)
            rects = { all };
    }
}

// The renderer is borrowed and must outlive this object. If SDL cannot describe it, it is treated
// as not being a software renderer and gets plain geometry calls.
UIRenderer::UIRenderer(SDL_Renderer* renderer, eRenderCache cache)
    : mRenderer(renderer), mCache(cache)
{
    SDL_RendererInfo info;
    mSoftware = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The surface is borrowed too, and mRenderer stays null in this mode. A surface of an unsupported
// format leaves mRaster null, which makes every Render() return false without drawing.
UIRenderer::UIRenderer(SDL_Surface* surface)
    : mCache(eRenderCache::OutputKeepsPixels), mSurface(surface)
{
    if (SoftwareRaster::Supports(surface)) {
        mRaster = std::make_unique<SoftwareRaster>(surface);
        mActiveRaster = mRaster.get();
    } else {
        Log::Error("the drawing surface is not 32-bit RGBA or ARGB");
    }
}

// Frees only what this class created. SDL frees a renderer's textures together with the renderer,
// so this must run while the renderer still exists.
UIRenderer::~UIRenderer()
{
    if (mTarget)
        SDL_DestroyTexture(mTarget);
    if (mBase)
        SDL_DestroyTexture(mBase);
    if (mBaseSurface)
        SDL_FreeSurface(mBaseSurface);
}

// Makes the kept texture match the screen size. A new texture holds no picture yet, so success
// with a new one asks for a full repaint. On failure the cache mode becomes None for good, and
// Render goes on drawing straight to the output.
bool UIRenderer::EnsureTarget(Vec2 size)
{
    if (mTarget && mTargetSize == size)
        return true;
    if (mTarget)
        SDL_DestroyTexture(mTarget);
    mTarget = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, int(size.x), int(size.y));
    if (!mTarget) {
        Log::Warning(std::string("画面缓存不可用，每次整屏重画: ") + SDL_GetError());
        mCache = eRenderCache::None;
        return false;
    }
    mTargetSize = size;
    mFullNext = true;
    return true;
}

bool UIRenderer::Render(const std::vector<DrawItem>& items, Vec2 screenSize)
{
    if (mSurface && !mRaster)
        return false;
    ++mFrame;
    Rect screen { 0, 0, screenSize.x, screenSize.y };
    if (mCache == eRenderCache::TargetTexture)
        EnsureTarget(screenSize);
    // Tested after EnsureTarget, which may just have changed mCache to None: that mode then gets
    // its size tracking and full repaint here, in the same frame.
    if (screenSize != mTargetSize && mCache != eRenderCache::TargetTexture) {
        mTargetSize = screenSize;
        mFullNext = true;
    }
    // Read only now, because both size checks above can set mFullNext.
    bool full = mFullNext;
    mDamage.clear();
    auto damage = [&](const Rect& r) {
        Rect c = r.Intersect(screen);
        if (!c.IsEmpty())
            mDamage.push_back(c);
    };
    // How many graphics at the bottom are unchanged this frame, and whether
    // the kept bottom layer still shows exactly its graphics.
    const bool keepBase = mCache == eRenderCache::OutputKeepsPixels;
    // An empty mBaseItems means that no bottom is kept. A matching size and background only make
    // it a candidate; the loop below still has to find its graphics, in the same order and with
    // the same signatures, at the start of the list.
    bool baseValid = keepBase && (mBase || mBaseSurface) && !mBaseItems.empty() && mBaseSize == screenSize && mBaseBackground == background;
    size_t baseEnd = 0, seen = 0, stable = 0, stableEnd = 0;
    bool stableOpen = true;
    mOrder.clear();
    for (size_t index = 0; index < items.size(); ++index) {
        const DrawItem& item = items[index];
        if (!item.graphic)
            continue;
        if (baseValid && seen < mBaseItems.size()) {
            // seen counts graphics while index counts items, and items without a graphic make them
            // differ: with three kept graphics and such an item among them, baseEnd becomes 4.
            if (mBaseItems[seen] != std::pair<uint64_t, uint64_t> { item.graphic->Id(), item.signature })
                baseValid = false;
            else if (seen + 1 == mBaseItems.size())
                baseEnd = index + 1;
        }
        ++seen;
        // A fully clear item covers nothing, so a graphic that fades to zero alpha damages its old
        // place and adds no new one.
        Rect visible = item.tint.a > 0 ? item.screenBounds.Intersect(item.clip) : Rect {};
        // Mostly the same graphics come in the same order as last frame.
        const uint64_t id = item.graphic->Id();
        const size_t at = mOrder.size();
        // Comparing by position saves a map lookup while the order holds. After an insertion the
        // later positions no longer match, and the map gives the same record more slowly.
        Last* found = at < mLastOrder.size() && mLastOrder[at].first == id ? mLastOrder[at].second : nullptr;
        // Must be worked out before the next line, where mLast[id] would create the missing record
        // and make a new graphic look known.
        const bool added = !found && mLast.find(id) == mLast.end();
        Last& last = found ? *found : mLast[id];
        mOrder.push_back({ id, &last });
        bool unchanged = !added && last.signature == item.signature && last.bounds == visible;
        // Only the unbroken run of unchanged graphics from the bottom counts; the first changed
        // one closes it, since anything drawn above that cannot be part of the kept bottom.
        if (stableOpen && unchanged) {
            ++stable;
            stableEnd = index + 1;
        } else {
            stableOpen = false;
        }
        if (added) {
            damage(visible);
            Remember(last, item, visible);
            last.frame = mFrame;
            continue;
        }
        if (!unchanged) {
            mChanged.clear();
            // True with an empty list is a valid answer: the signature changed but no visible
            // pixel did, so nothing is damaged. On false, both the old and the new place are
            // repainted whole.
            if (ChangedArea(last, item, visible, mChanged)) {
                for (const Rect& r : mChanged)
                    damage(r);
            } else {
                damage(last.bounds);
                damage(visible);
            }
            // Has to follow ChangedArea, which compares the item with the record overwritten here.
            Remember(last, item, visible);
        }
        last.frame = mFrame;
    }
    // Graphics drawn last time and gone now leave a hole to repaint.
    if (mOrder.size() != mLast.size()) {
        // Each graphic met this frame had its record stamped with mFrame, so an older stamp marks
        // one that is gone. Equal counts let the sweep be skipped, which relies on no id appearing
        // twice in the list.
        for (auto it = mLast.begin(); it != mLast.end();) {
            if (it->second.frame != mFrame) {
                damage(it->second.bounds);
                it = mLast.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The swapped-in pointers belong to records stamped this frame, which the sweep above did not
    // erase. The old list, which may point to erased ones, is cleared before its next use.
    mLastOrder.swap(mOrder);
    if (full || mCache == eRenderCache::None) {
        // With no kept picture, any damage grows to the whole screen, but a frame without damage
        // is still skipped.
        if (full || !mDamage.empty())
            mDamage = { screen };
    }
    // The list ended before all the kept graphics were met, so the bottom shows something that is
    // no longer there.
    if (baseValid && seen < mBaseItems.size())
        baseValid = false;
    if (!baseValid)
        mBaseItems.clear();
    // The bottom is kept once it has stood still for half a second, so a
    // fade or a scroll does not rebuild it every frame.
    // A frame in which fewer graphics changed (nothing at all, between two
    // steps of an animation) keeps the count: the bottom still stood still.
    if (stable > 0 && mStablePrefix > 0 && stable >= mStablePrefix) {
        ++mStableFrames;
    } else {
        // Starts counting again with this frame's prefix. With a prefix of 5, frames with 5 or 7
        // unchanged graphics go on counting, and one with 3 starts over at 3.
        mStableFrames = 0;
        mStablePrefix = stable;
    }
    // Waits for a frame with damage, since a skipped frame has no use for the bottom. If BuildBase
    // fails, baseValid stays false and the regions are drawn from the background up.
    if (keepBase && !baseValid && mStableFrames >= kBaseStableFrames && !mDamage.empty()) {
        baseValid = BuildBase(items, stableEnd, screenSize);
        baseEnd = stableEnd;
    }
    mFullNext = false;
    // Zeroed after BuildBase, so the work of building the bottom is not counted in the frame's
    // draw calls.
    mStats.lastDrawCalls = 0;
    mStats.lastGraphicsDrawn = 0;
    if (mDamage.empty()) {
        ++mStats.framesSkipped;
        mStats.lastDamageRects = 0;
        mStats.lastDamageArea = 0;
        mStats.lastFull = false;
        return false;
    }
    Merge(mDamage, screen);
    // Whole pixels make the background fill and the graphics' clips cover the same area. Rounding
    // can make neighbouring regions overlap by a pixel; each region is rebuilt from the bottom up,
    // so painting a pixel twice gives the same result.
    for (auto& r : mDamage)
        r = FromPixels(ToPixels(r)).Intersect(screen);

    if (mCache == eRenderCache::TargetTexture && mTarget)
        SDL_SetRenderTarget(mRenderer, mTarget);
    float area = 0;
    for (auto& region : mDamage) {
        area += region.Area();
        SDL_Rect px = ToPixels(region);
        if (mRaster) {
            // The kept bottom is copied row by row, else the background colour filled.
            mRaster->SetClip({ px.x, px.y, px.w, px.h });
            if (baseValid)
                mRaster->CopyFrom(mBaseSurface, { px.x, px.y, px.w, px.h });
            else
                mRaster->Fill({ px.x, px.y, px.w, px.h }, Color32::From(background));
            // Items before baseEnd are already in the copied bottom; drawing them again would
            // blend translucent ones twice.
            DrawRegion(items, region, baseValid ? baseEnd : 0);
            continue;
        }
        SDL_RenderSetClipRect(mRenderer, &px);
        if (baseValid) {
            SDL_RenderCopy(mRenderer, mBase, &px, &px);
        } else {
            // The fill has to replace the old pixels, even when the background colour is
            // translucent.
            SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
            Color32 bg = Color32::From(background);
            SDL_SetRenderDrawColor(mRenderer, bg.r, bg.g, bg.b, bg.a);
            SDL_RenderFillRect(mRenderer, &px);
        }
        // Geometry without a texture draws with the renderer's draw blend mode:
        // left at "none" from the fill, a transparent untextured quad would
        // paint its colour over everything beneath it.
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
        DrawRegion(items, region, baseValid ? baseEnd : 0);
    }
    // The last item's clip must not limit what is drawn on this renderer next. There is no
    // renderer when drawing into a surface.
    if (mRenderer)
        SDL_RenderSetClipRect(mRenderer, nullptr);
    if (mCache == eRenderCache::TargetTexture && mTarget) {
        SDL_SetRenderTarget(mRenderer, nullptr);
        // The whole texture is copied, not just the damage, because a window's back buffer need
        // not keep its pixels after it is presented.
        SDL_RenderCopy(mRenderer, mTarget, nullptr, nullptr);
    }
    ++mStats.framesDrawn;
    mStats.lastDamageRects = int(mDamage.size());
    mStats.lastDamageArea = area;
    mStats.lastFull = mDamage.size() == 1 && mDamage[0] == screen;
    mStats.lastBottomGraphics = baseValid ? int(mBaseItems.size()) : 0;
    return true;
}

// Copies the mesh, since the next comparison needs the vertices as they were drawn. assign()
// reuses the vectors' storage, and the texture pointer is later only compared, not followed.
void UIRenderer::Remember(Last& last, const DrawItem& item, const Rect& visible)
{
    last.bounds = visible;
    last.signature = item.signature;
    last.toScreen = item.toScreen;
    last.tint = item.tint;
    last.clip = item.clip;
    last.texture = item.graphic->MainTexture();
    last.textureVersion = last.texture ? last.texture->Version() : 0;
    const UIMesh& mesh = item.graphic->GetMesh();
    last.vertices.assign(mesh.vertices.begin(), mesh.vertices.end());
    last.indices.assign(mesh.indices.begin(), mesh.indices.end());
}

// Compares the meshes triangle by triangle and boxes the differing ones. A change of transform,
// tint, clip or texture can touch every pixel of the graphic, so those cases are refused first.
bool UIRenderer::ChangedArea(const Last& last, const DrawItem& item, const Rect& visible, std::vector<Rect>& changed)
{
    const Texture* texture = item.graphic->MainTexture();
    // The bounds may move with the mesh (a character's head turning past
    // its top): what is drawn is the mesh alone, so its triangles tell.
    if (visible.IsEmpty() || last.bounds.IsEmpty() || !(last.toScreen == item.toScreen) || !(last.tint == item.tint)
        || last.clip != item.clip || last.texture != texture || last.textureVersion != (texture ? texture->Version() : 0))
        return false;
    const UIMesh& mesh = item.graphic->GetMesh();
    // Equal vertex counts and indices make triangle i use the same corners in both meshes, so the
    // loop can compare them by index.
    if (mesh.vertices.size() != last.vertices.size() || mesh.indices != last.indices)
        return false;
    auto same = [](const UIVertex& a, const UIVertex& b) {
        return a.position == b.position && a.uv == b.uv && a.color == b.color;
    };
    // Changed triangles next to each other (a quad, a character's head) make
    // one box; a change elsewhere in the mesh (another raindrop) starts the next.
    Rect group;
    auto flush = [&] {
        // A pixel of margin: drawn edges cover the pixels they touch.
        Rect r = Rect::FromMinMax(group.Min() - Vec2 { 1, 1 }, group.Max() + Vec2 { 1, 1 }).Intersect(item.clip);
        if (!r.IsEmpty())
            changed.push_back(r);
        group = {};
    };
    bool any = false;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        int a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (same(mesh.vertices[a], last.vertices[a]) && same(mesh.vertices[b], last.vertices[b]) && same(mesh.vertices[c], last.vertices[c]))
            continue;
        // Positions may differ too: the triangle's old and new places both
        // change, each only where it drew anything (a clear triangle, a free
        // particle's slot, covers nothing).
        const bool drewBefore = last.vertices[a].color.a || last.vertices[b].color.a || last.vertices[c].color.a;
        const bool drawsNow = mesh.vertices[a].color.a || mesh.vertices[b].color.a || mesh.vertices[c].color.a;
        if (!drewBefore && !drawsNow)
            continue;
        // Starts inside out, with the largest value as minimum and its negative as maximum, so the
        // first point sets both.
        Vec2 mn { std::numeric_limits<float>::max(), std::numeric_limits<float>::max() }, mx = -mn;
        for (int k : { a, b, c }) {
            // Pass 0 takes the old corners and pass 1 the new ones. One transform serves both, as
            // it was found equal above. A particle that just turned clear adds its old place only.
            for (int now = 0; now < 2; ++now) {
                if (now ? !drawsNow : !drewBefore)
                    continue;
                Vec2 p = item.toScreen.Apply((now ? mesh.vertices[k] : last.vertices[k]).position);
                mn = { std::min(mn.x, p.x), std::min(mn.y, p.y) };
                mx = { std::max(mx.x, p.x), std::max(mx.y, p.y) };
            }
        }
        // A zero-sized box still marks its place: margins make it a pixel wide.
        Rect box = Rect::FromMinMax(mn, mx);
        // The margins of 2 and 0.5 add up, so boxes less than 2.5 pixels apart join: with a group
        // ending at x = 100, a triangle starting at 102 is taken in and one starting at 103 opens
        // a new group.
        Rect near = Rect::FromMinMax(group.Min() - Vec2 { 2, 2 }, group.Max() + Vec2 { 2, 2 });
        if (any && !near.Overlaps(Rect::FromMinMax(mn - Vec2 { 0.5f, 0.5f }, mx + Vec2 { 0.5f, 0.5f }))) {
            flush();
            any = false;
        }
        // Minimum and maximum are taken directly, so a box with no width or height still extends
        // the group.
        group = any ? Rect::FromMinMax({ std::min(group.x, box.x), std::min(group.y, box.y) }, { std::max(group.XMax(), box.XMax()), std::max(group.YMax(), box.YMax()) })
                    : box;
        any = true;
    }
    // No triangle changed: the signature moved without a visible difference.
    if (any)
        flush();
    return true;
}

// Returns null when the copy or the read fails. Through a renderer, the kept texture is made the
// target first, since it holds the picture in that mode.
std::shared_ptr<Texture> UIRenderer::ReadPixels(Vec2 screenSize)
{
    if (mSurface) {
        auto copy = Texture::FromSurface(mSurface);
        return copy ? copy.Value() : nullptr;
    }
    int w = int(screenSize.x), h = int(screenSize.y);
    auto out = std::make_shared<Texture>(w, h);
    if (!out->Surface())
        return nullptr;
    if (mCache == eRenderCache::TargetTexture && mTarget)
        SDL_SetRenderTarget(mRenderer, mTarget);
    // The null rectangle reads the whole target, so screenSize must be the target's size: the
    // pixels land in a texture of just w x h.
    int rc = SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, out->Surface()->pixels, out->Surface()->pitch);
    // Done before rc is looked at, so a failed read also leaves the output as the target.
    if (mCache == eRenderCache::TargetTexture && mTarget)
        SDL_SetRenderTarget(mRenderer, nullptr);
    if (rc != 0) {
        Log::Error(std::string("cannot read the screen: ") + SDL_GetError());
        return nullptr;
    }
    out->Apply();
    return out;
}

// Draws in list order, which is bottom to top; items outside the region are turned away by
// DrawItemClipped.
void UIRenderer::DrawRegion(const std::vector<DrawItem>& items, const Rect& region, size_t first)
{
    for (size_t i = first; i < items.size(); ++i)
        if (items[i].graphic)
            DrawItemClipped(items[i], region);
}

// Draws the items before `end` over the background into a separate layer and notes their ids and
// signatures, which Render checks against each later frame. False means that no bottom can be used
// this frame.
bool UIRenderer::BuildBase(const std::vector<DrawItem>& items, size_t end, Vec2 size)
{
    // Cleared first, so that an early return below leaves no list claiming a layer that was not
    // drawn.
    mBaseItems.clear();
    if (mRaster) {
        if (mBaseSurface && (mBaseSurface->w != mSurface->w || mBaseSurface->h != mSurface->h)) {
            SDL_FreeSurface(mBaseSurface);
            mBaseSurface = nullptr;
        }
        if (!mBaseSurface) {
            // Has the output surface's size and pixel format, so CopyFrom can use the same pixel
            // rectangle in both.
            mBaseSurface = SDL_CreateRGBSurfaceWithFormat(0, mSurface->w, mSurface->h, 32, mSurface->format->format);
            if (!mBaseSurface)
                return false;
        }
        mBaseSize = size;
        SoftwareRaster base(mBaseSurface);
        base.Fill({ 0, 0, mBaseSurface->w, mBaseSurface->h }, Color32::From(background));
        // DrawItemClipped draws through mActiveRaster, so pointing it at the layer redirects the
        // drawing. `base` is local: the pointer must go back to mRaster before this block returns.
        mActiveRaster = &base;
        Rect screen { 0, 0, size.x, size.y };
        for (size_t i = 0; i < end && i < items.size(); ++i)
            if (items[i].graphic) {
                DrawItemClipped(items[i], screen);
                mBaseItems.push_back({ items[i].graphic->Id(), items[i].signature });
            }
        mActiveRaster = mRaster.get();
        mBaseBackground = background;
        return !mBaseItems.empty();
    }
    // The texture is used again for later bottoms of the same size; only a new size replaces it.
    if (mBase && mBaseSize != size) {
        SDL_DestroyTexture(mBase);
        mBase = nullptr;
    }
    if (!mBase) {
        mBase = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, int(size.x), int(size.y));
        if (!mBase)
            return false;
        // Opaque by construction (drawn over the background colour): copied, never blended.
        SDL_SetTextureBlendMode(mBase, SDL_BLENDMODE_NONE);
        mBaseSize = size;
    }
    if (SDL_SetRenderTarget(mRenderer, mBase) != 0)
        return false;
    Rect screen { 0, 0, size.x, size.y };
    SDL_Rect px = ToPixels(screen);
    SDL_RenderSetClipRect(mRenderer, &px);
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    Color32 bg = Color32::From(background);
    SDL_SetRenderDrawColor(mRenderer, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderFillRect(mRenderer, &px);
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
    for (size_t i = 0; i < end && i < items.size(); ++i)
        if (items[i].graphic) {
            DrawItemClipped(items[i], screen);
            mBaseItems.push_back({ items[i].graphic->Id(), items[i].signature });
        }
    // Render goes on to draw its regions after this call, and they belong on the output.
    SDL_SetRenderTarget(mRenderer, nullptr);
    mBaseBackground = background;
    return !mBaseItems.empty();
}

// The cheap tests come first, since this runs for each item in each damaged region. Only items
// that pass them have their vertices transformed.
void UIRenderer::DrawItemClipped(const DrawItem& item, const Rect& region)
{
    if (item.tint.a <= 0)
        return;
    Rect clip = item.clip.Intersect(region);
    if (clip.IsEmpty() || !item.screenBounds.Overlaps(clip))
        return;
    const UIMesh& mesh = item.graphic->GetMesh();
    if (mesh.Empty())
        return;
    if (mActiveRaster) {
        SDL_Rect px = ToPixels(clip);
        DrawRaster(item, { px.x, px.y, px.w, px.h });
        return;
    }
    SDL_Texture* texture = nullptr;
    if (Texture* t = item.graphic->MainTexture()) {
        // A picture without a GPU texture is skipped; drawn without one, the graphic would show as
        // plain coloured shapes.
        texture = t->GpuTexture(mRenderer);
        if (!texture)
            return;
    }
    auto& verts = Scratch();
    verts.resize(mesh.vertices.size());
    const Color& tint = item.tint;
    bool plainTint = tint == Color::White();
    // A clear graphic (a tap area) is in the draw list for pointers only.
    uint8_t alphaSeen = 0;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const UIVertex& v = mesh.vertices[i];
        Vec2 p = item.toScreen.Apply(v.position);
        SDL_Vertex& o = verts[i];
        o.position = { p.x, p.y };
        Color32 c = plainTint ? v.color : Tinted(v.color, tint);
        o.color = { c.r, c.g, c.b, c.a };
        o.tex_coord = { v.uv.x, v.uv.y };
        // OR-ing the alphas gives zero only when every vertex is clear.
        alphaSeen |= o.color.a;
    }
    if (alphaSeen == 0)
        return;
    SDL_Rect px = ToPixels(clip);
    // Narrows the region's clip to this item's own. It stays set afterwards, which is why each
    // region and each item sets its own before drawing.
    SDL_RenderSetClipRect(mRenderer, &px);
    if (mSoftware) {
        DrawSoftware(texture, item.graphic->MainTexture(), verts, mesh.indices);
        ++mStats.lastGraphicsDrawn;
        return;
    }
    if (SDL_RenderGeometry(mRenderer, texture, verts.data(), int(verts.size()), mesh.indices.data(), int(mesh.indices.size())) == 0) {
        ++mStats.lastDrawCalls;
        ++mStats.lastGraphicsDrawn;
    }
}

// The counterpart of the SDL path for our own rasteriser: it transforms and tints the vertices
// itself and reads the picture from the texture's surface in memory.
void UIRenderer::DrawRaster(const DrawItem& item, const RasterRect& clip)
{
    const UIMesh& mesh = item.graphic->GetMesh();
    RasterPicture picture;
    if (Texture* t = item.graphic->MainTexture()) {
        const SDL_Surface* pixels = t->Surface();
        if (!pixels || t->Width() <= 0 || t->Height() <= 0)
            return; // FIXME: a picture whose pixels went to a window renderer only cannot be drawn here.
        // Only points at the surface's pixels, which must stay in place until DrawTriangles
        // returns.
        picture = { static_cast<const uint8_t*>(pixels->pixels), t->Width(), t->Height(), pixels->pitch, t->filterMode == eFilterMode::Bilinear };
    }
    auto& verts = mRasterVertices;
    verts.resize(mesh.vertices.size());
    const Color& tint = item.tint;
    bool plainTint = tint == Color::White();
    uint8_t alphaSeen = 0;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const UIVertex& v = mesh.vertices[i];
        RasterVertex& o = verts[i];
        o.position = item.toScreen.Apply(v.position);
        o.color = plainTint ? v.color : Tinted(v.color, tint);
        o.uv = v.uv;
        alphaSeen |= o.color.a;
    }
    // A clear graphic (a tap area) is in the draw list for pointers only.
    if (alphaSeen == 0)
        return;
    mActiveRaster->SetClip(clip);
    // Without a texture the picture has no pixels, and null is passed so that the vertex colours
    // alone are drawn.
    mActiveRaster->DrawTriangles(picture.pixels ? &picture : nullptr, verts, mesh.indices);
    ++mStats.lastDrawCalls;
    ++mStats.lastGraphicsDrawn;
}

namespace {
    // The screen rectangle and texture pixels of a quad (vertices 4q..4q+3,
    // indices 4q + 0 1 2 0 2 3) that is an upright rectangle of one colour
    // showing an upright, whole-pixel part of its texture; false for any
    // other quad (turned, mirrored, shaded, sub-pixel source).
    bool UprightQuad(const SDL_Vertex* v, const int* idx, int base, const Texture* t, SDL_FRect& dst, SDL_Rect& src)
    {
        static constexpr int kPattern[6] = { 0, 1, 2, 0, 2, 3 };
        // Indices are relative to the whole mesh: quad 2 has base 8 and must read 8 9 10 8 10 11.
        for (int k = 0; k < 6; ++k)
            if (idx[k] != base + kPattern[k])
                return false;
        const SDL_Color& c = v[0].color;
        float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
        for (int k = 1; k < 4; ++k) {
            const SDL_Color& o = v[k].color;
            if (o.r != c.r || o.g != c.g || o.b != c.b || o.a != c.a)
                return false;
            x0 = std::min(x0, v[k].position.x);
            x1 = std::max(x1, v[k].position.x);
            y0 = std::min(y0, v[k].position.y);
            y1 = std::max(y1, v[k].position.y);
        }
        if (!(x1 > x0) || !(y1 > y0))
            return false;
        float u0 = 0, u1 = 0, w0 = 0, w1 = 0;
        int corners = 0;
        for (int k = 0; k < 4; ++k) {
            bool left = v[k].position.x == x0, top = v[k].position.y == y0;
            if (!left && v[k].position.x != x1)
                return false;
            if (!top && v[k].position.y != y1)
                return false;
            // Each corner has its own bit, from 0 for bottom right to 3 for top left. Two vertices
            // in the same corner leave a bit unset, and the 0xF test below then rejects the quad.
            corners |= 1 << (int(left) * 2 + int(top));
            (left ? u0 : u1) = v[k].tex_coord.x;
            (top ? w0 : w1) = v[k].tex_coord.y;
        }
        if (corners != 0xF)
            return false;
        // The first pass kept only the last texture coordinate seen on each side. This one checks
        // that every vertex agrees with it, which rules out a picture turned inside an upright
        // rectangle.
        for (int k = 0; k < 4; ++k) {
            bool left = v[k].position.x == x0, top = v[k].position.y == y0;
            if (v[k].tex_coord.x != (left ? u0 : u1) || v[k].tex_coord.y != (top ? w0 : w1))
                return false;
        }
        dst = { x0, y0, x1 - x0, y1 - y0 };
        if (!t) {
            src = {};
            return true;
        }
        if (!(u1 > u0) || !(w1 > w0))
            return false;
        float sx = u0 * float(t->Width()), sy = w0 * float(t->Height());
        float sw = (u1 - u0) * float(t->Width()), sh = (w1 - w0) * float(t->Height());
        // Allows for float error in the products. In a texture 256 wide, u = 0.125 gives 32 and
        // passes, while 0.126 gives 32.256 and is left to the triangles.
        auto whole = [](float f) { return std::abs(f - std::round(f)) < 1e-3f; };
        if (!whole(sx) || !whole(sy) || !whole(sw) || !whole(sh))
            return false;
        src = { int(std::lround(sx)), int(std::lround(sy)), int(std::lround(sw)), int(std::lround(sh)) };
        return src.w > 0 && src.h > 0;
    }
}

void UIRenderer::DrawSoftware(SDL_Texture* texture, const Texture* source, const std::vector<SDL_Vertex>& verts, const std::vector<int>& indices)
{
    // The software renderer copies an upright rectangle several times faster
    // than it fills two triangles, and finds one by itself only in a mesh of
    // exactly one quad with its corners in one order. Quads are drawn in mesh
    // order: upright ones copied, runs of the others as triangles.
    const int quads = int(verts.size() / 4);
    // Needs exactly 4 vertices and 6 indices per quad, such as 8 and 12 for two. Any other mesh
    // goes out in one geometry call.
    bool quadMesh = indices.size() == size_t(quads) * 6 && verts.size() % 4 == 0;
    if (!quadMesh) {
        if (SDL_RenderGeometry(mRenderer, texture, verts.data(), int(verts.size()), indices.data(), int(indices.size())) == 0)
            ++mStats.lastDrawCalls;
        return;
    }
    int runStart = 0; // first quad of the pending run of triangles
    // Draws the quads from runStart up to `end` in one call. Indices count from the start of the
    // mesh, so only the index pointer moves and the whole vertex array is passed.
    auto flushRun = [&](int end) {
        if (end > runStart && SDL_RenderGeometry(mRenderer, texture, verts.data(), int(verts.size()), indices.data() + runStart * 6, (end - runStart) * 6) == 0)
            ++mStats.lastDrawCalls;
        runStart = end;
    };
    for (int q = 0; q < quads; ++q) {
        const SDL_Vertex* v = verts.data() + q * 4;
        SDL_FRect dst;
        SDL_Rect src;
        // A quad that cannot be copied is not drawn yet; it stays in the pending run.
        if (!UprightQuad(v, indices.data() + q * 6, q * 4, source, dst, src))
            continue;
        // The run has to go out before the copy, or overlapping quads would change order. With
        // quad 2 upright among four, quads 0 and 1 are drawn, then 2 is copied, and 3 waits for
        // the last flush.
        flushRun(q);
        runStart = q + 1;
        const SDL_Color& c = v[0].color;
        // Comes after runStart has moved on, so a clear quad is left out of the next run as well.
        if (c.a == 0)
            continue;
        if (texture) {
            SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(texture, c.a);
            if (SDL_RenderCopyF(mRenderer, texture, &src, &dst) == 0)
                ++mStats.lastDrawCalls;
            // Colour and alpha modulation stay on the texture, so they are put back to neutral for
            // whatever draws with it next.
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
        } else {
            // The fill uses the renderer's draw blend mode, which Render and BuildBase set to
            // blend beforehand; that is what lets a translucent colour mix with the pixels below.
            SDL_SetRenderDrawColor(mRenderer, c.r, c.g, c.b, c.a);
            if (SDL_RenderFillRectF(mRenderer, &dst) == 0)
                ++mStats.lastDrawCalls;
        }
    }
    // Draws the quads left after the last copied one, or all of them when none was upright.
    flushRun(quads);
}

} // namespace engine
