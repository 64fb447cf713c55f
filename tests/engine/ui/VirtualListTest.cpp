/*
 * Drives a VirtualList inside a clipped, scrollable view and checks that it keeps nodes for the
 * rows near the view rather than for all 1000. The fixture hands the list its row count, sizes and
 * fill step as callbacks, then runs a frame to settle it. Tests move the list by index or by
 * injected drags, run frames so the change takes effect, and then compare ranges, item nodes and
 * rectangles.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VirtualList.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

// A 1000-unit tall list view of variable-height rows.
class VirtualListTest : public uitest::UITest {
protected:
    void SetUp() override
    {
        // The base SetUp makes canvasNode, which Box uses as the parent, so it has to run first.
        UITest::SetUp();
        view = Box("List", {}, { 800, 1000 });
        view->AddComponent<Image>()->SetColor({ 0.1f, 0.1f, 0.1f, 1 });
        view->AddComponent<RectMask2D>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = Node::Create("Content", view);
        list = view->AddComponent<VirtualList>();
        // Reads count on each call, so a test can resize the list by assigning count and calling
        // Refresh.
        list->itemCount = [this] { return count; };
        // An even and an odd row with their gaps take 100 + 10 + 150 + 10 = 270 units, so row 500
        // starts at 250 * 270 = 67500.
        list->itemSize = [](int i) { return Vec2 { 800, i % 2 ? 150.0f : 100.0f }; };
        list->createItem = [](Node* parent) {
            Node* n = Node::Create("Item", parent);
            n->AddComponent<Image>();
            return n;
        };
        list->fillItem = [this](Node* item, int i) {
            item->SetName("Item" + std::to_string(i));
            ++fills;
        };
        list->spacing = 10;
        list->onDragEndAtEdge.AddListener([this](eListEdge e) { edges.push_back(e); });
        RunFrames(1);
    }
    Node* view = nullptr;
    ScrollRect* scroll = nullptr;
    VirtualList* list = nullptr;
    int count = 1000;
    int fills = 0;
    std::vector<eListEdge> edges;
};

TEST_F(VirtualListTest, KeepsItemsOnlyForTheRowsInView)
{
    auto [first, last] = list->VisibleRange();
    EXPECT_EQ(first, 0);
    // 1000 units of view plus 100 of overscan hold rows 0..8 (offsets 0,110,270,...)
    EXPECT_EQ(last, 8);
    EXPECT_EQ(list->CreatedItemCount(), 9);
    // There is no gap after the last row, hence 999 gaps for 1000 rows: 134990 in all.
    EXPECT_FLOAT_EQ(list->ContentLength(), 500 * 100 + 500 * 150 + 999 * 10);
}

TEST_F(VirtualListTest, ScrollingRecyclesItemsInsteadOfMakingNewOnes)
{
    int made = list->CreatedItemCount();
    for (int step = 0; step < 50; ++step) {
        list->ScrollToIndex(step * 17);
        RunFrames(1);
    }
    // Rows differ in height, so the number that fits varies with the position; the two extra items
    // allow for that.
    EXPECT_LE(list->CreatedItemCount(), made + 2);
    EXPECT_EQ(int(scroll->content->ChildCount()), list->CreatedItemCount());
}

TEST_F(VirtualListTest, ScrollToIndexPutsTheItemAtTheTop)
{
    list->ScrollToIndex(500);
    RunFrames(1);
    Node* item = list->ItemAt(500);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), "Item500");
    EXPECT_NEAR(ui().CanvasRectOf(item).YMax(), ui().CanvasRectOf(view).YMax(), 0.5f);
    // Past the end the list stops at its last full page.
    list->ScrollToIndex(999);
    // Row 999 starts at 134840, but the content scrolls no further than 134990 - 1000 = 133990, so
    // the row's bottom edge, not its top, meets the view's.
    RunFrames(1);
    ASSERT_NE(list->ItemAt(999), nullptr);
    EXPECT_NEAR(ui().CanvasRectOf(list->ItemAt(999)).y, ui().CanvasRectOf(view).y, 0.5f);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0, 1e-4);
}

TEST_F(VirtualListTest, RefreshAfterTheCountShrinksClampsAndRefills)
{
    list->ScrollToIndex(900);
    RunFrames(1);
    count = 3;
    // Drops the fills made so far, so that the 3 expected below means one fill for each remaining
    // row.
    fills = 0;
    list->Refresh();
    RunFrames(1);
    auto [first, last] = list->VisibleRange();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(fills, 3);
    EXPECT_NE(list->ItemAt(2), nullptr);
    EXPECT_EQ(list->ItemAt(3), nullptr);
    count = 0;
    list->Refresh();
    // No frame runs after this Refresh; an empty list shows as a first index above the last.
    EXPECT_GT(list->VisibleRange().first, list->VisibleRange().second);
}

TEST_F(VirtualListTest, DragEndingAtTheTopOrBottomIsReported)
{
    Rect r = ui().ScreenRectOf(view);
    Vec2 mid = r.Center();
    // Pulling down at the top.
    events().InjectDrag(mid, mid + Vec2 { 0, 300 });
    RunFrames(1);
    EXPECT_EQ(edges, (std::vector<eListEdge> { eListEdge::Top }));
    RunFor(1); // springs back
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1, 1e-3);
    // A drag in the middle reports nothing.
    list->ScrollToIndex(500);
    RunFrames(1);
    // Still holds Top from the first drag, which would hide whether this one reports anything.
    edges.clear();
    events().InjectDrag(mid, mid + Vec2 { 0, -100 });
    RunFrames(1);
    EXPECT_TRUE(edges.empty());
    // Pushing up at the bottom.
    list->ScrollToIndex(999);
    RunFrames(1);
    events().InjectDrag(mid, mid + Vec2 { 0, -300 });
    RunFrames(1);
    EXPECT_EQ(edges, (std::vector<eListEdge> { eListEdge::Bottom }));
}

TEST_F(VirtualListTest, DraggingScrollsTheContentWithTheFinger)
{
    Rect r = ui().ScreenRectOf(view);
    Vec2 mid = r.Center();
    // With inertia the content could glide on after the release and travel further than the finger
    // did.
    scroll->inertia = false;
    list->ScrollToIndex(100);
    RunFrames(1);
    float before = scroll->content->Rect().anchoredPosition.y;
    events().InjectDrag(mid, mid + Vec2 { 0, -200 }, 10); // finger up: content moves up
    RunFrames(2);
    float moved = scroll->content->Rect().anchoredPosition.y - before;
    // The drag is in screen pixels and anchoredPosition in canvas units, so the distance is
    // divided by the scale.
    EXPECT_NEAR(moved, 200 / ui().CanvasScale(), 1.0f);
}
