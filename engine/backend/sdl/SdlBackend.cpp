#include "engine/backend/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/AnimationRate.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LoopWake.h"
#include "engine/core/Time.h"
#include "engine/ui/SoftwareRaster.h"
#include "engine/ui/UISystem.h"

#if defined(__SANITIZE_ADDRESS__)
// In sanitizer builds the libraries SDL's drivers load (the GL driver above
// all) stay mapped until exit: SDL closes them on shutdown, and the leak
// checker then can neither see what their globals still point to nor name
// them in its report. Every dlclose of the program comes here and does nothing.
extern "C" int dlclose(void*)
{
    return 0;
}
#endif

namespace engine {

namespace {
    eKey MapKey(SDL_Keycode k)
    {
        switch (k) {
        case SDLK_SPACE: return eKey::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return eKey::Enter;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return eKey::Escape; // Android's back key
        case SDLK_BACKSPACE: return eKey::Backspace;
        case SDLK_DELETE: return eKey::Delete;
        case SDLK_LEFT: return eKey::Left;
        case SDLK_RIGHT: return eKey::Right;
        case SDLK_UP: return eKey::Up;
        case SDLK_DOWN: return eKey::Down;
        case SDLK_HOME: return eKey::Home;
        case SDLK_END: return eKey::End;
        case SDLK_TAB: return eKey::Tab;
        case SDLK_PAGEUP: return eKey::PageUp;
        case SDLK_PAGEDOWN: return eKey::PageDown;
        case SDLK_F11: return eKey::F11;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return eKey::Ctrl;
        case SDLK_h: return eKey::H;
        case SDLK_a: return eKey::A;
        case SDLK_c: return eKey::C;
        case SDLK_f: return eKey::F;
        case SDLK_v: return eKey::V;
        case SDLK_x: return eKey::X;
        default: return eKey::Unknown;
        }
    }

    int MapModifiers(Uint16 mod)
    {
        int m = MOD_NONE;
        if (mod & KMOD_SHIFT)
            m |= MOD_SHIFT;
        if (mod & (KMOD_CTRL | KMOD_GUI))
            m |= MOD_CTRL; // Command on macOS pastes as Ctrl does elsewhere
        if (mod & KMOD_ALT)
            m |= MOD_ALT;
        return m;
    }

    ePointerButton MapButton(Uint8 b)
    {
        return b == SDL_BUTTON_RIGHT ? ePointerButton::Right : b == SDL_BUTTON_MIDDLE ? ePointerButton::Middle : ePointerButton::Left;
    }
}

Result<SdlWindowOptions> SdlWindowOptions::FromArgs(const std::vector<std::string>& args)
{
    SdlWindowOptions o;
    if (const char* env = std::getenv("DS_WINDOW_DRAWING")) {
        std::string d = env;
        o.drawing = d == "software" ? eWindowDrawing::Software : d == "gpu" ? eWindowDrawing::Gpu : eWindowDrawing::Auto;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string size;
        if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--windowed") {
            o.fullscreen = false;
        } else if (a == "--no-vsync") {
            o.vsync = false;
        } else if (a.rfind("--drawing=", 0) == 0) {
            std::string d = a.substr(10);
            if (d == "software")
                o.drawing = eWindowDrawing::Software;
            else if (d == "gpu")
                o.drawing = eWindowDrawing::Gpu;
            else if (d == "auto")
                o.drawing = eWindowDrawing::Auto;
            else
                return Result<SdlWindowOptions>::Fail("bad drawing \"" + d + "\" (want auto, software or gpu)");
        } else if (a == "--window" && i + 1 < args.size()) {
            size = args[++i];
        } else if (a.rfind("--window=", 0) == 0) {
            size = a.substr(9);
        }
        if (size.empty())
            continue;
        auto x = size.find_first_of("xX");
        int w = 0, h = 0;
        bool ok = x != std::string::npos;
        if (ok) {
            auto r1 = std::from_chars(size.data(), size.data() + x, w);
            auto r2 = std::from_chars(size.data() + x + 1, size.data() + size.size(), h);
            ok = r1.ec == std::errc() && r2.ec == std::errc() && r1.ptr == size.data() + x && r2.ptr == size.data() + size.size();
        }
        if (!ok || w < 64 || h < 64 || w > 16384 || h > 16384)
            return Result<SdlWindowOptions>::Fail("bad window size \"" + size + "\" (want WxH, e.g. 1280x720)");
        o.width = w;
        o.height = h;
        o.fullscreen = false;
    }
    return o;
}

SdlBackend::SdlBackend(SdlWindowOptions options)
    : mOptions(std::move(options))
{
}

