#include "engine/rig/RigDisplay.h"

#include <gtest/gtest.h>

#include "engine/ui/MeshGraphic.h"
#include "tests/engine/rig/RigTestRigs.h"
#include "tests/testkit/TestApp.h"

using namespace engine;

class RigDisplayTest : public testkit::EngineTest { };

TEST_F(RigDisplayTest, InstancesShareTheirTemplateAndPlayOnGameTime)
{
    auto rig = rigtest::Rig();
    Node* a = RigDisplay::Instantiate(rig, Root());
    Node* b = RigDisplay::Instantiate(rig, Root());
    ASSERT_NE(a, nullptr);
    auto* da = a->GetComponent<RigDisplay>();
    auto* db = b->GetComponent<RigDisplay>();
    ASSERT_TRUE(da && da->IsValid());
    EXPECT_EQ(da->Data(), db->Data()) << "one template, two instances";
    EXPECT_EQ(RigDisplay::Instantiate(nullptr, Root()), nullptr);

    da->AnimationState()->SetAnimation(0, "normal", true);
    RunFor(0.5);
    int head = rig->FindBone("head");
    // Frames of 1/60 s: the pose is sampled at the end of the frame's update.
    EXPECT_NEAR(da->Skeleton()->Pose().bones[head].rotation, 20, 0.5);
    EXPECT_NEAR(db->Skeleton()->Pose().bones[head].rotation, 10, 1e-3) << "the other instance is untouched";

    Time::timeScale = 0;
    float before = da->Skeleton()->Pose().bones[head].rotation;
    RunFor(0.5);
    EXPECT_FLOAT_EQ(da->Skeleton()->Pose().bones[head].rotation, before) << "paused game time pauses the rig";
}

TEST_F(RigDisplayTest, DrawsOnePartPerPictureRunWithTheTint)
{
    Node* n = RigDisplay::Instantiate(rigtest::Rig(), Root());
    auto* d = n->GetComponent<RigDisplay>();
    d->SetColor({ 1, 1, 1, 0 });
    RunFrames(1);
    std::vector<MeshGraphic*> parts;
    n->GetComponentsInChildren(parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(parts[0]->GetMesh().Empty()) << "a fully transparent rig draws nothing";

    d->SetColor({ 0.4f, 0.4f, 0.4f, 1 });
    RunFrames(1);
    EXPECT_EQ(d->GetColor(), (Color { 0.4f, 0.4f, 0.4f, 1 }));
    ASSERT_FALSE(parts[0]->GetMesh().Empty());
    EXPECT_EQ(parts[0]->GetMesh().vertices[0].color, Color32::From({ 0.4f, 0.4f, 0.4f, 1 }));
    EXPECT_EQ(parts[1]->GetTexture(), d->Data()->Images()[1].texture);

    ASSERT_TRUE(d->SetSkin("coat"));
    RunFrames(1);
    EXPECT_EQ(parts[0]->GetTexture(), d->Data()->Images()[1].texture) << "the coat's body uses the second picture";
    EXPECT_FALSE(d->SetSkin("nope"));
}
