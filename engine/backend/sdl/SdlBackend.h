#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/core/Result.h"
#include "engine/media/Texture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIRenderer.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine {

// How the program's window opens.
struct SdlWindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false; // desktop-sized, borderless
    bool vsync = true;
    bool highDpi = true; // draw at the display's full pixel density
    std::string title = "迷雾侦探";

    // Reads "--fullscreen", "--windowed", "--window WxH" / "--window=WxH",
    // "--no-vsync" from a command line; other arguments are left alone.
    static Result<SdlWindowOptions> FromArgs(const std::vector<std::string>& args);
};

// The real-window backend: an SDL2 window and renderer, input into the UI's
// event system (mouse, touch as mouse, wheel, keys, text input and IME
// composition, clipboard), window size and pixel density into the canvas,
// and damage-driven drawing: the UI is drawn into a picture of the whole
// window and only changed regions are repainted; a frame without change
// presents nothing. Open() it, then run Engine::Run(backend).
class SdlBackend : public Backend, public ITextInputHost {
public:
    explicit SdlBackend(SdlWindowOptions options = {});
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Starts SDL video, opens the window and hooks drawing and input into the UI.
    Status Open();
    bool IsOpen() const { return mWindow != nullptr; }

    double NowSeconds() override;
    void Sleep(double seconds) override;
    void PollEvents() override;
    bool IsHeadless() const override { return false; }

    // Window pixels per window point (2 on a typical high-density screen).
    float PixelDensity() const { return mDensity; }
    SDL_Window* Window() const { return mWindow; }
    SDL_Renderer* Renderer() const { return mRenderer; }
    const RenderStats& Stats() const;
    uint64_t PresentCount() const { return mPresents; }
    // What the window shows now (the kept picture of it).
    std::shared_ptr<Texture> Screenshot();

    void StartTextInput(Rect screenRect) override;
    void StopTextInput() override;
    std::string GetClipboardText() override;
    void SetClipboardText(const std::string& text) override;

    // Hands one SDL event to the UI and the engine (PollEvents does this for each).
    void HandleEvent(const SDL_Event& event);

private:
    void UpdateScreenSize();
    void Draw(const std::vector<DrawItem>& items);

    SdlWindowOptions mOptions;
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    std::unique_ptr<UIRenderer> mUI;
    int mOutput = 0;
    float mDensity = 1;
    uint64_t mPresents = 0;
    uint64_t mStartCounter = 0;
    bool mSdlStarted = false;
};

} // namespace engine
