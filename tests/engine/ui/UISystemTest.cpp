#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

namespace {
void ExpectRect(const Rect& got, const Rect& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.width, want.width, 0.01f) << what;
    EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}
}

class UISystemTest : public uitest::UITest { };

TEST_F(UISystemTest, AnchorsAndOffsetsFollowTheWindowAtTwoSizes)
{
    // A top-right badge, a bottom bar stretched with 20-unit insets, a centred box,
    // and a child anchored to its parent's top-left corner.
    Node* badge = Box("Badge", { -10, -10 }, { 100, 50 });
    badge->Rect().anchorMin = badge->Rect().anchorMax = { 1, 1 };
    badge->Rect().pivot = { 1, 1 };
    Node* bar = Box("Bar", {}, {});
    bar->Rect().anchorMin = { 0, 0 };
    bar->Rect().anchorMax = { 1, 0 };
    bar->Rect().pivot = { 0.5f, 0 };
    bar->Rect().SetOffsets({ 20, 20 }, { -20, 120 });
    Node* box = Box("Box", { 0, 0 }, { 400, 200 });
    Node* corner = Box("Corner", { 5, -5 }, { 40, 40 }, box);
    corner->Rect().anchorMin = corner->Rect().anchorMax = { 0, 1 };
    corner->Rect().pivot = { 0, 1 };

    struct Case {
        int w, h;
        Vec2 canvas; // expected canvas size
        Rect badge, bar, box, corner; // canvas units, lower-left origin
    };
    for (auto& c : std::initializer_list<Case> {
             { 1920, 1080, { 1920, 1080 }, { 1810, 1020, 100, 50 }, { 20, 20, 1880, 100 }, { 760, 440, 400, 200 }, { 765, 595, 40, 40 } },
             // a narrower, taller window: the width fits 1920 and the canvas grows taller
             { 1280, 1024, { 1920, 1536 }, { 1810, 1476, 100, 50 }, { 20, 20, 1880, 100 }, { 760, 668, 400, 200 }, { 765, 823, 40, 40 } },
             // a wide window: the height fits 1080 and the canvas grows wider
             { 2560, 1080, { 2560, 1080 }, { 2450, 1020, 100, 50 }, { 20, 20, 2520, 100 }, { 1080, 440, 400, 200 }, { 1085, 595, 40, 40 } },
         }) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        ui().SetScreenSize(c.w, c.h);
        ui().UpdateLayout();
        EXPECT_NEAR(ui().CanvasSize().x, c.canvas.x, 0.01f);
        EXPECT_NEAR(ui().CanvasSize().y, c.canvas.y, 0.01f);
        ExpectRect(ui().CanvasRectOf(badge), c.badge, "badge");
        ExpectRect(ui().CanvasRectOf(bar), c.bar, "bar");
        ExpectRect(ui().CanvasRectOf(box), c.box, "box");
        ExpectRect(ui().CanvasRectOf(corner), c.corner, "corner");
        // The badge's right edge is the window's right edge in pixels.
        EXPECT_NEAR(ui().ScreenRectOf(badge).XMax(), c.w - 10 * ui().CanvasScale(), 0.01f);
    }
}

TEST_F(UISystemTest, ScaleAndRotationTurnAboutThePivot)
{
    Node* box = Box("Box", { 0, 0 }, { 200, 100 });
    box->Rect().localScale = { 2, 2 };
    ui().UpdateLayout();
    ExpectRect(ui().CanvasRectOf(box), { 760, 440, 400, 200 }, "scaled");
    box->Rect().localScale = { 1, 1 };
    box->Rect().localRotation = 90;
    ui().UpdateLayout();
    ExpectRect(ui().CanvasRectOf(box), { 910, 440, 100, 200 }, "rotated");
}

TEST_F(UISystemTest, ScreenAndCanvasPointsRoundTrip)
{
    ui().SetScreenSize(1280, 720);
    ui().UpdateLayout();
    Vec2 p = ui().CanvasToScreen({ 960, 540 });
    EXPECT_NEAR(p.x, 640, 0.01f);
    EXPECT_NEAR(p.y, 360, 0.01f);
    Vec2 top = ui().CanvasToScreen({ 0, 1080 });
    EXPECT_NEAR(top.y, 0, 0.01f); // the canvas's top is the screen's first row
    Vec2 back = ui().ScreenToCanvas({ 100, 200 });
    EXPECT_NEAR(ui().CanvasToScreen(back).x, 100, 0.01f);
    EXPECT_NEAR(ui().CanvasToScreen(back).y, 200, 0.01f);
}

TEST_F(UISystemTest, DrawListFollowsTreeOrderAndSkipsInactiveNodes)
{
    Node* a = Box("A", {}, { 10, 10 });
    a->AddComponent<Image>();
    Node* b = Box("B", {}, { 10, 10 });
    b->AddComponent<Image>();
    Node* bChild = Box("BChild", {}, { 10, 10 }, b);
    bChild->AddComponent<Image>();
    Node* c = Box("C", {}, { 10, 10 });
    c->AddComponent<Image>();
    c->SetActive(false);
    ui().Refresh();
    std::vector<Node*> order;
    for (auto& item : ui().DrawList())
        order.push_back(item.graphic->GetNode());
    EXPECT_EQ(order, (std::vector<Node*> { a, b, bChild }));
}

TEST_F(UISystemTest, HigherSortingOrderCanvasDrawsOnTop)
{
    Node* low = Box("Low", {}, { 10, 10 });
    low->AddComponent<Image>();
    Node* topCanvas = Node::Create("Top");
    topCanvas->AddComponent<Canvas>()->sortingOrder = 5;
    Node* high = Node::Create("High", topCanvas);
    high->AddComponent<Image>();
    canvas->sortingOrder = 10;
    ui().Refresh();
    ASSERT_EQ(ui().DrawList().size(), 2u);
    EXPECT_EQ(ui().DrawList().back().graphic->GetNode(), low);
}

TEST(UISystemResetTest, CanvasAfterAnEngineResetInstallsTheUIAgain)
{
    testkit::LogCapture log;
    HeadlessBackend backend;
    auto& engine = Engine::Instance();
    engine.Reset();
    engine.SetBackend(&backend);
    UISystem::Instance().Install();
    backend.RunFrames(3);
    engine.Reset(); // drops every system, the UI's too
    engine.SetBackend(&backend);
    Node* canvas = Node::Create("Canvas");
    canvas->AddComponent<Canvas>();
    Node* box = Node::Create("Box", canvas);
    box->Rect().sizeDelta = { 10, 10 };
    backend.RunFrames(1);
    EXPECT_EQ(box->Rect().computedSize, (Vec2 { 10, 10 })) << "the layout ran in the frame";
    engine.Reset();
}

// A program may end with a scene still standing: the engine then destroys it
// among the other statics at exit, and each graphic forgets itself in the UI
// system as it goes, which must still be there (memory checkers report the
// fault this guards against; a plain build may not notice it).
TEST_F(UISystemTest, AProgramEndingWithDrawnGraphicsStillStandingExitsCleanly)
{
    Box("Drawn", { 0, 0 }, { 100, 100 })->AddComponent<Image>();
    RunFrames(1);
    ASSERT_FALSE(ui().DrawList().empty());
    EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
}
