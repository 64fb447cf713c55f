#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/MeshGraphic.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

namespace {
// Pixels in a screen rectangle that differ from `bg` by more than a little.
int CountInk(const Texture& t, Rect r, Color32 bg)
{
    int n = 0;
    for (int y = int(r.y); y < int(r.YMax()); ++y)
        for (int x = int(r.x); x < int(r.XMax()); ++x) {
            Color32 p = t.GetPixel(x, y);
            if (std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) > 60)
                ++n;
        }
    return n;
}

int CountReddish(const Texture& t, Rect r)
{
    int n = 0;
    for (int y = int(r.y); y < int(r.YMax()); ++y)
        for (int x = int(r.x); x < int(r.XMax()); ++x) {
            Color32 p = t.GetPixel(x, y);
            if (p.r > 150 && p.g < 80 && p.b < 80)
                ++n;
        }
    return n;
}
}

// A reading screen in miniature: a dark backdrop, a text panel with a name
// and a line of story text, and a button.
class SoftwareRenderTargetTest : public uitest::UITest {
protected:
    void SetUp() override
    {
        UITest::SetUp();
        Node* bg = Box("Background", {}, {});
        bg->Rect().Stretch();
        bg->AddComponent<Image>()->SetColor({ 0.08f, 0.08f, 0.12f, 1 });

        panel = Box("Panel", { 0, -380 }, { 1600, 260 });
        panel->AddComponent<Image>()->SetColor({ 0.2f, 0.2f, 0.25f, 1 });
        name = Box("Name", { -650, 90 }, { 260, 60 }, panel)->AddComponent<Label>();
        name->SetText("林警官");
        name->SetFontSize(40);
        name->SetColor({ 0.87f, 0.87f, 0.87f, 1 });
        text = Box("Text", { 0, -20 }, { 1500, 160 }, panel)->AddComponent<Label>();
        text->SetFontSize(44);
        text->SetText("雨夜的钟声响了三下，<color=#FF2020>书房</color>的门却从里面锁上了。「是谁？」");

        button = Box("Start", { 0, 200 }, { 360, 110 });
        button->AddComponent<Image>()->SetColor({ 0.8f, 0.58f, 0.4f, 1 });
        button->AddComponent<Button>();
        auto* label = Box("Label", {}, { 360, 110 }, button)->AddComponent<Label>();
        label->GetNode()->Rect().Stretch();
        label->SetText("开始阅读");
        label->SetFontSize(48);
        label->SetAlignment(eAlignment::MiddleCenter);
        label->SetColor(Color::Black());
    }
    Node* panel = nullptr;
    Node* button = nullptr;
    Label* name = nullptr;
    Label* text = nullptr;
};

TEST_F(SoftwareRenderTargetTest, ScreenshotShowsChineseTextWhereItIsLaidOut)
{
    ui().SetScreenSize(1280, 720);
    SoftwareRenderTarget target(SoftwareRenderTarget::eAttach::OnDemand);
    ASSERT_TRUE(target.Ok());
    ASSERT_TRUE(target.Render());
    auto shot = target.Capture();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->SavePNG(Artifact("widgets_zh_1280x720.png")).Ok());
    ASSERT_EQ(shot->Width(), 1280);

    Color32 panelColor = Color32::From({ 0.2f, 0.2f, 0.25f, 1 });
    Rect textBox = ui().ScreenRectOf(text->GetNode());
    // Text ink covers a fair share of the first line, and the tagged words are red.
    Rect firstLine { textBox.x, textBox.y, textBox.width, text->LineHeight() * ui().CanvasScale() };
    EXPECT_GT(CountInk(*shot, firstLine, panelColor), 2000);
    EXPECT_GT(CountReddish(*shot, firstLine), 100);
    // The panel below the text's lines and above the name holds no ink.
    Rect panelBox = ui().ScreenRectOf(panel);
    Rect bottomStrip { panelBox.x + 10, panelBox.YMax() - 12, panelBox.width - 20, 8 };
    EXPECT_EQ(CountInk(*shot, bottomStrip, panelColor), 0);
    // The button label is dark ink on the button, inside the button.
    Color32 buttonColor = Color32::From({ 0.8f, 0.58f, 0.4f, 1 });
    Rect buttonBox = ui().ScreenRectOf(button);
    EXPECT_GT(CountInk(*shot, buttonBox, buttonColor), 1500);
    Rect buttonEdge { buttonBox.x + 2, buttonBox.y + 2, 20, buttonBox.height - 4 };
    EXPECT_EQ(CountInk(*shot, buttonEdge, buttonColor), 0);
}

