#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// One vertex of a widget's mesh: position in the node's own space (canvas
// units, origin at the pivot), colour, texture coordinates (0..1, v from the top).
struct UIVertex {
    Vec2 position;
    Color32 color;
    Vec2 uv;
};

// The triangles a widget draws. Text and images build quads of four
// vertices (top-left, top-right, bottom-right, bottom-left) and six indices;
// mesh modifiers may change colours and positions before drawing.
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<int> indices;

    void Clear()
    {
        vertices.clear();
        indices.clear();
    }
    bool Empty() const { return vertices.empty() || indices.empty(); }
    // Adds a quad from its lower-left and upper-right corners and the uv
    // rectangle (u0, v0 top-left .. u1, v1 bottom-right).
    void AddQuad(Vec2 min, Vec2 max, Color32 color, Vec2 uvTopLeft = { 0, 0 }, Vec2 uvBottomRight = { 1, 1 })
    {
        int base = static_cast<int>(vertices.size());
        vertices.push_back({ { min.x, max.y }, color, uvTopLeft });
        vertices.push_back({ { max.x, max.y }, color, { uvBottomRight.x, uvTopLeft.y } });
        vertices.push_back({ { max.x, min.y }, color, uvBottomRight });
        vertices.push_back({ { min.x, min.y }, color, { uvTopLeft.x, uvBottomRight.y } });
        for (int i : { 0, 1, 2, 0, 2, 3 })
            indices.push_back(base + i);
    }
    // Bounds of all vertices; empty when there are none.
    Rect Bounds() const
    {
        if (vertices.empty())
            return {};
        Vec2 mn = vertices[0].position, mx = mn;
        for (auto& v : vertices) {
            mn = { std::min(mn.x, v.position.x), std::min(mn.y, v.position.y) };
            mx = { std::max(mx.x, v.position.x), std::max(mx.y, v.position.y) };
        }
        return Rect::FromMinMax(mn, mx);
    }
};

} // namespace engine
