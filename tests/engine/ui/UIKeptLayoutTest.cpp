/*
 * Builds one scene of layout groups, graphics and masks, applies a single change from a table, and
 * compares the frames before and after it between a run that keeps its layout and a run that
 * forgets it before each frame. Build makes the scene, Frames advances it, Capture turns the
 * result into a Frame, and Diff names the first mismatch. The afresh flag steers Frames, which
 * Build calls too, so it has to be set before Build.
 */
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/media/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

// The UI keeps a canvas's layout and the draw list between frames while
// nothing they are made from changed. Each change below, made the way the
// code makes it (most by writing a public field), must show in the very next
// frame, and that frame must be exactly what laying out and building
// everything afresh makes.
namespace {

// Handles to what the changes in the table touch. The raw pointers own nothing and hold only until
// the next Build, which destroys the nodes behind them and fills the struct again.
struct Scene {
    Node* root = nullptr;
    Node *panel = nullptr, *column = nullptr, *text = nullptr, *rowA = nullptr, *hidden = nullptr, *rowB = nullptr;
    Node *mover = nullptr, *clipper = nullptr, *grid = nullptr;
    CanvasGroup* panelGroup = nullptr;
    VerticalLayoutGroup* columnLayout = nullptr;
    ContentSizeFitter* fitter = nullptr;
    Label* label = nullptr;
    Label* freeLabel = nullptr;
    LayoutElement* elemA = nullptr;
    Image* moverImage = nullptr;
    GridLayoutGroup* gridLayout = nullptr;
    std::shared_ptr<Texture> pixels;
    Canvas* canvas = nullptr;
};

// What a frame produced: the draw list and every node's rectangle, the
// graphics and nodes by name (two builds of the scene are compared).
struct Frame {
    std::vector<DrawItem> items;
    // Runs parallel to items: graphics[i] is the name of the node that drew items[i].
    std::vector<std::string> graphics;
    std::vector<std::pair<std::string, RectTransform>> rects;
};

// Walks depth first, a parent before its children and siblings in order, so a node that was moved
// in the tree shifts the list and shows up as a name mismatch. It doesn't ask whether a node is
// active.
void Collect(const Node* node, Frame& f)
{
    f.rects.emplace_back(node->Name(), node->Rect());
    for (auto& c : node->Children())
        Collect(c.get(), f);
}

bool SameRect(const RectTransform& a, const RectTransform& b)
{
    // Compares exactly, without a tolerance, because both ways of making a frame must give the
    // same numbers. It covers the values the scene sets as well as computedSize and localToCanvas,
    // which the layout writes.
    return a.anchorMin == b.anchorMin && a.anchorMax == b.anchorMax && a.pivot == b.pivot && a.anchoredPosition == b.anchoredPosition
        && a.sizeDelta == b.sizeDelta && a.localScale == b.localScale && a.localRotation == b.localRotation
        && a.computedSize == b.computedSize && a.localToCanvas == b.localToCanvas;
}

// The first difference between two frames, or "" when they are the same.
std::string Diff(const Frame& a, const Frame& b)
{
    std::ostringstream out;
    // Returning on unequal lengths keeps the indexing of b below in range; the node lists get the
    // same check further down.
    if (a.items.size() != b.items.size()) {
        out << "draw list of " << a.items.size() << " items against " << b.items.size();
        return out.str();
    }
    for (size_t i = 0; i < a.items.size(); ++i) {
        const DrawItem &x = a.items[i], &y = b.items[i];
        // Picks the first field that differs, so the message names the graphic before anything
        // that follows from it. The signature comes last: when a picture's pixels change while the
        // picture stays where it is, the fields above it match and it alone can tell the frames
        // apart.
        const char* what = a.graphics[i] != b.graphics[i] ? "graphic"
            : !(x.toScreen == y.toScreen)         ? "matrix"
            : !(x.screenBounds == y.screenBounds) ? "bounds"
            : !(x.clip == y.clip)                 ? "clip"
            : !(x.tint == y.tint)                 ? "tint"
            : x.raycast != y.raycast              ? "raycast"
            : x.signature != y.signature          ? "signature"
                                                  : nullptr;
        if (what) {
            out << "item " << i << " (" << a.graphics[i] << "): " << what;
            return out.str();
        }
    }
    if (a.rects.size() != b.rects.size())
        return "a different number of nodes";
    for (size_t i = 0; i < a.rects.size(); ++i)
        if (a.rects[i].first != b.rects[i].first || !SameRect(a.rects[i].second, b.rects[i].second))
            return "the rectangle of " + a.rects[i].first;
    return "";
}

} // namespace

