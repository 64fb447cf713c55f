/*
 * Checks how rows and columns place their children: padding, spacing, alignment, shared-out
 * widths, children left out of the flow, and growth with wrapped labels. Group builds the row or
 * column, a test changes its settings, and UpdateLayout has to run after the last change before
 * FromTopLeft can read the new places.
 */
#include <gtest/gtest.h>

#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

class HorizontalOrVerticalLayoutGroupTest : public uitest::UITest {
public:
    // A 1000×400 group with three 100×50 children.
    template <class G>
    G* Group(std::vector<Node*>& kids)
    {
        Node* g = Box("Group", {}, { 1000, 400 });
        auto* group = g->AddComponent<G>();
        // In the order left, right, top, bottom, which leaves an inner area of 970×330.
        group->padding = { 10, 20, 30, 40 };
        for (int i = 0; i < 3; ++i)
            kids.push_back(Box("Child", {}, { 100, 50 }, g));
        return group;
    }
    // A child's rectangle from the group's top-left corner, y downwards.
    Rect FromTopLeft(Node* child)
    {
        Rect g = ui().CanvasRectOf(child->Parent()), c = ui().CanvasRectOf(child);
        return { c.x - g.x, g.YMax() - c.YMax(), c.width, c.height };
    }
};

TEST_F(HorizontalOrVerticalLayoutGroupTest, HorizontalRowWithPaddingSpacingAndAlignment)
{
    struct Case {
        eAlignment align;
        bool controlWidth, expandWidth;
        Rect first, last;
    };
    // Three children and two gaps of 20 take 340. Centred, the row starts at 10 + (970 − 340) / 2
    // = 325 and lies at 30 + (330 − 50) / 2 = 170. At the lower right it ends at 1000 − 20 = 980
    // and 400 − 40 = 360.
    for (auto& c : std::initializer_list<Case> {
             { eAlignment::UpperLeft, false, false, { 10, 30, 100, 50 }, { 250, 30, 100, 50 } },
             { eAlignment::MiddleCenter, false, false, { 325, 170, 100, 50 }, { 565, 170, 100, 50 } },
             { eAlignment::LowerRight, false, false, { 640, 310, 100, 50 }, { 880, 310, 100, 50 } },
             // widths from the group: three equal shares of 970 minus two spacings
             { eAlignment::UpperLeft, true, true, { 10, 30, 310, 50 }, { 670, 30, 310, 50 } },
         }) {
        SCOPED_TRACE(int(c.align));
        SetUp();
        std::vector<Node*> kids;
        auto* g = Group<HorizontalLayoutGroup>(kids);
        g->spacing = 20;
        g->childAlignment = c.align;
        g->childControlWidth = c.controlWidth;
        g->childForceExpandWidth = c.expandWidth;
        // Equal preferred widths keep the expanded shares equal as well: (970 − 40) / 3 = 310.
        for (auto* k : kids)
            k->AddComponent<LayoutElement>()->preferredWidth = 100;
        ui().UpdateLayout();
        Rect f = FromTopLeft(kids.front()), l = FromTopLeft(kids.back());
        EXPECT_NEAR(f.x, c.first.x, 0.01f);
        EXPECT_NEAR(f.y, c.first.y, 0.01f);
        EXPECT_NEAR(f.width, c.first.width, 0.01f);
        EXPECT_NEAR(l.x, c.last.x, 0.01f);
        EXPECT_NEAR(l.y, c.last.y, 0.01f);
        TearDown();
    }
}

TEST_F(HorizontalOrVerticalLayoutGroupTest, VerticalColumnSkipsInactiveAndIgnoredChildren)
{
    std::vector<Node*> kids;
    auto* g = Group<VerticalLayoutGroup>(kids);
    g->spacing = 5;
    kids[0]->SetActive(false);
    kids[1]->AddComponent<LayoutElement>()->ignoreLayout = true;
    kids[1]->Rect().anchoredPosition = { 123, 0 };
    ui().UpdateLayout();
    // With the other two out of the flow, the third child stands right at the top padding. Counted
    // in, they would push it down by 2 · (50 + 5), to 140.
    EXPECT_NEAR(FromTopLeft(kids[2]).y, 30, 0.01f);
    EXPECT_NEAR(kids[1]->Rect().anchoredPosition.x, 123, 0.01f);
    // Left padding grows as the notch adaptation does it.
    g->padding.left += 80;
    ui().UpdateLayout();
    EXPECT_NEAR(FromTopLeft(kids[2]).x, 90, 0.01f);
}

TEST_F(HorizontalOrVerticalLayoutGroupTest, ColumnOfWrappedLabelsGrowsToFitThem)
{
    Node* col = Box("Column", {}, { 300, 10 });
    auto* g = col->AddComponent<VerticalLayoutGroup>();
    g->childControlWidth = g->childControlHeight = true;
    g->childForceExpandWidth = true;
    col->AddComponent<ContentSizeFitter>()->verticalFit = eFitMode::PreferredSize;
    std::vector<Label*> labels;
    for (const char* t : { "短", "这是一段需要换行的比较长的中文文字，看看高度对不对。" }) {
        auto* l = Node::Create("L", col)->AddComponent<Label>();
        l->SetFontSize(30);
        l->SetText(t);
        labels.push_back(l);
    }
    ui().UpdateLayout();
    // The height of a wrapped label depends on the width the column gives it, so the checks look
    // at the layout after a second pass.
    ui().UpdateLayout();
    EXPECT_EQ(labels[0]->LineCount(), 1);
    EXPECT_GT(labels[1]->LineCount(), 1);
    // The test sets neither padding nor spacing, so the column must be as tall as its two labels
    // together.
    float want = labels[0]->PreferredHeight() + labels[1]->PreferredHeight();
    EXPECT_NEAR(col->Rect().computedSize.y, want, 0.5f);
    EXPECT_NEAR(labels[1]->GetNode()->Rect().computedSize.x, 300, 0.01f);
}
