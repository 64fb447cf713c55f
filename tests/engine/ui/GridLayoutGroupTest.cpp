/*
 * Lays out five 100×60 cells in a grid 350 wide and checks where they land, wrapped first by the
 * width and then by a fixed column count. Positions are read from the grid's top-left corner,
 * after a layout pass has applied the settings.
 */
#include <gtest/gtest.h>

#include "engine/ui/GridLayoutGroup.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

class GridLayoutGroupTest : public uitest::UITest {
public:
    Rect FromTopLeft(Node* child)
    {
        Rect g = ui().CanvasRectOf(child->Parent()), c = ui().CanvasRectOf(child);
        return { c.x - g.x, g.YMax() - c.YMax(), c.width, c.height };
    }
};

TEST_F(GridLayoutGroupTest, FillsRowsThenWraps)
{
    std::vector<Node*> kids;
    Node* g = Box("Grid", {}, { 350, 400 });
    auto* grid = g->AddComponent<GridLayoutGroup>();
    grid->cellSize = { 100, 60 };
    grid->spacing = { 10, 5 };
    for (int i = 0; i < 5; ++i)
        kids.push_back(Box("Cell", {}, {}, g));
    ui().UpdateLayout();
    // 350 wide holds three columns of 100 with 10 between.
    EXPECT_NEAR(FromTopLeft(kids[2]).x, 220, 0.01f);
    EXPECT_NEAR(FromTopLeft(kids[3]).x, 0, 0.01f);
    EXPECT_NEAR(FromTopLeft(kids[3]).y, 65, 0.01f);
    grid->constraint = eGridConstraint::FixedColumnCount;
    grid->constraintCount = 2;
    ui().UpdateLayout();
    // Five cells in two columns make three rows, so the fifth starts at 2 · (60 + 5) = 130.
    EXPECT_NEAR(FromTopLeft(kids[4]).y, 130, 0.01f);
    EXPECT_NEAR(grid->PreferredSize().y, 3 * 60 + 2 * 5, 0.01f);
}
