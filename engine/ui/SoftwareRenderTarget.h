#pragma once
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/media/Texture.h"
#include "engine/ui/UIRenderer.h"

struct SDL_Surface;

namespace engine {

// Draws the UI into memory with our own rasteriser (SoftwareRaster), for the
// headless backend: screenshot tests, tools, benchmarks. It follows the UI's screen
// size; attached, it draws each frame (only what changed), or call Render()
// yourself. Capture() copies the picture out.
class SoftwareRenderTarget {
public:
    enum class eAttach { EveryFrame, OnDemand };
    explicit SoftwareRenderTarget(eAttach attach = eAttach::EveryFrame);
    ~SoftwareRenderTarget();

    bool Ok() const { return mUI != nullptr; }
    // Lays out and draws what changed now; true when anything was drawn.
    bool Render();
    // Draws from the current draw list without a new layout.
    bool RenderDrawList();
    std::shared_ptr<Texture> Capture() const;
    Status SavePNG(const std::string& path) const;
    UIRenderer* GetRenderer() { return mUI.get(); }
    // Drawing counters; they start again when the screen size changes.
    RenderStats Stats() const { return mUI ? mUI->Stats() : RenderStats {}; }

private:
    bool EnsureSurface();
    eAttach mAttach;
    SDL_Surface* mSurface = nullptr;
    std::unique_ptr<UIRenderer> mUI;
    int mOutput = 0;
};

} // namespace engine
