/*
 * Keeps a triangle mesh handed in by code and copies it, tinted, into the graphic's mesh whenever
 * that is rebuilt. The setters replace the kept source and mark the vertices dirty, while hit
 * tests run on the built mesh.
 */
#include "engine/ui/MeshGraphic.h"

namespace engine {

void MeshGraphic::SetTexture(std::shared_ptr<Texture> texture)
{
    if (texture == mTexture)
        return;
    mTexture = std::move(texture);
    SetVerticesDirty();
}

void MeshGraphic::SetMesh(std::vector<UIVertex> vertices, std::vector<int> indices)
{
    mSource.vertices = std::move(vertices);
    mSource.indices.clear();
    // A triangle with an index past the vertices would read garbage when
    // drawn: it is dropped whole, and so is a trailing partial triangle.
    int n = int(mSource.vertices.size());
    // With 7 indices only i = 0 and 3 pass, so the seventh is left out.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
            continue;
        mSource.indices.insert(mSource.indices.end(), { a, b, c });
    }
    SetVerticesDirty();
}

void MeshGraphic::ClearMesh()
{
    mSource.Clear();
    SetVerticesDirty();
}

void MeshGraphic::OnPopulateMesh(UIMesh& mesh)
{
    // Tinting works on a copy, so the source colours stay as supplied and repeated rebuilds don't
    // multiply the tint twice.
    mesh = mSource;
    Color tint = GetColor();
    if (tint == Color::White())
        return;
    for (auto& v : mesh.vertices)
        v.color = Color32::From(v.color.ToColor() * tint);
}

bool MeshGraphic::HitTest(Vec2 p)
{
    auto& mesh = GetMesh();
    auto cross = [](Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        Vec2 a = mesh.vertices[mesh.indices[i]].position, b = mesh.vertices[mesh.indices[i + 1]].position,
             c = mesh.vertices[mesh.indices[i + 2]].position;
        float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
        bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        // The point is outside only when the signs are mixed, so either winding works and a point
        // on an edge (a zero) still hits.
        if (!(neg && pos))
            return true;
    }
    return false;
}

} // namespace engine
