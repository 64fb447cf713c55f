/*
 * Keeps an in-memory surface of the UI's screen size and a UIRenderer that draws into it. The
 * frame callback and RenderDrawList both pass through EnsureSurface first, which replaces surface
 * and renderer together when the size has changed. Capture and SavePNG only read the surface, so
 * they give whatever was drawn last.
 */
#include "engine/ui/SoftwareRenderTarget.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/ui/UISystem.h"

namespace engine {

SoftwareRenderTarget::SoftwareRenderTarget(eAttach attach)
    : mAttach(attach)
{
    // Pictures are read here straight from their pixels, so none may drop them.
    Texture::KeepPixelsAfterUpload(true);
    EnsureSurface();
    if (mAttach == eAttach::EveryFrame)
        mOutput = UISystem::Instance().AddOutput([this](const std::vector<DrawItem>& items) {
            if (EnsureSurface())
                mUI->Render(items, UISystem::Instance().ScreenSize());
        });
}

SoftwareRenderTarget::~SoftwareRenderTarget()
{
    // The callback captures `this`, so it is removed before the renderer and surface it uses go
    // away. OnDemand leaves mOutput at 0.
    if (mOutput)
        UISystem::Instance().RemoveOutput(mOutput);
    mUI.reset();
    if (mSurface)
        SDL_FreeSurface(mSurface);
    Texture::KeepPixelsAfterUpload(false);
}

bool SoftwareRenderTarget::EnsureSurface()
{
    Vec2 size = UISystem::Instance().ScreenSize();
    if (mSurface && mSurface->w == int(size.x) && mSurface->h == int(size.y))
        return mUI != nullptr;
    // The renderer was built on the old surface, so it goes before that surface is freed.
    mUI.reset();
    if (mSurface)
        SDL_FreeSurface(mSurface);
    // In the pictures' own byte order, so texels are copied without reordering.
    mSurface = SDL_CreateRGBSurfaceWithFormat(0, int(size.x), int(size.y), 32, SDL_PIXELFORMAT_RGBA32);
    // Here both mSurface and mUI are null, so Ok() turns false and the next call tries again.
    if (!mSurface) {
        Log::Error(std::string("cannot make a drawing surface: ") + SDL_GetError());
        return false;
    }
    mUI = std::make_unique<UIRenderer>(mSurface);
    return true;
}

bool SoftwareRenderTarget::Render()
{
    UISystem::Instance().Refresh();
    return RenderDrawList();
}

bool SoftwareRenderTarget::RenderDrawList()
{
    if (!EnsureSurface())
        return false;
    return mUI->Render(UISystem::Instance().DrawList(), UISystem::Instance().ScreenSize());
}

std::shared_ptr<Texture> SoftwareRenderTarget::Capture() const
{
    if (!mSurface)
        return nullptr;
    auto t = Texture::FromSurface(mSurface);
    return t ? t.Value() : nullptr;
}

Status SoftwareRenderTarget::SavePNG(const std::string& path) const
{
    auto t = Capture();
    if (!t)
        return Status::Fail("nothing drawn");
    return t->SavePNG(path);
}

} // namespace engine
