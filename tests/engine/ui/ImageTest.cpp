/*
 * Checks the meshes an image builds: nine patches for a sliced sprite, and triangles covering the
 * filled share for a radial fill. Both tests read the geometry from GetMesh, so nothing has to be
 * drawn.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

class ImageTest : public uitest::UITest { };

TEST_F(ImageTest, SlicedKeepsBordersAndShrinksThemWhenTooSmall)
{
    auto sprite = Sprite::FromTexture(Texture::Create(30, 30, Color::White()), { 10, 10, 10, 10 });
    Node* n = Box("Sliced", {}, { 200, 100 });
    auto* img = n->AddComponent<Image>();
    img->SetSprite(sprite);
    img->SetType(eImageType::Sliced);
    ui().UpdateLayout();
    auto& mesh = img->GetMesh();
    ASSERT_EQ(mesh.vertices.size(), 9u * 4);
    EXPECT_NEAR(mesh.vertices[1].position.x - mesh.vertices[0].position.x, 10, 0.01f); // corner keeps 10
    // Two borders of 10 need 20, twice the new width. Kept at full size they would stick out of
    // the node and widen the bounds.
    n->Rect().sizeDelta = { 10, 100 };
    ui().UpdateLayout();
    Rect b = img->GetMesh().Bounds();
    EXPECT_NEAR(b.width, 10, 0.01f) << "borders shrink to fit";
}

TEST_F(ImageTest, RadialFillCoversItsShareOfTheRectangle)
{
    Node* n = Box("Radial", {}, { 100, 100 });
    auto* img = n->AddComponent<Image>();
    img->SetType(eImageType::Filled);
    img->SetFillMethod(eFillMethod::Radial360);
    ui().UpdateLayout();
    auto area = [&] {
        auto& m = img->GetMesh();
        float a = 0;
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            Vec2 p = m.vertices[m.indices[i]].position, q = m.vertices[m.indices[i + 1]].position, r = m.vertices[m.indices[i + 2]].position;
            // Half the cross product is a triangle's area, and abs makes the winding irrelevant.
            // Overlapping triangles would count twice and show as too much: an eighth of 100×100
            // must give 1250.
            a += std::abs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / 2;
        }
        return a;
    };
    for (float fill : { 1.0f, 0.5f, 0.25f, 0.125f, 0.0f }) {
        img->SetFillAmount(fill);
        EXPECT_NEAR(area(), 10000 * fill, 1) << fill;
    }
}
