#pragma once
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/media/Texture.h"

namespace engine {

// Widths of a sprite's nine-slice edges, in pixels.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    constexpr bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

// A region of a texture shown by an Image, with optional nine-slice borders.
// Use FromTexture for a whole picture.
struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect rect; // pixels, x/y from the texture's top-left
    SpriteBorder border;
    float pixelsPerUnit = 1; // texture pixels per canvas unit
    std::string name;

    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, SpriteBorder border = {})
    {
        if (!texture)
            return nullptr;
        auto s = std::make_shared<Sprite>();
        s->rect = { 0, 0, float(texture->Width()), float(texture->Height()) };
        s->border = border;
        s->name = texture->name;
        s->texture = std::move(texture);
        return s;
    }
    // Size in canvas units.
    Vec2 NativeSize() const { return { rect.width / pixelsPerUnit, rect.height / pixelsPerUnit }; }
};

} // namespace engine
