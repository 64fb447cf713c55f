/*
 * Gives panel tests an installed UI, a screen of known size and a canvas to hang nodes on, and
 * sends taps through the event system as screen points.
 */
#pragma once
#include <filesystem>
#include <string>

#include "engine/core/Node.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UISystem.h"
#include "tests/testkit/BusWatcher.h"

namespace paneltest {

// A bus test with the UI installed on a 1920×1080 screen, one canvas for
// panels and the generated interface pictures.
class PanelTest : public testkit::BusTest {
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        engine::UISystem::Instance().Install();
        engine::UISystem::Instance().SetScreenSize(1920, 1080);
        canvasNode = engine::Node::Create("Canvas");
        canvasNode->AddComponent<engine::Canvas>();
#ifdef DS_UI_ASSETS
        engine::BuiltinPictures::SetAssetsFolder(DS_UI_ASSETS);
#endif
        engine::Tweens::Setup({});
    }

    static engine::UISystem& ui() { return engine::UISystem::Instance(); }

    void Tap(engine::Node* n)
    {
        // Layout runs first so that the screen centre reflects nodes created or moved since the
        // last frame.
        ui().UpdateLayout();
        engine::EventSystem::Instance().InjectTap(ui().ScreenCenterOf(n));
        RunFrames(1);
    }

    static std::string Artifact(const std::string& name)
    {
        std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "framework";
        // Does nothing when the folders already exist, so it can run on each call; the file itself
        // is left to the caller to write.
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }

    engine::Node* canvasNode = nullptr;
};

} // namespace paneltest
