#pragma once
#include <memory>

#include "engine/media/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class eImageType { Simple, Sliced, Filled };
enum class eFillMethod { Horizontal, Vertical, Radial360 };

// A sprite (or plain colour when none) stretched over the node's rectangle,
// tinted by its colour. Sliced keeps the sprite's borders unscaled; Filled
// shows `fillAmount` of it (bars, the radial count-down).
class Image : public Graphic {
public:
    void SetSprite(std::shared_ptr<Sprite> sprite);
    // A whole texture as the sprite.
    void SetTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Sprite>& GetSprite() const { return mSprite; }

    eImageType Type() const { return mType; }
    void SetType(eImageType type);
    eFillMethod FillMethod() const { return mFillMethod; }
    void SetFillMethod(eFillMethod method);
    float FillAmount() const { return mFillAmount; }
    void SetFillAmount(float amount);
    // Horizontal: from the left; Vertical: from the bottom; Radial360: from
    // the top, clockwise unless switched off.
    bool FillClockwise() const { return mFillClockwise; }
    void SetFillClockwise(bool clockwise);
    bool PreserveAspect() const { return mPreserveAspect; }
    void SetPreserveAspect(bool preserve);

    // Sets the node's size to the sprite's size.
    void SetNativeSize();
    Vec2 PreferredSize() const;

    Texture* MainTexture() override;

protected:
    void OnPopulateMesh(UIMesh& mesh) override;

private:
    std::shared_ptr<Sprite> mSprite;
    eImageType mType = eImageType::Simple;
    eFillMethod mFillMethod = eFillMethod::Radial360;
    float mFillAmount = 1;
    bool mFillClockwise = true;
    bool mPreserveAspect = false;
};

} // namespace engine
