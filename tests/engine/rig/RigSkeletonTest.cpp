#include "engine/rig/RigSkeleton.h"

#include <gtest/gtest.h>

#include "tests/engine/rig/RigTestRigs.h"

using namespace engine;

namespace {
void ExpectNear(Vec2 a, Vec2 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
}
}

TEST(RigSkeletonTest, WorldTransformsChainParents)
{
    RigSkeleton s(rigtest::Rig());
    int head = s.Data().FindBone("head");
    s.Pose().bones[head].rotation = 90;
    s.Pose().bones[s.Data().FindBone("root")].scaleX = 2;
    s.UpdateWorldTransform();
    // head origin: root scales x only, body lifts 10, head another 100.
    ExpectNear(s.BoneWorld(head).Apply({ 0, 0 }), { 0, 110 }, "head origin");
    // One unit along the head's x turns to +y, then root's x scale does not touch y.
    ExpectNear(s.BoneWorld(head).Apply({ 1, 0 }), { 0, 111 }, "rotated axis");
    ExpectNear(s.BoneWorld(head).Apply({ 0, 1 }), { -2, 110 }, "rotated y axis scaled by the root");
}

TEST(RigSkeletonTest, SkinsResolveWithTheDefaultAsFallback)
{
    RigSkeleton s(rigtest::Rig());
    int body = s.Data().FindSlot("body");
    int mouth = s.Data().FindSlot("mouth");
    ASSERT_NE(s.SlotAttachment(body), nullptr);
    EXPECT_FLOAT_EQ(s.SlotAttachment(body)->width, 40);

    ASSERT_TRUE(s.SetSkin("coat"));
    EXPECT_EQ(s.SkinName(), "coat");
    EXPECT_FLOAT_EQ(s.SlotAttachment(body)->width, 50) << "the coat's body";
    ASSERT_NE(s.SlotAttachment(mouth), nullptr) << "parts the coat lacks come from the default skin";

    Status bad = s.SetSkin("armour");
    EXPECT_FALSE(bad);
    EXPECT_NE(bad.Error().find("armour"), std::string::npos);
    EXPECT_EQ(s.SkinName(), "coat") << "a failed change keeps the skin";

    ASSERT_TRUE(s.SetSkin(""));
    EXPECT_FLOAT_EQ(s.SlotAttachment(body)->width, 40);

    // A name that no skin has hides the slot.
    s.Pose().slots[mouth].attachment = -1;
    EXPECT_EQ(s.SlotAttachment(mouth), nullptr);
}

TEST(RigSkeletonTest, MeshFollowsSlotOrderPicturesAndTint)
{
    RigSkeleton s(rigtest::Rig());
    s.tint = { 0.5f, 0.5f, 0.5f, 0.5f };
    s.UpdateWorldTransform();
    RigMesh mesh;
    s.BuildMesh(mesh);
    // body and head share img/a.png, the mouth uses img/b.png.
    ASSERT_EQ(mesh.batches.size(), 2u);
    EXPECT_EQ(mesh.batches[0].vertices.size(), 8u);
    EXPECT_EQ(mesh.batches[0].indices.size(), 12u);
    EXPECT_EQ(mesh.QuadCount(), 3u);
    EXPECT_EQ(mesh.batches[1].texture, s.Data().Images()[1].texture);
    // Body quad 40×80 on the body bone at y 10.
    ExpectNear(mesh.batches[0].vertices[0].position, { -20, -30 }, "body lower left");
    ExpectNear(mesh.batches[0].vertices[2].position, { 20, 50 }, "body upper right");
    EXPECT_FLOAT_EQ(mesh.batches[0].vertices[0].color.a, 0.5f) << "tint multiplies";
    // The head slot is red at half alpha, tinted again.
    EXPECT_NEAR(mesh.batches[0].vertices[4].color.r, 0.5f, 1e-3);
    EXPECT_NEAR(mesh.batches[0].vertices[4].color.g, 0.0f, 1e-3);
    EXPECT_NEAR(mesh.batches[0].vertices[4].color.a, 0.25f, 1e-2);
    // uv of the head's 8×8 rectangle: top-left quarter of the sheet.
    EXPECT_FLOAT_EQ(mesh.batches[0].vertices[4].uv.y, 0.5f) << "lower-left corner samples the rectangle's bottom";

    s.tint.a = 0;
    s.BuildMesh(mesh);
    EXPECT_EQ(mesh.QuadCount(), 0u) << "an invisible rig draws nothing";
}
