/*
 * Gives a mesh graphic one good triangle, one with an index past its three vertices and one loose
 * index, and checks that the good one alone remains and takes hits.
 */
#include <gtest/gtest.h>

#include "engine/ui/MeshGraphic.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

class MeshGraphicTest : public uitest::UITest { };

TEST_F(MeshGraphicTest, DropsBadTrianglesAndHitsOnlyWhereTheTrianglesAre)
{
    Node* n = Box("Mesh", {}, { 200, 200 });
    auto* g = n->AddComponent<MeshGraphic>();
    g->SetMesh({ { { 0, 0 }, {}, {} }, { { 50, 0 }, {}, {} }, { { 0, 50 }, {}, {} } }, { 0, 1, 2, 0, 1, 7, 1 });
    ui().UpdateLayout();
    EXPECT_EQ(g->GetMesh().indices.size(), 3u);
    EXPECT_TRUE(g->HitTest({ 10, 10 }));
    // Inside the node but beyond the slanted edge, where x + y = 50.
    EXPECT_FALSE(g->HitTest({ 40, 40 }));
    EXPECT_FALSE(g->HitTest({ -10, 10 }));
}
