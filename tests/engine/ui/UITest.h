#pragma once
#include <filesystem>
#include <string>

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISystem.h"
#include "tests/testkit/TestApp.h"

namespace uitest {

// An engine test with the UI installed, a 1920×1080 screen and one canvas.
class UITest : public testkit::EngineTest {
public:
    void SetUp() override
    {
        EngineTest::SetUp();
        ui().Install();
        ui().SetScreenSize(1920, 1080);
        canvasNode = engine::Node::Create("Canvas");
        canvas = canvasNode->AddComponent<engine::Canvas>();
    }

    static engine::UISystem& ui() { return engine::UISystem::Instance(); }
    static engine::EventSystem& events() { return engine::EventSystem::Instance(); }

    // A node under `parent` (the canvas when none) with a fixed size at a position
    // from the parent's centre.
    engine::Node* Box(const char* name, engine::Vec2 pos, engine::Vec2 size, engine::Node* parent = nullptr)
    {
        auto* n = engine::Node::Create(name, parent ? parent : canvasNode);
        n->Rect().anchoredPosition = pos;
        n->Rect().sizeDelta = size;
        return n;
    }

    void Tap(engine::Node* n)
    {
        ui().UpdateLayout();
        events().InjectTap(ui().ScreenCenterOf(n));
        RunFrames(1);
    }

    // Where screenshots of tests go: beside the build's other outputs.
    static std::string Artifact(const std::string& name)
    {
        std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "ui";
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }

    engine::Node* canvasNode = nullptr;
    engine::Canvas* canvas = nullptr;
};

} // namespace uitest
