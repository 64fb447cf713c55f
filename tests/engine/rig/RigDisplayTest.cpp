/*
 * Checks a rig shown in the user interface, from the animation state to the meshes on screen. A
 * RigDisplay made by Instantiate advances on game time, builds its pose as batches in Mesh() and
 * hands them to child MeshGraphic parts that do the drawing. The tests compare these two stages:
 * the pose may run ahead of what the parts show, but by less than kVisibleMove pixels, which saves
 * redrawing. Colour and skin changes are looked for in the parts one frame after they are made.
 */
#include "engine/rig/RigDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/MeshGraphic.h"
#include "engine/ui/UISystem.h"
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
    // Half a second of "normal" turns the head from 10 to 20. A frame more or less changes it by
    // 20 / 60, about 0.33 degrees, which the tolerance of 0.5 below allows for.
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
    // The parts exist even while the rig is transparent; it is their meshes that are empty.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(parts[0]->GetMesh().Empty()) << "a fully transparent rig draws nothing";

    d->SetColor({ 0.4f, 0.4f, 0.4f, 1 });
    RunFrames(1);
    EXPECT_EQ(d->GetColor(), (Color { 0.4f, 0.4f, 0.4f, 1 }));
    ASSERT_FALSE(parts[0]->GetMesh().Empty());
    EXPECT_EQ(parts[0]->GetMesh().vertices[0].color, Color32::From({ 0.4f, 0.4f, 0.4f, 1 }));
    EXPECT_EQ(parts[1]->GetTexture(), d->Data()->Images()[1].texture);

    // The same part objects are kept in use: after the change the first one carries another
    // picture.
    ASSERT_TRUE(d->SetSkin("coat"));
    RunFrames(1);
    EXPECT_EQ(parts[0]->GetTexture(), d->Data()->Images()[1].texture) << "the coat's body uses the second picture";
    EXPECT_FALSE(d->SetSkin("nope"));
}

TEST_F(RigDisplayTest, ASlowPoseIsDrawnAnewOnlyOnceItMovedVisiblyAndNeverLagsFurther)
{
    Node* n = RigDisplay::Instantiate(rigtest::Rig(), Root());
    auto* d = n->GetComponent<RigDisplay>();
    std::vector<MeshGraphic*> parts;
    RunFrames(1);
    n->GetComponentsInChildren(parts);
    ASSERT_FALSE(parts.empty());
    // Screen pixels per rig unit, as the display reckons them.
    const float pixels = std::sqrt(std::abs(n->Rect().localToCanvas.Determinant())) * UISystem::Instance().CanvasScale();
    // Gives the largest distance, along x or y and in screen pixels, between a corner as drawn and
    // the same corner in the current pose. Parts and batches are paired by index, and the size
    // check reports a part left over from a different shape.
    auto lag = [&] {
        float worst = 0;
        for (size_t i = 0; i < parts.size() && i < d->Mesh().batches.size(); ++i) {
            const auto& shown = parts[i]->GetMesh().vertices;
            const auto& pose = d->Mesh().batches[i].vertices;
            EXPECT_EQ(shown.size(), pose.size());
            for (size_t k = 0; k < shown.size() && k < pose.size(); ++k)
                worst = std::max({ worst, std::abs(shown[k].position.x - pose[k].position.x) * pixels,
                    std::abs(shown[k].position.y - pose[k].position.y) * pixels });
        }
        return worst;
    };
    auto shownNow = [&] {
        std::vector<Vec2> corners;
        for (auto* p : parts)
            for (const auto& v : p->GetMesh().vertices)
                corners.push_back(v.position);
        return corners;
    };

    // Slowed down, each step moves the head by a fraction of a pixel.
    d->AnimationState()->SetAnimation(0, "normal", true);
    Time::timeScale = 0.5f;
    int frames = 0, redrawn = 0, poseMoved = 0;
    // The counterpart of shownNow: it collects the corners of the current pose, whether or not
    // they have been drawn.
    auto poseNow = [&] {
        std::vector<Vec2> corners;
        for (const auto& b : d->Mesh().batches)
            for (const auto& v : b.vertices)
                corners.push_back(v.position);
        return corners;
    };
    auto before = shownNow();
    auto lastPose = poseNow();
    // At half speed a frame is 1/120 s of animation, so the head turns by about 20 / 120 = 0.17
    // degrees. The 600 frames make 5 s, two and a half loops, so both directions of the turn are
    // covered.
    for (; frames < 600; ++frames) {
        RunFrames(1);
        // Checked after every frame, because small steps add up: a display that compared the pose
        // with the previous frame, and not with what was last drawn, would drift away unnoticed.
        EXPECT_LT(lag(), RigDisplay::kVisibleMove) << "frame " << frames;
        auto now = shownNow();
        // The comparison counts as 1 or 0, so this adds up the frames on which the drawn corners
        // changed.
        redrawn += now != before;
        before = now;
        poseMoved += poseNow() != lastPose;
        lastPose = poseNow();
    }
    EXPECT_GT(redrawn, 0) << "the head turns on screen";
    // Fewer than one redraw for three pose changes is required.
    EXPECT_LT(redrawn * 3, poseMoved) << "but is drawn anew far less often than it steps";

    // A colour is shown at once, and a stopped animation shows its last pose.
    d->SetColor({ 0.5f, 0.5f, 0.5f, 1 });
    RunFrames(1);
    EXPECT_EQ(parts[0]->GetMesh().vertices[0].color, Color32::From({ 0.5f, 0.5f, 0.5f, 1 }));
    d->AnimationState()->ClearTracks();
    RunFrames(2);
    // Exactly zero, not just below the threshold: once the pose rests, the remaining small
    // difference has to be drawn as well.
    EXPECT_EQ(lag(), 0.0f);
}
