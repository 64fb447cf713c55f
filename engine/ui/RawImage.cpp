#include "engine/ui/RawImage.h"

#include <cmath>
#include <vector>

namespace engine {

void RawImage::SetTexture(std::shared_ptr<Texture> texture)
{
    if (texture == mTexture)
        return;
    mTexture = std::move(texture);
    SetVerticesDirty();
}

void RawImage::SetUvRect(Rect uv)
{
    if (uv == mUvRect)
        return;
    mUvRect = uv;
    SetVerticesDirty();
}

void RawImage::OnPopulateMesh(UIMesh& mesh)
{
    Rect r = LocalRect();
    Color32 color = VertexColor();
    float u0 = mUvRect.x, u1 = mUvRect.XMax(), v0 = mUvRect.y, v1 = mUvRect.YMax();
    bool inside = u0 >= 0 && u1 <= 1 && v0 >= 0 && v1 <= 1;
    if (!mTexture || mTexture->wrapMode != eWrapMode::Repeat || inside || mUvRect.width <= 0 || mUvRect.height <= 0) {
        mesh.AddQuad(r.Min(), r.Max(), color, { u0, v0 }, { u1, v1 });
        return;
    }
    // The renderer samples only 0..1, so a repeating texture is cut into one
    // quad per whole repeat (a drifting fog layer needs two or four).
    auto cuts = [](float a, float b) {
        std::vector<float> out { a };
        for (float k = std::floor(a) + 1; k < b && out.size() < 17; k += 1)
            out.push_back(k);
        out.push_back(b);
        return out;
    };
    auto us = cuts(u0, u1), vs = cuts(v0, v1);
    for (size_t j = 0; j + 1 < vs.size(); ++j)
        for (size_t i = 0; i + 1 < us.size(); ++i) {
            float tile = std::floor(us[i]), tileV = std::floor(vs[j]);
            // x grows with u; y grows upwards while v grows downwards.
            float x0 = r.x + (us[i] - u0) / mUvRect.width * r.width, x1 = r.x + (us[i + 1] - u0) / mUvRect.width * r.width;
            float yTop = r.YMax() - (vs[j] - v0) / mUvRect.height * r.height;
            float yBottom = r.YMax() - (vs[j + 1] - v0) / mUvRect.height * r.height;
            mesh.AddQuad({ x0, yBottom }, { x1, yTop }, color, { us[i] - tile, vs[j] - tileV }, { us[i + 1] - tile, vs[j + 1] - tileV });
        }
}

} // namespace engine
