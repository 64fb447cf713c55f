/*
 * Checks how a rectangle's size and pivot position follow from its anchors, pivot and offsets
 * inside a parent of given size.
 */
#include <gtest/gtest.h>

#include "engine/core/RectTransform.h"

using engine::RectTransform;
using engine::Vec2;

TEST(RectTransformTest, SizeAndPivotPositionFromAnchors)
{
    struct Case {
        // The first five values are set on the rectangle; the want values are what it must yield.
        Vec2 aMin, aMax, pivot, pos, size;
        Vec2 parent;
        Vec2 wantSize, wantPivot;
    };
    // The parent's pivot is its centre, so wanted positions are measured from there, with y
    // growing upwards.
    const Vec2 parentPivot { 0.5f, 0.5f };
    for (auto c : std::initializer_list<Case> {
             // centred, fixed size
             { { .5f, .5f }, { .5f, .5f }, { .5f, .5f }, { 10, 20 }, { 100, 50 }, { 1920, 1080 }, { 100, 50 }, { 10, 20 } },
             // stretched with insets of 10 on each side
             { { 0, 0 }, { 1, 1 }, { .5f, .5f }, { 0, 0 }, { -20, -20 }, { 1920, 1080 }, { 1900, 1060 }, { 0, 0 } },
             // anchored to the top-left corner, pivot top-left
             { { 0, 1 }, { 0, 1 }, { 0, 1 }, { 30, -40 }, { 200, 100 }, { 1280, 720 }, { 200, 100 }, { -610, 320 } },
         }) {
        RectTransform rt;
        rt.anchorMin = c.aMin;
        rt.anchorMax = c.aMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.pos;
        rt.sizeDelta = c.size;
        // The stretched case spans the whole parent less 20: 1920 - 20 = 1900 and 1080 - 20 =
        // 1060.
        EXPECT_EQ(rt.SizeIn(c.parent), c.wantSize);
        // The top-left anchor of a 1280 x 720 parent lies at (-640, 360); adding (30, -40) gives
        // (-610, 320).
        EXPECT_EQ(rt.PivotInParent(c.parent, parentPivot), c.wantPivot);
    }
}

TEST(RectTransformTest, OffsetsRoundTrip)
{
    RectTransform rt;
    // Off centre and different on each axis, so swapped axes or an assumed centre would show up.
    rt.pivot = { 0.25f, 0.75f };
    rt.SetOffsets({ -10, -20 }, { 30, 40 });
    EXPECT_EQ(rt.OffsetMin(), Vec2(-10, -20));
    EXPECT_EQ(rt.OffsetMax(), Vec2(30, 40));
}
