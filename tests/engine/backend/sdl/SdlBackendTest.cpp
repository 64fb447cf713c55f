#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/AnimationRate.h"
#include "engine/core/Engine.h"
#include "engine/core/LoopWake.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UISystem.h"
#include "tests/testkit/VirtualDisplay.h"

using namespace engine;
using testkit::VirtualDisplay;

namespace {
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
}

TEST(SdlBackendTest, OptionsFromTheCommandLine)
{
    auto o = SdlWindowOptions::FromArgs({ "--window", "800x600", "--no-vsync" });
    ASSERT_TRUE(o.Ok());
    EXPECT_EQ(o->width, 800);
    EXPECT_EQ(o->height, 600);
    EXPECT_FALSE(o->vsync);
    EXPECT_TRUE(SdlWindowOptions::FromArgs({ "--fullscreen" })->fullscreen);
    EXPECT_EQ(SdlWindowOptions::FromArgs({ "--window=1024X768" })->width, 1024);
    for (const char* bad : { "800", "x600", "800x", "10x10", "800x600x2", "abcxdef" })
        EXPECT_FALSE(SdlWindowOptions::FromArgs({ "--window", bad }).Ok()) << bad;
    EXPECT_EQ(SdlWindowOptions::FromArgs({ "--drawing=software" })->drawing, eWindowDrawing::Software);
    EXPECT_EQ(SdlWindowOptions::FromArgs({ "--drawing=gpu" })->drawing, eWindowDrawing::Gpu);
    EXPECT_FALSE(SdlWindowOptions::FromArgs({ "--drawing=fast" }).Ok());
}

TEST(SdlBackendTest, RealWindowShowsWidgetsTakesClicksAndIdlesWithoutPresenting)
{
    VirtualDisplay display;
    if (!display.Ok())
        GTEST_SKIP() << display.Why();
    auto& engine = Engine::Instance();
    engine.Reset();
    UISystem::Instance().Install();

    SdlWindowOptions options;
    options.width = 960;
    options.height = 540;
    options.vsync = false;
    SdlBackend backend(options);
    Status opened = backend.Open();
    if (!opened)
        GTEST_SKIP() << opened.Error();
    engine.SetBackend(&backend);

    Node* canvasNode = Node::Create("Canvas");
    canvasNode->AddComponent<Canvas>();
    Node* bg = Node::Create("Background", canvasNode);
    bg->Rect().Stretch();
    bg->AddComponent<Image>()->SetColor({ 0.1f, 0.1f, 0.14f, 1 });
    Node* title = Node::Create("Title", canvasNode);
    title->Rect().anchoredPosition = { 0, 250 };
    title->Rect().sizeDelta = { 1400, 120 };
    auto* label = title->AddComponent<Label>();
    label->SetFontSize(80);
    label->SetAlignment(eAlignment::MiddleCenter);
    label->SetText("迷雾中的<color=#FF3030>侦探</color>");
    Node* btnNode = Node::Create("Button", canvasNode);
    btnNode->Rect().anchoredPosition = { 0, -200 };
    btnNode->Rect().sizeDelta = { 420, 120 };
    btnNode->AddComponent<Image>()->SetColor({ 0.8f, 0.58f, 0.4f, 1 });
    auto* button = btnNode->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Node* btnText = Node::Create("Text", btnNode);
    btnText->Rect().Stretch();
    auto* btnLabel = btnText->AddComponent<Label>();
    btnLabel->SetText("开始阅读");
    btnLabel->SetFontSize(56);
    btnLabel->SetAlignment(eAlignment::MiddleCenter);
    btnLabel->SetColor(Color::Black());

    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            backend.PollEvents();
            engine.Step(1.0 / 60);
        }
    };
    frames(3);
    Vec2 screen = UISystem::Instance().ScreenSize();
    EXPECT_GE(screen.x, 960 * backend.PixelDensity() - 1);

    auto shot = backend.Screenshot();
    ASSERT_TRUE(shot);
    std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "ui";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shot->SavePNG((dir / "sdl_window_960x540.png").string()).Ok());
    Rect titleBox = UISystem::Instance().ScreenRectOf(title);
    EXPECT_GT(CountInk(*shot, titleBox, Color32::From({ 0.1f, 0.1f, 0.14f, 1 })), 2000);

    // Idle frames present nothing.
    uint64_t presents = backend.PresentCount();
    frames(10);
    EXPECT_EQ(backend.PresentCount(), presents);

    // A click as SDL delivers it (window points) reaches the button.
    Vec2 c = UISystem::Instance().ScreenCenterOf(btnNode) / backend.PixelDensity();
    for (Uint32 type : { Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP) }) {
        SDL_Event e {};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(c.x);
        e.button.y = int(c.y);
        backend.HandleEvent(e);
    }
    frames(1);
    EXPECT_EQ(clicks, 1);
    engine.Reset();
}