TEST_F(SoftwareRenderTargetTest, IdleFramesDrawNothingAndSmallChangesRedrawSmallRegions)
{
    SoftwareRenderTarget target;
    RunFrames(1);
    EXPECT_TRUE(target.Stats().lastFull);
    uint64_t drawn = target.Stats().framesDrawn;
    RunFrames(10);
    EXPECT_EQ(target.Stats().framesDrawn, drawn) << "nothing changed";
    EXPECT_EQ(target.Stats().framesSkipped, 10u);

    name->SetColor({ 1, 1, 0, 1 });
    RunFrames(1);
    EXPECT_EQ(target.Stats().framesDrawn, drawn + 1);
    Rect nameBox = ui().ScreenRectOf(name->GetNode());
    EXPECT_FALSE(target.Stats().lastFull);
    EXPECT_LE(target.Stats().lastDamageArea, nameBox.Area() * 1.5f + 2000);

    // Moving a widget repaints where it was and where it is (one region, as they overlap).
    Rect before = ui().ScreenRectOf(button);
    button->Rect().anchoredPosition.x += 300;
    RunFrames(1);
    Rect swept = before.Union(ui().ScreenRectOf(button));
    EXPECT_NEAR(target.Stats().lastDamageArea, swept.Area(), swept.width * 2 + swept.height * 2 + 4);

    // Destroying one repaints its place, and the picture matches a full repaint.
    Node::Destroy(button);
    RunFrames(1);
    auto partial = target.Capture();
    SoftwareRenderTarget fresh(SoftwareRenderTarget::eAttach::OnDemand);
    fresh.Render();
    auto full = fresh.Capture();
    int differing = 0;
    for (int y = 0; y < full->Height(); y += 3)
        for (int x = 0; x < full->Width(); x += 3)
            if (!(partial->GetPixel(x, y) == full->GetPixel(x, y)))
                ++differing;
    EXPECT_EQ(differing, 0);
}

TEST_F(SoftwareRenderTargetTest, GlyphsAddedAfterTheFirstDrawShowUp)
{
    SoftwareRenderTarget target;
    RunFrames(1);
    // New characters go into the atlas after it was uploaded; only their part is sent again.
    auto* later = Box("Later", { 0, 0 }, { 1200, 120 })->AddComponent<Label>();
    later->SetFontSize(60);
    later->SetText("蝙蝠翅膀黏稠鳞片");
    RunFrames(1);
    auto partial = target.Capture();
    SoftwareRenderTarget fresh(SoftwareRenderTarget::eAttach::OnDemand);
    fresh.Render();
    auto full = fresh.Capture();
    Rect box = ui().ScreenRectOf(later->GetNode());
    int differing = 0, ink = 0;
    for (int y = int(box.y); y < int(box.YMax()); ++y)
        for (int x = int(box.x); x < int(box.XMax()); ++x) {
            differing += !(partial->GetPixel(x, y) == full->GetPixel(x, y));
            ink += partial->GetPixel(x, y).r > 128;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(ink, 1000);
}

// Meshes that change in part repaint only where their triangles drew, before
// and after, and the picture still matches a full repaint: a head turning past
// the top of its figure, raindrops moving apart across the screen, and a
// clear quad (a free particle's slot) lighting up far from where it lay.
TEST_F(SoftwareRenderTargetTest, MeshChangesRepaintOnlyWhereTheirTrianglesDrew)
{
    struct Quad { Vec2 min, max; uint8_t alpha; };
    struct Case {
        const char* name;
        std::vector<Quad> before, after;
        float maxArea; // pixels, at 1920x1080 and a canvas scale of 1
        int minRects;
    };
    std::vector<Quad> drops, moved;
    for (int i = 0; i < 40; ++i) {
        Vec2 at { -900.0f + 45 * i, 500.0f - 23 * i };
        drops.push_back({ at, at + Vec2 { 3, 40 }, 255 });
        moved.push_back({ at - Vec2 { 4, 12 }, at + Vec2 { -1, 28 }, 255 });
    }
    const Case cases[] = {
        { "head over the top", { { { -80, -300 }, { 80, 200 }, 255 }, { { -40, 200 }, { 40, 280 }, 255 } },
            { { { -80, -300 }, { 80, 200 }, 255 }, { { -40, 204 }, { 44, 290 }, 255 } }, 100 * 100, 1 },
        // at most a damage tile per drop, far below the rain's whole bounds
        { "raindrops", drops, moved, 40 * 64 * 64.0f, 9 },
        { "a clear slot lights up", { { { -900, -500 }, { -880, -480 }, 0 }, { { 0, 0 }, { 10, 10 }, 255 } },
            { { { 850, 450 }, { 870, 470 }, 255 }, { { 0, 0 }, { 10, 10 }, 255 } }, 30 * 30, 1 },
    };
    Node::Destroy(panel);
    Node::Destroy(button);
    RunFrames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* mesh = Box("Mesh", {}, { 10, 10 })->AddComponent<MeshGraphic>();
        auto build = [&](const std::vector<Quad>& quads) {
            UIMesh m;
            for (const Quad& q : quads)
                m.AddQuad(q.min, q.max, Color32 { 230, 60, 40, q.alpha });
            mesh->SetMesh(m.vertices, m.indices);
        };
        build(c.before);
        SoftwareRenderTarget target;
        RunFrames(2);
        build(c.after);
        RunFrames(1);
        EXPECT_FALSE(target.Stats().lastFull);
        EXPECT_GT(target.Stats().lastDamageArea, 0);
        EXPECT_LE(target.Stats().lastDamageArea, c.maxArea);
        EXPECT_GE(target.Stats().lastDamageRects, c.minRects);
        auto partial = target.Capture();
        SoftwareRenderTarget fresh(SoftwareRenderTarget::eAttach::OnDemand);
        fresh.Render();
        auto full = fresh.Capture();
        int differing = 0;
        for (int y = 0; y < full->Height(); ++y)
            for (int x = 0; x < full->Width(); ++x)
                differing += !(partial->GetPixel(x, y) == full->GetPixel(x, y));
        EXPECT_EQ(differing, 0);
        Node::Destroy(mesh->GetNode());
        RunFrames(1);
    }
}
