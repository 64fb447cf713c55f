// Frame costs of the UI on the headless backend with software drawing:
// a full screen of 300 widgets and 2,000 characters of text.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/IMeshModifier.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

using namespace engine;

namespace {
// Sixty characters of three UTF-8 bytes each. The rows cut their 100 characters out of it,
// wrapping round at the end.
const char* kLine = "雨夜的钟声响了三下，书房的门却从里面锁上了。管家说他整晚都在厨房，可是他的鞋底沾着花园里的泥。林警官看着窗外，雨还在下，";

// Reveals the first `head` characters, as the reading view's typewriter does.
class Reveal : public Component, public IMeshModifier {
public:
    // Starts at 0, so the row that carries this component stays fully transparent until a
    // benchmark raises the value.
    int head = 0;
    void ModifyMesh(UIMesh& mesh) override
    {
        // Four vertices belong to each character, so a head of 3 keeps vertices 0 to 11 and hides
        // everything from 12 on. Only the alpha changes and the vertex count stays the same; a
        // head past the end of the text hides nothing.
        for (size_t v = size_t(head) * 4; v < mesh.vertices.size(); ++v)
            mesh.vertices[v].color.a = 0;
    }
};

struct Screen {
    HeadlessBackend backend;
    std::vector<Label*> labels;
    Label* typed = nullptr;
    Reveal* reveal = nullptr;
    // Counted by hand while the tree is built: 1 background, 20 rows and 93 times 3 for the
    // buttons make 300. Keep it in step when widgets are added, as it is reported as the widgets
    // counter.
    int graphics = 0;
    int characters = 0;

    Screen()
    {
        auto& engine = Engine::Instance();
        // The engine is one shared instance, so every benchmark resets it before hooking up its
        // own backend and UI tree.
        engine.Reset();
        engine.SetBackend(&backend);
        UISystem::Instance().Install();
        UISystem::Instance().SetScreenSize(1920, 1080);
        Node* canvas = Node::Create("Canvas");
        canvas->AddComponent<Canvas>();
        Node* bg = Node::Create("Background", canvas);
        bg->Rect().Stretch();
        bg->AddComponent<Image>()->SetColor({ 0.1f, 0.1f, 0.12f, 1 });
        ++graphics;
        // 20 text rows of 100 characters on the left.
        Node* column = Node::Create("Text", canvas);
        column->Rect().anchorMin = { 0, 0 };
        column->Rect().anchorMax = { 0.75f, 1 };
        column->Rect().sizeDelta = {};
        auto* layout = column->AddComponent<VerticalLayoutGroup>();
        layout->childControlWidth = layout->childControlHeight = true;
        layout->childForceExpandWidth = true;
        layout->spacing = 4;
        // Decoded to code points first, because indexing the UTF-8 bytes would cut characters
        // apart.
        std::u32string line = [] {
            std::u32string s;
            for (size_t pos = 0; std::string_view(kLine).size() > pos;)
                s += utf8Next(kLine, pos);
            return s;
        }();
        // Each row starts seven characters further into the line, so no two rows are alike: row 9
        // starts at 63 % 60 = 3.
        for (int i = 0; i < 20; ++i) {
            Node* n = Node::Create("Line", column);
            auto* l = n->AddComponent<Label>();
            l->SetFontSize(16);
            std::string text;
            for (int k = 0; k < 100; ++k)
                Append(text, line[(i * 7 + k) % line.size()]);
            l->SetText(text);
            labels.push_back(l);
            characters += 100;
            ++graphics;
        }
        typed = labels.front();
        reveal = typed->GetNode()->AddComponent<Reveal>();
        // 93 buttons (image + label + icon) on the right: 279 graphics.
        for (int i = 0; i < 93; ++i) {
            Node* b = Node::Create("Button", canvas);
            b->Rect().anchorMin = b->Rect().anchorMax = { 0.75f, 1 };
            b->Rect().pivot = { 0, 1 };
            b->Rect().sizeDelta = { 120, 30 };
            // Three columns 150 apart and 31 rows 34 apart, measured from the top of the screen at
            // 75% of its width. Button 4 lands in column 1, row 1, at (170, -44); the last one,
            // 92, reaches down to -1060 and so still fits a height of 1080.
            b->Rect().anchoredPosition = { 20.0f + (i % 3) * 150, -10.0f - (i / 3) * 34 };
            b->AddComponent<Image>()->SetColor({ 0.8f, 0.58f, 0.4f, 1 });
            b->AddComponent<Button>();
            Node* icon = Node::Create("Icon", b);
            icon->Rect().sizeDelta = { 16, 16 };
            icon->Rect().anchoredPosition = { -45, 0 };
            icon->AddComponent<Image>()->SetColor({ 1, 1, 1, 0.8f });
            Node* t = Node::Create("Label", b);
            t->Rect().Stretch();
            auto* l = t->AddComponent<Label>();
            l->SetFontSize(18);
            l->SetText("选项");
            l->SetAlignment(eAlignment::MiddleCenter);
            graphics += 3;
        }
        // Runs one frame here so that the first pass over the new tree stays out of the timed
        // loops.
        engine.Step(1.0 / 60);
    }
    // The engine holds a pointer to the backend member. Members are destroyed after this body has
    // run, so the reset comes while the backend still exists.
    ~Screen() { Engine::Instance().Reset(); }