// A frame started by a wake (a network answer) takes up its work at once but
// presents no sooner than a display frame after the last present; the
// picture it left undrawn comes with the next frame, for which the loop's
// pause ends a display frame after the last present.
TEST(SdlBackendTest, AWokenFramePresentsNoSoonerThanADisplayFrameAfterTheLast)
{
    VirtualDisplay display;
    if (!display.Ok())
        GTEST_SKIP() << display.Why();
    auto& engine = Engine::Instance();
    engine.Reset();
    UISystem::Instance().Install();
    SdlWindowOptions options;
    options.width = 320;
    options.height = 180;
    options.vsync = false;
    options.drawing = eWindowDrawing::Software;
    SdlBackend backend(options);
    if (Status opened = backend.Open(); !opened)
        GTEST_SKIP() << opened.Error();
    engine.SetBackend(&backend);
    Node* canvasNode = Node::Create("Canvas");
    canvasNode->AddComponent<Canvas>();
    Node* bg = Node::Create("Background", canvasNode);
    bg->Rect().Stretch();
    auto* image = bg->AddComponent<Image>();
    image->SetColor({ 1, 0, 0, 1 });
    for (int i = 0; i < 3; ++i) {
        backend.PollEvents();
        engine.Step(1.0 / 60);
    }
    // A frame that presents: the last present is now.
    image->SetColor({ 0, 1, 0, 1 });
    const double before = backend.NowSeconds();
    backend.PollEvents();
    engine.Step(1.0 / 60);
    const uint64_t presents = backend.PresentCount();

    // An answer wakes the loop: the woken frame changes the picture.
    image->SetColor({ 0, 0, 1, 1 });
    LoopWake::Wake();
    backend.PollEvents();
    engine.Step(1.0 / 60);
    const double after = backend.NowSeconds();
    if (backend.PresentCount() != presents) {
        EXPECT_GE(after - before, 1.0 / 60) << "a woken frame presented within a display frame of the last";
    }
    // The loop's pause, however long it was asked to be, ends by the next
    // display frame when a picture is owed; that frame presents it.
    backend.Sleep(60);
    EXPECT_LT(backend.NowSeconds() - after, 30);
    backend.PollEvents();
    engine.Step(1.0 / 60);
    EXPECT_GT(backend.PresentCount(), presents);
    auto shot = backend.Screenshot();
    ASSERT_TRUE(shot);
    const Color32 middle = shot->GetPixel(shot->Width() / 2, shot->Height() / 2);
    EXPECT_LT(middle.r, 30);
    EXPECT_LT(middle.g, 30);
    EXPECT_GT(middle.b, 220);
    LoopWake::Take();
    engine.Reset();
}

