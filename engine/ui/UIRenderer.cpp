#include "engine/ui/UIRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/media/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
    std::vector<SDL_Vertex>& Scratch()
    {
        static std::vector<SDL_Vertex> v;
        return v;
    }

    SDL_Rect ToPixels(const Rect& r)
    {
        int x0 = int(std::floor(r.x)), y0 = int(std::floor(r.y));
        int x1 = int(std::ceil(r.XMax())), y1 = int(std::ceil(r.YMax()));
        return { x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0) };
    }

    Rect FromPixels(const SDL_Rect& r) { return { float(r.x), float(r.y), float(r.w), float(r.h) }; }

    // Fewer, larger rectangles: overlapping ones merge, and many become one.
    void Merge(std::vector<Rect>& rects, float screenArea)
    {
        bool merged = true;
        while (merged) {
            merged = false;
            for (size_t i = 0; i < rects.size() && !merged; ++i)
                for (size_t j = i + 1; j < rects.size(); ++j)
                    if (rects[i].Overlaps(rects[j])) {
                        rects[i] = rects[i].Union(rects[j]);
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
        if (rects.size() > 8 || all.Area() < area * 1.5f || area > screenArea * 0.5f)
            rects = { all };
    }
}

UIRenderer::UIRenderer(SDL_Renderer* renderer, eRenderCache cache)
    : mRenderer(renderer), mCache(cache)
{
}

UIRenderer::~UIRenderer()
{
    if (mTarget)
        SDL_DestroyTexture(mTarget);
}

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
    ++mFrame;
    Rect screen { 0, 0, screenSize.x, screenSize.y };
    if (mCache == eRenderCache::TargetTexture)
        EnsureTarget(screenSize);
    if (screenSize != mTargetSize && mCache != eRenderCache::TargetTexture) {
        mTargetSize = screenSize;
        mFullNext = true;
    }
    bool full = mFullNext;
    mDamage.clear();
    auto damage = [&](const Rect& r) {
        Rect c = r.Intersect(screen);
        if (!c.IsEmpty())
            mDamage.push_back(c);
    };
    for (auto& item : items) {
        if (!item.graphic)
            continue;
        Rect visible = item.tint.a > 0 ? item.screenBounds.Intersect(item.clip) : Rect {};
        auto [it, added] = mLast.try_emplace(item.graphic->Id(), Last { visible, item.signature, mFrame });
        if (added) {
            damage(visible);
            continue;
        }
        Last& last = it->second;
        if (last.signature != item.signature || last.bounds != visible) {
            damage(last.bounds);
            damage(visible);
            last.bounds = visible;
            last.signature = item.signature;
        }
        last.frame = mFrame;
    }
    // Graphics drawn last time and gone now leave a hole to repaint.
    for (auto it = mLast.begin(); it != mLast.end();) {
        if (it->second.frame != mFrame) {
            damage(it->second.bounds);
            it = mLast.erase(it);
        } else {
            ++it;
        }
    }
    if (full || mCache == eRenderCache::None) {
        if (full || !mDamage.empty())
            mDamage = { screen };
    }
    mFullNext = false;
    mStats.lastDrawCalls = 0;
    mStats.lastGraphicsDrawn = 0;
    if (mDamage.empty()) {
        ++mStats.framesSkipped;
        mStats.lastDamageRects = 0;
        mStats.lastDamageArea = 0;
        mStats.lastFull = false;
        return false;
    }
    Merge(mDamage, screen.Area());
    for (auto& r : mDamage)
        r = FromPixels(ToPixels(r)).Intersect(screen);

    if (mCache == eRenderCache::TargetTexture && mTarget)
        SDL_SetRenderTarget(mRenderer, mTarget);
    float area = 0;
    for (auto& region : mDamage) {
        area += region.Area();
        SDL_Rect px = ToPixels(region);
        SDL_RenderSetClipRect(mRenderer, &px);
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
        Color32 bg = Color32::From(background);
        SDL_SetRenderDrawColor(mRenderer, bg.r, bg.g, bg.b, bg.a);
        SDL_RenderFillRect(mRenderer, &px);
        // Geometry without a texture draws with the renderer's draw blend mode:
        // left at "none" from the fill, a transparent untextured quad would
        // paint its colour over everything beneath it.
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
        DrawRegion(items, region);
    }
    SDL_RenderSetClipRect(mRenderer, nullptr);
    if (mCache == eRenderCache::TargetTexture && mTarget) {
        SDL_SetRenderTarget(mRenderer, nullptr);
        SDL_RenderCopy(mRenderer, mTarget, nullptr, nullptr);
    }
    ++mStats.framesDrawn;
    mStats.lastDamageRects = int(mDamage.size());
    mStats.lastDamageArea = area;
    mStats.lastFull = mDamage.size() == 1 && mDamage[0] == screen;
    return true;
}

std::shared_ptr<Texture> UIRenderer::ReadPixels(Vec2 screenSize)
{
    int w = int(screenSize.x), h = int(screenSize.y);
    auto out = std::make_shared<Texture>(w, h);
    if (!out->Surface())
        return nullptr;
    if (mCache == eRenderCache::TargetTexture && mTarget)
        SDL_SetRenderTarget(mRenderer, mTarget);
    int rc = SDL_RenderReadPixels(mRenderer, nullptr, SDL_PIXELFORMAT_RGBA32, out->Surface()->pixels, out->Surface()->pitch);
    if (mCache == eRenderCache::TargetTexture && mTarget)
        SDL_SetRenderTarget(mRenderer, nullptr);
    if (rc != 0) {
        Log::Error(std::string("cannot read the screen: ") + SDL_GetError());
        return nullptr;
    }
    out->Apply();
    return out;
}

void UIRenderer::DrawRegion(const std::vector<DrawItem>& items, const Rect& region)
{
    for (auto& item : items)
        if (item.graphic)
            DrawItemClipped(item, region);
}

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
    SDL_Texture* texture = nullptr;
    if (Texture* t = item.graphic->MainTexture()) {
        texture = t->GpuTexture(mRenderer);
        if (!texture)
            return;
    }
    auto& verts = Scratch();
    verts.resize(mesh.vertices.size());
    const Color& tint = item.tint;
    bool plainTint = tint == Color::White();
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const UIVertex& v = mesh.vertices[i];
        Vec2 p = item.toScreen.Apply(v.position);
        SDL_Vertex& o = verts[i];
        o.position = { p.x, p.y };
        if (plainTint)
            o.color = { v.color.r, v.color.g, v.color.b, v.color.a };
        else
            o.color = { Uint8(v.color.r * tint.r + 0.5f), Uint8(v.color.g * tint.g + 0.5f), Uint8(v.color.b * tint.b + 0.5f),
                Uint8(v.color.a * std::clamp(tint.a, 0.0f, 1.0f) + 0.5f) };
        o.tex_coord = { v.uv.x, v.uv.y };
    }
    SDL_Rect px = ToPixels(clip);
    SDL_RenderSetClipRect(mRenderer, &px);
    if (SDL_RenderGeometry(mRenderer, texture, verts.data(), int(verts.size()), mesh.indices.data(), int(mesh.indices.size())) == 0) {
        ++mStats.lastDrawCalls;
        ++mStats.lastGraphicsDrawn;
    }
}

} // namespace engine
