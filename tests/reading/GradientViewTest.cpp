/*
 * Checks how GradientView recolours the mesh of a graphic on the same node. A test sets the two
 * colours, lets the graphic build its mesh and reads the vertex colours from GetMesh(). The effect
 * spreads the colours over the mesh's own height, from bottomColor at the lowest vertex to
 * topColor at the highest, and the graphic's colour is replaced, not mixed in.
 */
#include "reading/GradientView.h"

#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/MeshGraphic.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

class GradientViewTest : public uitest::UITest { };

TEST_F(GradientViewTest, ColoursFromBottomToTopReplacingTheGraphicColour)
{
    Node* n = Box("Shade", {}, { 100, 200 });
    auto* image = n->AddComponent<Image>();
    image->SetColor({ 0.2f, 0.4f, 0.6f, 0.5f });
    auto* gradient = n->AddComponent<GradientView>();
    gradient->topColor = { 10, 20, 30, 40 };
    gradient->bottomColor = { 250, 240, 230, 220 };
    ui().UpdateLayout();
    image->SetVerticesDirty();
    const UIMesh& mesh = image->GetMesh();
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // The top comes from the mesh itself, so the test holds wherever the layout puts the box. A
    // plain image has two vertices at this height and two at the bottom.
    float top = mesh.Bounds().YMax();
    for (auto& v : mesh.vertices)
        EXPECT_EQ(v.color, v.position.y == top ? gradient->topColor : gradient->bottomColor) << v.position.y;
}

TEST_F(GradientViewTest, InBetweenVerticesMixAndTruncate)
{
    Node* n = Box("Shade", {}, { 100, 100 });
    auto* g = n->AddComponent<MeshGraphic>();
    auto* gradient = n->AddComponent<GradientView>();
    gradient->topColor = { 0, 0, 0, 255 };
    gradient->bottomColor = { 255, 255, 255, 255 };
    std::vector<UIVertex> vertices;
    // With heights from 0 to 100 the share of topColor is y / 100, so y = 25 takes a quarter of
    // it. Fractions are cut off, not rounded: 127.5 becomes 127.
    for (float y : { 0.0f, 25.0f, 50.0f, 100.0f })
        vertices.push_back({ { 0, y }, { 9, 9, 9, 9 }, {} });
    g->SetMesh(vertices, { 0, 1, 2, 1, 2, 3 });
    const UIMesh& mesh = g->GetMesh();
    ASSERT_EQ(mesh.vertices.size(), 4u);
    struct Case {
        size_t vertex;
        Color32 color;
    };
    for (auto [vertex, color] : std::initializer_list<Case> {
             { 0, { 255, 255, 255, 255 } },
             { 1, { 191, 191, 191, 255 } }, // 255 − 0.25 × 255 = 191.25
             { 2, { 127, 127, 127, 255 } }, // 127.5
             { 3, { 0, 0, 0, 255 } },
         })
        EXPECT_EQ(mesh.vertices[vertex].color, color) << "vertex " << vertex;
}

TEST_F(GradientViewTest, FlatMeshTakesTheBottomColourAndADisabledEffectNothing)
{
    Node* n = Box("Shade", {}, { 100, 100 });
    auto* g = n->AddComponent<MeshGraphic>();
    auto* gradient = n->AddComponent<GradientView>();
    std::vector<UIVertex> vertices;
    // All vertices lie at y = 5, so the height is 0 and no share can be computed by dividing by
    // it; bottomColor applies.
    for (float x : { 0.0f, 10.0f, 20.0f })
        vertices.push_back({ { x, 5 }, { 9, 9, 9, 9 }, {} });
    g->SetMesh(vertices, { 0, 1, 2 });
    for (auto& v : g->GetMesh().vertices)
        EXPECT_EQ(v.color, gradient->bottomColor);

    gradient->enabled = false;
    // The mesh is rebuilt only when marked dirty; without this call the colours from before would
    // still be there.
    g->SetVerticesDirty();
    for (auto& v : g->GetMesh().vertices)
        EXPECT_EQ(v.color, (Color32 { 9, 9, 9, 9 }));
}