// Untextured geometry blends like textured geometry: a clear layer over the
// scene (a fog without its picture, an invisible tap area) leaves it as it is.
TEST(SdlBackendTest, ClearAndHalfClearLayersBlendOverTheScene)
{
    VirtualDisplay display;
    if (!display.Ok())
        GTEST_SKIP() << display.Why();
    // Both ways a window draws: our rasteriser into the window's surface, and
    // SDL's renderer (on this machine a software GL driver).
    for (eWindowDrawing drawing : { eWindowDrawing::Software, eWindowDrawing::Gpu }) {
        SCOPED_TRACE(drawing == eWindowDrawing::Software ? "software" : "gpu");
        auto& engine = Engine::Instance();
        engine.Reset();
        UISystem::Instance().Install();
        SdlWindowOptions options;
        options.width = 480;
        options.height = 270;
        options.vsync = false;
        options.drawing = drawing;
        SdlBackend backend(options);
        if (Status opened = backend.Open(); !opened)
            GTEST_SKIP() << opened.Error();
        EXPECT_EQ(backend.DrawsInSoftware(), drawing == eWindowDrawing::Software) << backend.DrawingName();
        engine.SetBackend(&backend);

        Node* canvasNode = Node::Create("Canvas");
        canvasNode->AddComponent<Canvas>();
        Node* bg = Node::Create("Background", canvasNode);
        bg->Rect().Stretch();
        bg->AddComponent<Image>()->SetColor({ 0.1f, 0.1f, 0.14f, 1 });
        Node* clear = Node::Create("Clear", canvasNode);
        clear->Rect().Stretch();
        clear->AddComponent<Image>()->SetColor({ 1, 1, 1, 0 });
        Node* half = Node::Create("Half", canvasNode);
        half->Rect().anchorMin = half->Rect().anchorMax = { 0, 0 };
        half->Rect().pivot = { 0, 0 };
        half->Rect().sizeDelta = { 400, 400 };
        half->AddComponent<Image>()->SetColor({ 1, 1, 1, 0.5f });
        for (int i = 0; i < 3; ++i) {
            backend.PollEvents();
            engine.Step(1.0 / 60);
        }
        auto shot = backend.Screenshot();
        ASSERT_TRUE(shot);
        Vec2 size = UISystem::Instance().ScreenSize();
        Color32 middle = shot->GetPixel(int(size.x * 0.75f), int(size.y * 0.25f));
        EXPECT_LT(middle.r, 60) << "the clear layer painted over the scene";
        Color32 corner = shot->GetPixel(2, int(size.y) - 3);
        EXPECT_GT(corner.r, 110);
        EXPECT_LT(corner.r, 170);
        engine.Reset();
    }
}

// With only ambient motion on screen (a pulsing arrow, a breathing
// character) the real loop wakes at the shared ambient steps alone: nearly
// every frame it runs presents, rather than every other one waking for
// nothing between two steps.
TEST(SdlBackendTest, AmbientMotionAloneWakesTheLoopOnlyAtItsSteps)
{
    VirtualDisplay display;
    if (!display.Ok())
        GTEST_SKIP() << display.Why();
    ASSERT_GT(AnimationRate::Hz(), 0);
    ASSERT_LT(AnimationRate::Hz(), 45);
    auto& engine = Engine::Instance();
    engine.Reset();
    UISystem::Instance().Install();
    SdlWindowOptions options;
    options.width = 480;
    options.height = 270;
    options.vsync = false;
    SdlBackend backend(options);
    if (Status opened = backend.Open(); !opened)
        GTEST_SKIP() << opened.Error();

    // Fades a small picture at the ambient rate, as the next arrow does. Past
    // the first presents (the first drawing, the loop finding its rate) it
    // counts frames and presents, and ends the loop after 45 more presents.
    struct Pulse : Component {
        Image* image = nullptr;
        SdlBackend* window = nullptr;
        float gathered = 0, time = 0;
        uint64_t frames = 0, settledFrames = 0, settledPresents = 0;
        void Update() override
        {
            ++frames;
            float step = 0;
            if (AnimationRate::Due(gathered, float(Time::deltaTime), step)) {
                time = std::fmod(time + step, 2.0f);
                image->SetColor({ 1, 1, 1, 0.1f + 0.9f * std::abs(1 - time) });
            }
            const uint64_t presents = window->PresentCount();
            if (!settledPresents && presents >= 20) {
                settledFrames = frames;
                settledPresents = presents;
            }
            if (settledPresents && presents >= settledPresents + 45)
                Engine::Instance().Quit();
        }
    };
    Node* canvasNode = Node::Create("Canvas");
    canvasNode->AddComponent<Canvas>();
    Node* bg = Node::Create("Background", canvasNode);
    bg->Rect().Stretch();
    bg->AddComponent<Image>()->SetColor({ 0.1f, 0.1f, 0.14f, 1 });
    Node* arrow = Node::Create("Arrow", canvasNode);
    arrow->Rect().sizeDelta = { 60, 60 };
    auto* pulse = arrow->AddComponent<Pulse>();
    pulse->image = arrow->AddComponent<Image>();
    pulse->window = &backend;
    engine.Run(backend);
    const uint64_t frames = pulse->frames - pulse->settledFrames;
    const uint64_t presents = backend.PresentCount() - pulse->settledPresents;
    ASSERT_GE(presents, 45u);
    // A probe frame between two steps now and then looks for other motion;
    // a loop at the display's rate would run two frames per present.
    EXPECT_LE(double(frames), double(presents) * 1.25 + 2) << frames << " frames for " << presents << " presents";
    engine.Reset();
}
