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

// How a window's picture is drawn: with our own rasteriser into the
// window's surface, presenting only the changed rectangles (the lean path,
// and the fast one where the graphics driver draws in software too), or
// through SDL's GPU renderer. Auto takes the GPU only when it is a real one.
enum class eWindowDrawing { Auto, Software, Gpu };

// How the program's window opens.
struct SdlWindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false; // desktop-sized, borderless
    bool vsync = true;
    bool highDpi = true; // draw at the display's full pixel density
    std::string title = "谜案";
    eWindowDrawing drawing = eWindowDrawing::Auto;

    // Reads "--fullscreen", "--windowed", "--window WxH" / "--window=WxH",
    // "--no-vsync", "--drawing=auto|software|gpu" from a command line (and
    // DS_WINDOW_DRAWING from the environment); other arguments are left alone.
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
    // None when the window draws with our rasteriser.
    SDL_Renderer* Renderer() const { return mRenderer; }
    bool DrawsInSoftware() const { return mSurface != nullptr; }
    // The drawing path's name for the log: "software", or the SDL renderer's.
    const std::string& DrawingName() const { return mDrawingName; }
    const RenderStats& Stats() const;
    uint64_t PresentCount() const { return mPresents; }
    // What the window shows now (the kept picture of it).
    std::shared_ptr<Texture> Screenshot();

    // Desktop-sized and borderless, or back to a window; false when the system refuses.
    bool SetFullscreen(bool on);
    bool IsFullscreen() const;

    void StartTextInput(Rect screenRect) override;
    void StopTextInput() override;
    std::string GetClipboardText() override;
    void SetClipboardText(const std::string& text) override;

    // Hands one SDL event to the UI and the engine (PollEvents does this for each).
    void HandleEvent(const SDL_Event& event);

private:
    void UpdateScreenSize();
    void Draw(const std::vector<DrawItem>& items);
    Status OpenRenderer();
    bool OpenSurface();
    // Whether the renderer's graphics driver rasterises on the CPU (llvmpipe, softpipe, swrast).
    bool IsSoftwareDriver() const;
    // Whether the machine has a GPU render node at all (Linux; elsewhere assumed).
    static bool HasRenderNode();

    SdlWindowOptions mOptions;
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    // The window's own pixels, when our rasteriser draws into them.
    struct SDL_Surface* mSurface = nullptr;
    std::string mDrawingName;
    // Hidden or minimised: nothing is drawn until it shows again.
    bool mHidden = false;
    std::unique_ptr<UIRenderer> mUI;
    int mOutput = 0;
    float mDensity = 1;
    uint64_t mPresents = 0;
    // Frames in a row that presented nothing, counted at each Sleep.
    uint64_t mPresentsSeen = 0;
    int mQuietFrames = 0;
    // After this many quiet frames, the loop waits at least kIdleFrameSeconds between frames.
    static constexpr int kIdleAfterFrames = 30;
    // The event type that wakes the loop (0: none).
    uint32_t mWakeEvent = 0;
    // A frame started by a wake (an answer, a worker's result) takes up that
    // work at once, but presents no sooner than a display frame after the
    // last present: its picture is owed to the next frame, which comes then.
    bool mWokenFrame = false;
    bool mDrawOwed = false;
    double mLastPresentAt = -1;
    static constexpr double kPresentSeconds = 1.0 / 60;
    static constexpr double kIdleFrameSeconds = 0.05;
    // Only ambient motion is left: frames run at the shared ambient steps.
    // Entered after this many quiet frames in a row between steps; every
    // kProbeEverySteps steps one frame between steps looks for other motion.
    bool mAmbientOnly = false;
    int mQuietBetweenSteps = 0;
    int mStepsSinceProbe = 0;
    static constexpr int kQuietBetweenStepsForAmbient = 2;
    static constexpr int kProbeEverySteps = 8;
    uint64_t mStartCounter = 0;
    bool mSdlStarted = false;
};

} // namespace engine
