#pragma once
#include <memory>

#include "engine/media/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A whole texture over the node's rectangle with a uv rectangle (scrolling
// fog, backgrounds, video frames). A texture whose pixels change redraws by
// itself (Texture::Apply).
class RawImage : public Graphic {
public:
    void SetTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& GetTexture() const { return mTexture; }
    // In texture fractions, x/y from the top-left; values beyond 0..1 repeat
    // only when the texture wraps.
    Rect UvRect() const { return mUvRect; }
    void SetUvRect(Rect uv);
    Texture* MainTexture() override { return mTexture.get(); }

protected:
    void OnPopulateMesh(UIMesh& mesh) override;

private:
    std::shared_ptr<Texture> mTexture;
    Rect mUvRect { 0, 0, 1, 1 };
};

} // namespace engine