SdlBackend::~SdlBackend()
{
    if (mWakeEvent)
        LoopWake::SetWaker(nullptr);
    if (mOutput)
        UISystem::Instance().RemoveOutput(mOutput);
    if (&EventSystem::Instance().TextInputHost() == this)
        EventSystem::Instance().SetTextInputHost(nullptr);
    mUI.reset();
    if (mSurface)
        Texture::KeepPixelsAfterUpload(false);
    if (mRenderer) {
        Texture::ForgetRenderer(mRenderer);
        SDL_DestroyRenderer(mRenderer);
    }
    if (mWindow)
        SDL_DestroyWindow(mWindow);
    if (mSdlStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Status SdlBackend::Open()
{
    if (mWindow)
        return {};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return Status::Fail(std::string("cannot start SDL video: ") + SDL_GetError());
    mSdlStarted = true;
    mStartCounter = SDL_GetPerformanceCounter();
    // Work finished off the main thread (a network answer, a worker's result)
    // ends the loop's wait through an event of our own.
    if (Uint32 type = SDL_RegisterEvents(1); type != Uint32(-1)) {
        mWakeEvent = type;
        LoopWake::SetWaker([type] {
            SDL_Event e {};
            e.type = type;
            SDL_PushEvent(&e);
        });
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (mOptions.highDpi ? SDL_WINDOW_ALLOW_HIGHDPI : 0);
    if (mOptions.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    mWindow = SDL_CreateWindow(mOptions.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mOptions.width, mOptions.height, flags);
    if (!mWindow)
        return Status::Fail(std::string("cannot open the window: ") + SDL_GetError());
    // No render node: no GPU to ask, and nothing a GPU renderer could win.
    const bool noGpu = mOptions.drawing == eWindowDrawing::Auto && !HasRenderNode();
    if (mOptions.drawing != eWindowDrawing::Software && !noGpu) {
        if (auto opened = OpenRenderer(); !opened)
            return opened;
        if (mOptions.drawing == eWindowDrawing::Auto && IsSoftwareDriver()) {
            // A GPU renderer on a CPU driver pays for a whole-window copy each
            // frame; our rasteriser repaints only what changed.
            Log::Info("the graphics driver draws in software; the window draws with our own rasteriser");
            mUI.reset();
            Texture::ForgetRenderer(mRenderer);
            SDL_DestroyRenderer(mRenderer);
            mRenderer = nullptr;
        }
    }
    if (!mRenderer && !OpenSurface()) {
        Log::Warning(std::string("the window's surface cannot be drawn into (") + SDL_GetError() + "); using a renderer");
        if (auto opened = OpenRenderer(); !opened)
            return opened;
    }
    Log::Info("window drawing: " + mDrawingName);
    UpdateScreenSize();
    EventSystem::Instance().SetTextInputHost(this);
    SDL_StopTextInput(); // SDL starts with text input on; only a focused field wants it
    mOutput = UISystem::Instance().AddOutput([this](const std::vector<DrawItem>& items) { Draw(items); });
    return {};
}

Status SdlBackend::OpenRenderer()
{
    Uint32 rflags = SDL_RENDERER_TARGETTEXTURE | (mOptions.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_ACCELERATED | rflags);
    if (!mRenderer)
        mRenderer = SDL_CreateRenderer(mWindow, -1, rflags);
    if (!mRenderer)
        mRenderer = SDL_CreateRenderer(mWindow, -1, 0);
    if (!mRenderer)
        return Status::Fail(std::string("cannot make a renderer: ") + SDL_GetError());
    SDL_RendererInfo info {};
    SDL_GetRendererInfo(mRenderer, &info);
    bool targets = info.flags & SDL_RENDERER_TARGETTEXTURE;
    mDrawingName = std::string("renderer ") + (info.name ? info.name : "?") + (targets ? "" : " (no target textures)");
    mUI = std::make_unique<UIRenderer>(mRenderer, targets ? eRenderCache::TargetTexture : eRenderCache::None);
    return {};
}

bool SdlBackend::HasRenderNode()
{
#ifdef __linux__
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/dev/dri", ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (it->path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return false;
#else
    return true;
#endif
}

bool SdlBackend::IsSoftwareDriver() const
{
    if (!mRenderer)
        return false;
    SDL_RendererInfo info {};
    SDL_GetRendererInfo(mRenderer, &info);
    std::string name = info.name ? info.name : "";
    if (name == "software")
        return true;
    if (name.rfind("opengl", 0) != 0)
        return false;
    // The renderer made its context current: ask the driver who it is.
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    std::string driver = text ? reinterpret_cast<const char*>(text) : "";
    Log::Info("graphics driver: " + driver);
    for (const char* cpu : { "llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader" })
        if (driver.find(cpu) != std::string::npos)
            return true;
    return false;
}

bool SdlBackend::OpenSurface()
{
    // The system's own framebuffer (shared memory on X11), never a texture
    // that a GL driver would copy the window into each frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    mSurface = SDL_GetWindowSurface(mWindow);
    if (!mSurface || !SoftwareRaster::Supports(mSurface)) {
        mSurface = nullptr;
        return false;
    }
    // Pictures are read straight from their pixels: none may drop them.
    Texture::KeepPixelsAfterUpload(true);
    mUI = std::make_unique<UIRenderer>(mSurface);
    mDrawingName = "software";
    return true;
}

void SdlBackend::UpdateScreenSize()
{
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(mWindow, &ww, &wh);
    if (mSurface) {
        // A resized window has a new surface: the raster must draw into it.
        mSurface = SDL_GetWindowSurface(mWindow);
        if (!mSurface || !SoftwareRaster::Supports(mSurface)) {
            Log::Error(std::string("the window's surface is gone: ") + SDL_GetError());
            mSurface = nullptr;
            mUI.reset();
            return;
        }
        mUI = std::make_unique<UIRenderer>(mSurface);
        pw = mSurface->w;
        ph = mSurface->h;
    } else {
        SDL_GetRendererOutputSize(mRenderer, &pw, &ph);
    }
    mDensity = ww > 0 ? float(pw) / float(ww) : 1.0f;
    UISystem::Instance().SetScreenSize(pw, ph);
    if (mUI)
        mUI->InvalidateAll();
}

void SdlBackend::Draw(const std::vector<DrawItem>& items)
{
    if (!mUI || mHidden)
        return;
    if (mWokenFrame && mLastPresentAt >= 0 && NowSeconds() - mLastPresentAt < kPresentSeconds) {
        mDrawOwed = true;
        return;
    }
    mDrawOwed = false;
    if (!mUI->Render(items, UISystem::Instance().ScreenSize()))
        return;
    mLastPresentAt = NowSeconds();
    if (mSurface) {
        // Only the repainted rectangles go to the screen.
        std::vector<SDL_Rect> rects;
        for (const Rect& r : mUI->LastDamage())
            rects.push_back({ int(r.x), int(r.y), int(std::ceil(r.x + r.width)) - int(r.x), int(std::ceil(r.y + r.height)) - int(r.y) });
        if (!rects.empty())
            SDL_UpdateWindowSurfaceRects(mWindow, rects.data(), int(rects.size()));
    } else {
        SDL_RenderPresent(mRenderer);
    }
    ++mPresents;
}

const RenderStats& SdlBackend::Stats() const
{
    static const RenderStats none;
    return mUI ? mUI->Stats() : none;
}

std::shared_ptr<Texture> SdlBackend::Screenshot()
{
    if (!mUI)
        return nullptr;
    return mUI->ReadPixels(UISystem::Instance().ScreenSize());
}

double SdlBackend::NowSeconds()
{
    if (!mSdlStarted)
        return 0;
    return double(SDL_GetPerformanceCounter() - mStartCounter) / double(SDL_GetPerformanceFrequency());
}

void SdlBackend::Sleep(double seconds)
{
    // A wake asked for during this frame (an answer, a worker's result) wants
    // the next frame now.
    const bool woken = LoopWake::Pending();
    // Frames between the shared ambient steps (AnimationRate) that present
    // nothing show that only ambient motion is left: the loop then wakes at
    // those steps alone, and after a quiet second a little less often. A
    // frame between steps that presents, or any input, brings back the
    // display's rate; so does a probe frame between steps now and then, for
    // motion that starts by itself (a panel sliding in after a reply). Any
    // event (input, a resize, the system) ends a wait at once; a step due in
    // the next frame keeps the frame rate.
    const bool presented = mPresents != mPresentsSeen;
    mPresentsSeen = mPresents;
    if (mWindow)
        mQuietFrames = presented ? 0 : mQuietFrames + 1;
    const bool step = AnimationRate::StepsThisFrame();
    if (!step) {
        if (presented) {
            mAmbientOnly = false;
            mQuietBetweenSteps = 0;
        } else if (++mQuietBetweenSteps >= kQuietBetweenStepsForAmbient) {
            mAmbientOnly = true;
        }
    }
    if (woken)
        return;
    if (mDrawOwed) {
        // The picture a woken frame left undrawn comes a display frame after the last.
        const double wait = mLastPresentAt + kPresentSeconds - NowSeconds();
        if (wait > 0)
            LoopWake::WaitFor(wait);
        return;
    }
    double wait = seconds;
    if (mWindow && !LoopWake::IsSoon()) {
        // Time already spent in this frame, on the frame clock.
        const double spent = std::max(0.0, NowSeconds() - Time::realtimeSinceStartup);
        if (mAmbientOnly && AnimationRate::Hz() > 0) {
            if (step && ++mStepsSinceProbe >= kProbeEverySteps)
                mStepsSinceProbe = 0; // the next frame falls between two steps
            else
                wait = AnimationRate::NextStepAt() - Time::unscaledTime - spent;
        }
        if (mQuietFrames >= kIdleAfterFrames)
            wait = std::max(wait, kIdleFrameSeconds - spent);
    }
    if (wait <= 0)
        return;
    if (wait == seconds) {
        // Input waits for the frame as before; a wake ends the pause.
        LoopWake::WaitFor(seconds);
        return;
    }
    // Any event ends the wait; woken a millisecond past a step, never just before it.
    SDL_WaitEventTimeout(nullptr, int(std::ceil(wait * 1000)) + 1);
}

void SdlBackend::PollEvents()
{
    mWokenFrame = LoopWake::Take();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(e);
}

void SdlBackend::HandleEvent(const SDL_Event& e)
{
    // Input may start motion of any kind: the display's rate until it shows
    // none. (A wake of our own is no input: what it brings shows when drawn.)
    if (mWakeEvent == 0 || e.type != mWakeEvent) {
        mAmbientOnly = false;
        mQuietBetweenSteps = 0;
    }
    auto& events = EventSystem::Instance();
    auto px = [this](int x, int y) { return Vec2 { x * mDensity, y * mDensity }; };
    switch (e.type) {
    case SDL_QUIT: Engine::Instance().Quit(); break;
    case SDL_APP_WILLENTERBACKGROUND: Engine::Instance().SetApplicationPaused(true); break;
    case SDL_APP_DIDENTERFOREGROUND: Engine::Instance().SetApplicationPaused(false); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
            UpdateScreenSize();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED && mUI) {
            mUI->InvalidateAll(); // the system may have lost what was on screen
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys held when another window takes the keyboard never see their release.
            events.ReleaseAllKeys();
        } else if (e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
            mHidden = true;
        } else if (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED) {
            mHidden = false;
            if (mUI)
                mUI->InvalidateAll();
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        if (mUI)
            mUI->InvalidateAll();
        break;
    case SDL_MOUSEMOTION: events.InjectPointerMove(px(e.motion.x, e.motion.y)); break;
    case SDL_MOUSEBUTTONDOWN: events.InjectPointerDown(px(e.button.x, e.button.y), MapButton(e.button.button)); break;
    case SDL_MOUSEBUTTONUP: events.InjectPointerUp(px(e.button.x, e.button.y), MapButton(e.button.button)); break;
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        events.InjectScroll(px(x, y), { e.wheel.preciseX * dir, e.wheel.preciseY * dir });
        break;
    }
    case SDL_KEYDOWN:
        if (eKey k = MapKey(e.key.keysym.sym); k != eKey::Unknown)
            events.InjectKey(k, MapModifiers(e.key.keysym.mod), e.key.repeat != 0);
        break;
    case SDL_KEYUP:
        if (eKey k = MapKey(e.key.keysym.sym); k != eKey::Unknown)
            events.InjectKeyUp(k, MapModifiers(e.key.keysym.mod));
        break;
    case SDL_TEXTINPUT: events.InjectText(e.text.text); break;
    case SDL_TEXTEDITING: events.InjectComposition(e.edit.text, e.edit.start); break;
    default: break;
    }
}

void SdlBackend::StartTextInput(Rect screenRect)
{
    // The IME places its candidate window next to the field (window points).
    SDL_Rect r { int(screenRect.x / mDensity), int(screenRect.y / mDensity), int(screenRect.width / mDensity), int(screenRect.height / mDensity) };
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
}

void SdlBackend::StopTextInput() { SDL_StopTextInput(); }

bool SdlBackend::IsFullscreen() const
{
    return mWindow && (SDL_GetWindowFlags(mWindow) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

bool SdlBackend::SetFullscreen(bool on)
{
    if (!mWindow)
        return false;
    if (SDL_SetWindowFullscreen(mWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("cannot change full screen: ") + SDL_GetError());
        return false;
    }
    UpdateScreenSize();
    if (mUI)
        mUI->InvalidateAll();
    return true;
}

std::string SdlBackend::GetClipboardText()
{
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void SdlBackend::SetClipboardText(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

} // namespace engine