    static char32_t utf8Next(std::string_view s, size_t& pos);
    static void Append(std::string& out, char32_t c);
};
}

#include "engine/ui/Utf8.h"
char32_t Screen::utf8Next(std::string_view s, size_t& pos) { return utf8::Next(s, pos); }
void Screen::Append(std::string& out, char32_t c) { utf8::Append(out, c); }

// Layout of every rectangle plus a full software repaint of the screen.
static void BM_LayoutAndFullDraw(benchmark::State& state)
{
    Screen screen;
    SoftwareRenderTarget target(SoftwareRenderTarget::eAttach::OnDemand);
    // The first draw happens before the loop and is not timed, and neither is the screenshot
    // below.
    target.Render();
    // To look at the measured screen: UI_BENCH_SCREENSHOT=/tmp/screen.png
    if (const char* path = std::getenv("UI_BENCH_SCREENSHOT"))
        (void)target.SavePNG(path);
    for (auto _ : state) {
        // Marks the whole screen as changed; without it, later iterations would have no change to
        // repaint.
        target.GetRenderer()->InvalidateAll();
        target.Render();
    }
    state.counters["widgets"] = screen.graphics;
    state.counters["chars"] = screen.characters;
}
BENCHMARK(BM_LayoutAndFullDraw)->Unit(benchmark::kMillisecond);

// The same with every text laid out and meshed again (new text each frame).
static void BM_TextRelayoutAndFullDraw(benchmark::State& state)
{
    Screen screen;
    SoftwareRenderTarget target(SoftwareRenderTarget::eAttach::OnDemand);
    target.Render();
    int frame = 0;
    for (auto _ : state) {
        // Odd frames end the rows in a space and even ones in an exclamation mark, so SetText gets
        // a string that differs from the one before in every iteration.
        ++frame;
        for (auto* l : screen.labels) {
            std::string t = l->Text();
            t.back() = frame % 2 ? ' ' : '!';
            l->SetText(t);
        }
        target.GetRenderer()->InvalidateAll();
        target.Render();
    }
}
BENCHMARK(BM_TextRelayoutAndFullDraw)->Unit(benchmark::kMillisecond);

// Layout pass and draw list only, no drawing.
static void BM_LayoutOnly(benchmark::State& state)
{
    Screen screen;
    // Nothing changes between the calls, so this is the cost of a refresh over an unchanged tree.
    for (auto _ : state)
        UISystem::Instance().Refresh();
}
BENCHMARK(BM_LayoutOnly)->Unit(benchmark::kMicrosecond);

// A whole engine frame in which nothing changes, with software drawing attached.
static void BM_IdleFrame(benchmark::State& state)
{
    Screen screen;
    // Not OnDemand here: the loop never calls Render, so drawing is left to the engine's own step.
    SoftwareRenderTarget target;
    Engine::Instance().Step(1.0 / 60);
    // Taken after one untimed step, so that framesDrawn counts only what the loop itself caused to
    // be drawn.
    uint64_t drawn = target.Stats().framesDrawn;
    for (auto _ : state)
        Engine::Instance().Step(1.0 / 60);
    state.counters["framesDrawn"] = double(target.Stats().framesDrawn - drawn);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

// A whole engine frame in which one line of text is being typed out.
static void BM_TypingFrame(benchmark::State& state)
{
    Screen screen;
    SoftwareRenderTarget target;
    Engine::Instance().Step(1.0 / 60);
    int head = 0;
    for (auto _ : state) {
        // Runs through 0 to 99 and starts again, so a full cycle goes from a hidden row to one
        // with 99 of its 100 characters showing.
        screen.reveal->head = (head++ % 100);
        // Writing head alone tells the label nothing; marking its vertices dirty makes it run the
        // mesh modifier again.
        screen.typed->SetVerticesDirty();
        Engine::Instance().Step(1.0 / 60);
    }
    // Covers the last step only, not an average; compare it with the 2,073,600 pixels of the full
    // screen.
    state.counters["damagePx"] = target.Stats().lastDamageArea;
    state.counters["screenPx"] = 1920 * 1080;
}
BENCHMARK(BM_TypingFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