class UIKeptLayoutTest : public uitest::UITest {
protected:
    // A panel with a column laid out by a group and sized by a fitter (a
    // label, two rows and a hidden row), a free box with a child, a masked
    // box, a grid of three cells, a free label and a picture whose pixels change.
    void Build()
    {
        // The old scene goes first, with a frame run before the new one is built, so that the two
        // never stand side by side in a captured frame. On the first call root is null and there
        // is nothing to destroy.
        if (s.root)
            Node::Destroy(s.root);
        Frames(1);
        s = {};
        s.canvas = canvas;
        s.root = Box("Scene", {}, {});
        s.root->Rect().Stretch();
        s.panel = Box("Panel", { -400, 0 }, { 300, 600 }, s.root);
        s.panel->AddComponent<Image>();
        s.panelGroup = s.panel->AddComponent<CanvasGroup>();
        s.panelGroup->SetAlpha(0.8f);
        // The height of 0 is only a start value: the fitter added below sets it from what the
        // children ask for. The width of 200 stays until a case turns on the fitter's horizontal
        // axis.
        s.column = Box("Column", { 0, 100 }, { 200, 0 }, s.panel);
        s.columnLayout = s.column->AddComponent<VerticalLayoutGroup>();
        s.columnLayout->childControlWidth = s.columnLayout->childControlHeight = true;
        s.columnLayout->spacing = 10;
        s.fitter = s.column->AddComponent<ContentSizeFitter>();
        s.fitter->verticalFit = eFitMode::PreferredSize;
        s.text = Node::Create("Text", s.column);
        s.label = s.text->AddComponent<Label>();
        s.label->SetText("短句");
        auto row = [&](const char* name, float height) {
            Node* n = Node::Create(name, s.column);
            n->AddComponent<Image>();
            auto* le = n->AddComponent<LayoutElement>();
            le->preferredHeight = height;
            // Gives the rows a width to ask for that is below the column's 200, which counts once
            // horizontalFit is set to PreferredSize.
            le->preferredWidth = 120;
            return std::pair { n, le };
        };
        std::tie(s.rowA, s.elemA) = row("RowA", 40);
        s.hidden = row("Hidden", 30).first;
        s.hidden->SetActive(false);
        s.rowB = row("RowB", 50).first;
        s.mover = Box("Mover", { 300, 100 }, { 120, 80 }, s.root);
        s.moverImage = s.mover->AddComponent<Image>();
        // Set outright so that the case which writes false is sure to be a change.
        s.moverImage->raycastTarget = true;
        Box("MoverChild", { 10, 10 }, { 20, 20 }, s.mover)->AddComponent<Image>();
        s.clipper = Box("Clipper", { 300, -300 }, { 100, 100 }, s.root);
        s.clipper->AddComponent<RectMask2D>();
        // The mask reaches from -50 to 50 around its centre and this child from -10 to 90, so 60
        // units of it are visible. When a case narrows the mask to 50, it ends at 25 and 35 units
        // are left.
        Box("Clipped", { 40, 0 }, { 100, 100 }, s.clipper)->AddComponent<Image>();
        s.grid = Box("Grid", { 600, 300 }, { 300, 300 }, s.root);
        s.gridLayout = s.grid->AddComponent<GridLayoutGroup>();
        // Two cells of 80 take 160 of the grid's 300, which leaves room for more than one column;
        // limiting the grid to one column therefore has to move cells.
        s.gridLayout->cellSize = { 80, 80 };
        for (const char* name : { "Cell1", "Cell2", "Cell3" })
            Node::Create(name, s.grid)->AddComponent<Image>();
        s.freeLabel = Box("Free", { -100, -400 }, { 400, 60 }, s.root)->AddComponent<Label>();
        s.freeLabel->SetText("说明");
        s.pixels = Texture::Create(8, 8, Color::White());
        Box("Picture", { 700, -300 }, { 64, 64 }, s.root)->AddComponent<RawImage>()->SetTexture(s.pixels);
        // Lets the new scene settle, so that the frame captured next is one that a further frame
        // without change must repeat.
        Frames(3);
    }

