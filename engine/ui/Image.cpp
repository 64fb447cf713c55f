/*
 * Turns a sprite, or plain colour, into quads or a fan over the node's rectangle. The sprite, type
 * and fill setters mark the vertices dirty only when the value differs, and the next GetMesh then
 * runs OnPopulateMesh again. That method works in own space with y upwards, while v grows
 * downwards from the sprite's top edge, so the top of a quad takes the smaller v. A sliced image
 * without a sprite or borders falls through to the simple path at the end.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Image::SetSprite(std::shared_ptr<Sprite> sprite)
{
    if (sprite == mSprite)
        return;
    mSprite = std::move(sprite);
    SetVerticesDirty();
}

void Image::SetTexture(std::shared_ptr<Texture> texture) { SetSprite(Sprite::FromTexture(std::move(texture))); }

void Image::SetType(eImageType type)
{
    if (type != mType) {
        mType = type;
        SetVerticesDirty();
    }
}

void Image::SetFillMethod(eFillMethod method)
{
    if (method != mFillMethod) {
        mFillMethod = method;
        SetVerticesDirty();
    }
}

void Image::SetFillAmount(float amount)
{
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount != mFillAmount) {
        mFillAmount = amount;
        SetVerticesDirty();
    }
}

void Image::SetFillClockwise(bool clockwise)
{
    if (clockwise != mFillClockwise) {
        mFillClockwise = clockwise;
        SetVerticesDirty();
    }
}

void Image::SetPreserveAspect(bool preserve)
{
    if (preserve != mPreserveAspect) {
        mPreserveAspect = preserve;
        SetVerticesDirty();
    }
}

Vec2 Image::PreferredSize() const { return mSprite ? mSprite->NativeSize() : Vec2 {}; }

void Image::SetNativeSize()
{
    if (!mSprite || !GetNode())
        return;
    auto& rt = GetNode()->Rect();
    // Collapses the anchors to a point, because sizeDelta equals the size only when both anchors
    // are the same.
    rt.anchorMax = rt.anchorMin;
    rt.sizeDelta = mSprite->NativeSize();
    SetVerticesDirty();
}

Texture* Image::MainTexture() { return mSprite ? mSprite->texture.get() : nullptr; }

void Image::OnPopulateMesh(UIMesh& mesh)
{
    Rect r = LocalRect();
    Color32 color = VertexColor();
    Vec2 uv0 { 0, 0 }, uv1 { 1, 1 };
    Vec2 texSize { 1, 1 };
    if (mSprite && mSprite->texture) {
        texSize = mSprite->texture->Size();
        uv0 = { mSprite->rect.x / texSize.x, mSprite->rect.y / texSize.y };
        uv1 = { mSprite->rect.XMax() / texSize.x, mSprite->rect.YMax() / texSize.y };
    }
    // Maps a point in the rectangle to the sprite's uv, turning y over. A rectangle with no width
    // or height gives the left or top edge instead of dividing by zero.
    auto uvAt = [&](Vec2 p) {
        float fx = r.width > 0 ? (p.x - r.x) / r.width : 0;
        float fy = r.height > 0 ? (r.YMax() - p.y) / r.height : 0;
        return Vec2 { Lerp(uv0.x, uv1.x, fx), Lerp(uv0.y, uv1.y, fy) };
    };

    if (mType == eImageType::Sliced && mSprite && !mSprite->border.IsZero()) {
        auto b = mSprite->border;
        float ppu = mSprite->pixelsPerUnit;
        float L = b.left / ppu, R = b.right / ppu, B = b.bottom / ppu, T = b.top / ppu;
        // A rectangle narrower than its borders shrinks them evenly.
        if (L + R > r.width && L + R > 0) {
            // Borders of 20 and 20 in a width of 30 give k = 0.75, so both become 15 and the
            // middle column vanishes.
            float k = r.width / (L + R);
            L *= k;
            R *= k;
        }
        if (B + T > r.height && B + T > 0) {
            float k = r.height / (B + T);
            B *= k;
            T *= k;
        }
        float xs[4] = { r.x, r.x + L, r.XMax() - R, r.XMax() };
        float ys[4] = { r.YMax(), r.YMax() - T, r.y + B, r.y }; // top to bottom
        // The uvs use the full border in texture pixels even when the drawn border was shrunk, so
        // a small corner still shows all of its art.
        float us[4] = { uv0.x, uv0.x + b.left / texSize.x, uv1.x - b.right / texSize.x, uv1.x };
        float vs[4] = { uv0.y, uv0.y + b.top / texSize.y, uv1.y - b.bottom / texSize.y, uv1.y };
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] <= xs[i] || ys[j] <= ys[j + 1])
                    continue;
                mesh.AddQuad({ xs[i], ys[j + 1] }, { xs[i + 1], ys[j] }, color, { us[i], vs[j] }, { us[i + 1], vs[j + 1] });
            }
        return;
    }

    if (mType == eImageType::Filled) {
        if (mFillAmount <= 0)
            return;
        if (mFillMethod == eFillMethod::Horizontal) {
            Vec2 mx { r.x + r.width * mFillAmount, r.YMax() };
            // The uv is cut along with the quad, so the sprite is uncovered and not squeezed: a
            // quarter fill of a bar 200 wide draws 50 units with the left quarter of the sprite.
            mesh.AddQuad(r.Min(), mx, color, uvAt({ r.x, r.YMax() }), uvAt({ mx.x, r.y }));
            return;
        }
        if (mFillMethod == eFillMethod::Vertical) {
            Vec2 mx { r.XMax(), r.y + r.height * mFillAmount };
            mesh.AddQuad(r.Min(), mx, color, uvAt({ r.x, mx.y }), uvAt({ r.XMax(), r.y }));
            return;
        }
        // Radial: a fan from the centre to the rectangle's edge, starting at
        // the top; the corners are always fan points so the edge stays straight.
        Vec2 c = r.Center();
        float hw = r.width / 2, hh = r.height / 2;
        // A quarter fill ends at 90 degrees: 16 steps of 5.625, the corner at 45 and the end
        // itself make 18 rim points and 17 triangles. The corner repeats a step there, which only
        // adds a triangle of no area.
        float end = mFillAmount * 360.0f;
        std::vector<float> angles;
        for (float a = 0; a < end; a += 360.0f / 64)
            angles.push_back(a);
        for (float corner : { 45.0f, 135.0f, 225.0f, 315.0f })
            if (corner < end)
                angles.push_back(corner);
        angles.push_back(end);
        std::sort(angles.begin(), angles.end());
        auto edge = [&](float deg) {
            float rad = deg * 3.14159265358979f / 180.0f;
            float dx = std::sin(rad) * (mFillClockwise ? 1 : -1), dy = std::cos(rad);
            // Dividing by the larger part pushes the direction out to the edge of a square, which
            // is then stretched to the rectangle, so 45 degrees meets the corner at any aspect
            // ratio.
            float m = std::max(std::abs(dx), std::abs(dy));
            return Vec2 { c.x + dx / m * hw, c.y + dy / m * hh };
        };
        int centre = static_cast<int>(mesh.vertices.size());
        mesh.vertices.push_back({ c, color, uvAt(c) });
        for (float a : angles) {
            Vec2 p = edge(a);
            mesh.vertices.push_back({ p, color, uvAt(p) });
        }
        for (size_t i = 1; i < angles.size(); ++i) {
            mesh.indices.push_back(centre);
            mesh.indices.push_back(centre + int(i));
            mesh.indices.push_back(centre + int(i) + 1);
        }
        return;
    }

    if (mPreserveAspect && mSprite && mSprite->rect.width > 0 && mSprite->rect.height > 0 && r.width > 0 && r.height > 0) {
        float aspect = mSprite->rect.width / mSprite->rect.height;
        Vec2 c = r.Center();
        // A 100 by 50 sprite in a 100 by 100 rectangle has aspect 2, so the height shrinks to 50,
        // centred. Only the drawn quad changes; hit tests still use the whole rectangle.
        if (r.width / r.height > aspect)
            r = { c.x - r.height * aspect / 2, r.y, r.height * aspect, r.height };
        else
            r = { r.x, c.y - r.width / aspect / 2, r.width, r.width / aspect };
    }
    mesh.AddQuad(r.Min(), r.Max(), color, uv0, uv1);
}

} // namespace engine
