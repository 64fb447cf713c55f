/*
 * Checks that a raw image is cut into one quad per repeat when its texture repeats, and stays a
 * single quad when it clamps. The u range 0.75 to 1.75 crosses 1 once, which gives two pieces.
 */
#include <gtest/gtest.h>

#include "engine/ui/RawImage.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

class RawImageTest : public uitest::UITest { };

TEST_F(RawImageTest, RepeatingTextureIsCutAtEachRepeat)
{
    Node* n = Box("Fog", {}, { 200, 100 });
    auto* raw = n->AddComponent<RawImage>();
    auto tex = Texture::Create(8, 8, Color::White());
    raw->SetTexture(tex);
    raw->SetUvRect({ 0.75f, 0, 1, 1 });
    ui().UpdateLayout();
    EXPECT_EQ(raw->GetMesh().vertices.size(), 4u) << "clamped: one stretched quad";
    tex->wrapMode = eWrapMode::Repeat;
    // The wrap mode belongs to the texture, so the image has to be told to rebuild its mesh.
    raw->SetVerticesDirty();
    auto& mesh = raw->GetMesh();
    ASSERT_EQ(mesh.vertices.size(), 8u);
    // The first piece shows u 0.75..1 over the left quarter, the second 0..0.75.
    EXPECT_NEAR(mesh.vertices[1].position.x - mesh.vertices[0].position.x, 50, 0.01f);
    EXPECT_NEAR(mesh.vertices[0].uv.x, 0.75f, 1e-5);
    EXPECT_NEAR(mesh.vertices[4].uv.x, 0.0f, 1e-5);
    EXPECT_NEAR(mesh.vertices[5].uv.x, 0.75f, 1e-5);
    for (auto& v : mesh.vertices) {
        EXPECT_GE(v.uv.x, 0);
        EXPECT_LE(v.uv.x, 1);
    }
}