    // Frames as they run, or with everything laid out and drawn afresh in
    // each, as if nothing were kept.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Done before each frame and not once, since the frame that follows lays everything
            // out and would leave a result for the next one to reuse.
            if (afresh)
                ui().ForgetLayout();
            RunFrames(1);
        }
    }

    Frame Capture()
    {
        Frame f;
        f.items = ui().DrawList();
        for (auto& item : f.items) {
            // Each Build makes new graphics, so their addresses can't be compared between rounds.
            // The name stands in for the pointer, which is then cleared in this copy so that a
            // captured frame holds no pointer into a scene that is later destroyed.
            f.graphics.push_back(item.graphic && item.graphic->GetNode() ? item.graphic->GetNode()->Name() : "?");
            item.graphic = nullptr;
        }
        Collect(canvasNode, f);
        return f;
    }

    Scene s;
    bool afresh = false;
};

TEST_F(UIKeptLayoutTest, EveryChangeShowsInTheNextFrameAsAFullLayoutWouldDrawIt)
{
    struct Case {
        const char* name;
        // Gets the scene as an argument because it runs once per round, each time on a newly built
        // scene; a pointer captured in the table would be stale.
        std::function<void(Scene&)> change;
        bool shows = true; // false: the next frame must be the one before it
    };
    const Case cases[] = {
        { "anchored position", [](Scene& s) { s.mover->Rect().anchoredPosition.x += 25; } },
        { "size delta", [](Scene& s) { s.mover->Rect().sizeDelta.y += 30; } },
        { "scale", [](Scene& s) { s.mover->Rect().localScale = { 1.5f, 1.5f }; } },
        { "rotation", [](Scene& s) { s.mover->Rect().localRotation = 30; } },
        { "anchors", [](Scene& s) { s.mover->Rect().anchorMin = s.mover->Rect().anchorMax = { 0.25f, 0.75f }; } },
        { "pivot", [](Scene& s) { s.mover->Rect().pivot = { 0, 1 }; } },
        { "a parent's size moves its child", [](Scene& s) { s.panel->Rect().sizeDelta.y = 500; } },
        { "a label in a group grows a line", [](Scene& s) { s.label->SetText("一段长得多的文字，在两百宽的列里要换好几行才能放下"); } },
        { "a label's font size", [](Scene& s) { s.label->SetFontSize(48); } },
        { "a label switched off", [](Scene& s) { s.label->enabled = false; } },
        { "a free label's text", [](Scene& s) { s.freeLabel->SetText("说明文字长了一些"); } },
        { "a row deactivated in a group", [](Scene& s) { s.rowA->SetActive(false); } },
        { "a row activated in a group", [](Scene& s) { s.hidden->SetActive(true); } },
        { "a layout element's height", [](Scene& s) { s.elemA->preferredHeight = 90; } },
        { "a layout element ignoring layout", [](Scene& s) { s.elemA->ignoreLayout = true; } },
        { "a group's spacing", [](Scene& s) { s.columnLayout->spacing = 30; } },
        { "a group's padding", [](Scene& s) { s.columnLayout->padding.top = 20; } },
        { "a group reversed", [](Scene& s) { s.columnLayout->reverseArrangement = true; } },
        { "a fitter's axis", [](Scene& s) { s.fitter->horizontalFit = eFitMode::PreferredSize; } },
        { "a grid's cell size", [](Scene& s) { s.gridLayout->cellSize = { 60, 60 }; } },
        { "a grid's constraint", [](Scene& s) {
             s.gridLayout->constraint = eGridConstraint::FixedColumnCount;
             s.gridLayout->constraintCount = 1;
         } },
        { "a transparency group's alpha", [](Scene& s) { s.panelGroup->SetAlpha(0.5f); } },
        { "a transparency group letting pointers through", [](Scene& s) { s.panelGroup->blocksRaycasts = false; } },
        { "a transparency group switched off after fading", [](Scene& s) {
             // No frame runs between the two writes, so 0.25 is never drawn. The next frame has to
             // show the group switched off, compared with the 0.8 that Build gave it.
             s.panelGroup->SetAlpha(0.25f);
             s.panelGroup->enabled = false;
         } },
        { "the screen resized", [](Scene&) { ui().SetScreenSize(1280, 720); } },
        { "the canvas's reference resolution", [](Scene& s) { s.canvas->referenceResolution = { 1280, 720 }; } },
        { "a node reparented", [](Scene& s) { s.mover->SetParent(s.panel); } },
        { "a node reordered", [](Scene& s) { s.mover->SetAsFirstSibling(); } },
        { "a node destroyed in a group", [](Scene& s) { Node::Destroy(s.rowA); } },
        { "a node added to a group", [](Scene& s) {
             Node::Create("New", s.column)->AddComponent<Image>();
         } },
        { "a graphic destroyed", [](Scene& s) { s.moverImage->Destroy(); } },
        { "a graphic switched off", [](Scene& s) { s.moverImage->enabled = false; } },
        { "a graphic no longer hit by pointers", [](Scene& s) { s.moverImage->raycastTarget = false; } },
        { "a graphic's colour", [](Scene& s) { s.moverImage->SetColor(Color { 1, 0, 0, 1 }); } },
        { "a picture's pixels", [](Scene& s) {
             // Nothing in the node tree is touched here, so the UI has to notice the change
             // through the texture.
             s.pixels->Fill(Color32 { 255, 0, 0, 255 });
             s.pixels->Apply();
         } },
        { "a mask's size clips its child", [](Scene& s) { s.clipper->Rect().sizeDelta.x = 50; } },
        { "a mask switched off", [](Scene& s) { s.clipper->GetComponent<RectMask2D>()->enabled = false; } },
        { "a computed size written outside the layout is laid out again", [](Scene& s) { s.rowB->Rect().computedSize = { 1, 1 }; }, false },
        { "a canvas matrix written outside the layout is laid out again", [](Scene& s) { s.mover->Rect().localToCanvas = {}; }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene laid out and drawn afresh every frame, then the same as
        // the UI keeps it: the frames after the change must match. A first
        // round puts the glyphs the change needs into the shared atlas, so
        // that neither round sees it grow (which redraws every label).
        Frame kept[3], fresh[3], warm[3];
        // Round 0 only warms up and its frames are never compared, round 1 forgets the layout
        // before each frame, and round 2 keeps it.
        for (int round = 0; round < 3; ++round) {
            bool anew = round == 1;
            afresh = anew;
            Frame* frames = round == 0 ? warm : anew ? fresh : kept;
            // Some cases change the screen size or the reference resolution, and the canvas
            // outlives the scene, so both are put back before Build lays anything out.
            ui().SetScreenSize(1920, 1080);
            canvas->referenceResolution = { 1920, 1080 };
            Build();
            frames[0] = Capture();
            // Read after the capture, so that only the one frame without change is counted. The
            // check is limited to round 2 because round 1 forces a layout each frame.
            uint64_t run = ui().CanvasLayoutsRun();
            Frames(1);
            if (round == 2) {
                EXPECT_EQ(ui().CanvasLayoutsRun(), run) << "a frame without change lays nothing out";
                EXPECT_EQ(Diff(frames[0], Capture()), "") << "a frame without change draws the same";
            }
            c.change(s);

            Frames(1);

            frames[1] = Capture();
            // A second frame after the change tells whether the kept result also stays right once
            // nothing changes any more.
            Frames(1);
            frames[2] = Capture();
        }
        afresh = false;
        // For the two cases with shows set to false the stray value is itself part of the captured
        // rectangle: a computedSize of 1 by 1 left on RowB would make Diff name RowB.
        if (c.shows)
            EXPECT_NE(Diff(kept[0], kept[1]), "") << "the change shows in the next frame";
        else
            EXPECT_EQ(Diff(kept[0], kept[1]), "") << "the next frame puts it back";
        // Index 0 compares the scenes before the change, so a mismatch there comes from building
        // the scene and not from the case.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Diff(kept[i], fresh[i]), "") << "frame " << i << " is what laying out and drawing afresh makes";
    }
}
