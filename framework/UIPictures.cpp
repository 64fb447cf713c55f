#include "framework/UIPictures.h"

#include "engine/media/BuiltinPictures.h"

std::shared_ptr<engine::Sprite> UIPictures::Get(const std::string& name)
{
    auto sprite = engine::BuiltinPictures::Get(name);
    if (!sprite)
        return nullptr;
    const UIPictureInfo* info = Find(name);
    if (info && sprite->border.IsZero() && (info->left || info->bottom || info->right || info->top)) {
        // The loader caches one sprite per name, shared by every panel: set
        // the borders on that one so every user agrees.
        sprite->border = { float(info->left), float(info->bottom), float(info->right), float(info->top) };
    }
    return sprite;
}
