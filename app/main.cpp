// The client program: reads its flags and settings, opens its log, builds the
// scene and runs the frame loop until the reader quits.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/ClientOptions.h"
#include "startup/ProgramName.h"
#include "app/ClientScene.h"
#include "app/HeadlessNarrator.h"
#include "app/LogFile.h"
#include "app/WindowTour.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/DataFolderLock.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/ui/UISystem.h"
#include "net/NetEnvironment.h"
#include "platform/Bridge.h"
#include "platform/BridgePC.h"
#include "reading/ReaderInput.h"
#include "story/ReadingPrefs.h"
#include "startup/AppSettings.h"
#include "startup/GlobalPath.h"
#include "startup/StartupTrace.h"

namespace {

constexpr const char* kVersionName = "1.0.0";
constexpr double kQuitDrainSeconds = 3;

// Set by SIGUSR1: the next frame logs how many frames the window has
// presented, so a screen that stands (the main menu) can be measured from
// outside between two such marks.
std::atomic<bool> gPresentsAsked { false };
void AskPresents(int) { gPresentsAsked.store(true); }

void FillNetEnvironment(const std::string& dataDir)
{
    NetEnvironment::UseClientDefaults();
    auto& env = NetEnvironment::Instance();
    std::string id = engine::DeviceInfo::DeviceUniqueIdentifier(dataDir);
    std::string system = engine::DeviceInfo::OperatingSystem();
    std::string model = engine::DeviceInfo::DeviceModel();
    env.DeviceId = [id] { return id; };
    env.OperatingSystem = [system] { return system; };
    env.DeviceModel = [model] { return model; };
    env.VersionName = [] { return std::string(kVersionName); };
    env.VersionCode = [] { return Bridge::VersionCode(); };
    env.SubChannel = [] { return Bridge::GetSubChannel(); };
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    auto parsed = ClientOptions::Parse(argc, argv, exitCode);
    if (!parsed)
        return exitCode;
    ClientOptions options = parsed.Value();
    engine::Log::SetStderrLevel(options.logLevel);
    if (options.traceStartup)
        StartupTrace::Begin();

    if (!options.dataDir.empty())
        engine::Paths::SetPersistentDataPath(options.dataDir);
    if (!options.assetsDir.empty())
        engine::Paths::SetStreamingAssetsPath(options.assetsDir);
    std::string dataDir = engine::Paths::PersistentDataPath();
    std::string assetsDir = engine::Paths::StreamingAssetsPath();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    // One client per data folder: two would overwrite each other's
    // configuration, preferences and read log.
    engine::DataFolderLock folderLock;
    switch (folderLock.Take(dataDir)) {
    case engine::DataFolderLock::eResult::Taken: break;
    case engine::DataFolderLock::eResult::HeldByOther:
        std::fprintf(stderr, "detective: another client%s is already using the data folder %s; close it first, or give this one --data-dir\n",
            folderLock.Holder() > 0 ? (" (process " + std::to_string(folderLock.Holder()) + ")").c_str() : "", dataDir.c_str());
        return 3;
    case engine::DataFolderLock::eResult::Failed:
        std::fprintf(stderr, "detective: the data folder %s cannot be used: %s\n", dataDir.c_str(), folderLock.Error().c_str());
        return 2;
    }
    StartupTrace::Mark("data folder locked");
    LogFile logFile(dataDir + "/client.log");

    std::string settingsPath = options.settings.empty() ? assetsDir + "/settings.json" : options.settings;
    auto settings = AppSettings::Load(settingsPath);
    if (!settings) {
        std::fprintf(stderr, "detective: %s\n", settings.Error().c_str());
        return 2;
    }
    settings->Apply();
    StartupTrace::Mark("settings read");
    if (auto prefs = engine::Preferences::Instance().OpenDefault(); !prefs)
        engine::Log::Warning("preferences: " + prefs.Error());
    GlobalPath::InitPersistentDataPath();
    FillNetEnvironment(dataDir);
    BridgePC::Channel = settings->channel;
    BridgePC::QQGroupPage = settings->qqGroupPage;
    BridgePC::QQChatPage = settings->qqChatPage;
    engine::BuiltinPictures::SetAssetsFolder(assetsDir);
    StartupTrace::Mark("preferences and device read");

    std::unique_ptr<engine::SdlBackend> window;
    engine::HeadlessBackend headless(options.headless && options.simulatedClock ? engine::HeadlessBackend::eClock::Simulated
                                                                                : engine::HeadlessBackend::eClock::Real);
    engine::Backend* backend = &headless;
    if (!options.headless) {
        engine::SdlWindowOptions windowOptions;
        windowOptions.title = kProgramName;
        windowOptions.width = options.windowWidth;
        windowOptions.height = options.windowHeight;
        // F11 and Alt+Enter remember the reader's choice for the next start.
        windowOptions.fullscreen = options.fullscreen || (!options.windowSizeGiven && ReadingPrefs::Fullscreen());
        window = std::make_unique<engine::SdlBackend>(windowOptions);
        auto opened = window->Open();
        StartupTrace::Mark("window open");
        if (!opened) {
            std::fprintf(stderr, "detective: no window (%s); running headless\n", opened.Error().c_str());
            window.reset();
        } else {
            backend = window.get();
        }
    }
    if (!window)
        engine::UISystem::Instance().SetScreenSize(1920, 1080);
    engine::UISystem::Instance().Install();

    if (window) {
        ReaderInput::SetFullscreen = [w = window.get()](bool on) { return w->SetFullscreen(on); };
        ReaderInput::IsFullscreen = [w = window.get()] { return w->IsFullscreen(); };
    }
    ClientScene::Build(options);
    StartupTrace::Mark("scene built");
    int traceEnd = 0;
    if (StartupTrace::On()) {
        // The trace ends at the first line typed; the first frame is marked on the way.
        traceEnd = engine::Log::Subscribe([](engine::eLogLevel, const std::string& text) {
            if (text.rfind("打字开始", 0) == 0)
                StartupTrace::End("first line typing");
        });
        auto marked = std::make_shared<bool>(false);
        engine::Engine::Instance().AddSystem(engine::eFramePhase::Late, [&window, marked] {
            if (!*marked && (!window || window->PresentCount() > 0)) {
                *marked = true;
                StartupTrace::Mark(window ? "first frame presented" : "first frame");
            }
        });
    }
    // At each line's typing marks the log also says how many frames the
    // window has presented, so a run can be measured from outside.
    int presentMarks = 0;
    if (window && options.logLevel == engine::eLogLevel::Info)
        presentMarks = engine::Log::Subscribe([&window](engine::eLogLevel, const std::string& text) {
            if (text.rfind("打字", 0) == 0)
                std::fprintf(stderr, "画面统计：presents=%llu\n", static_cast<unsigned long long>(window->PresentCount()));
        });
    if (presentMarks) {
        std::signal(SIGUSR1, AskPresents);
        engine::Engine::Instance().AddSystem(engine::eFramePhase::Late, [&window] {
            if (gPresentsAsked.exchange(false))
                std::fprintf(stderr, "画面统计：presents=%llu\n", static_cast<unsigned long long>(window->PresentCount()));
        });
    }
    std::unique_ptr<HeadlessNarrator> narrator;
    if (!window)
        narrator = std::make_unique<HeadlessNarrator>(options);

    auto& engine = engine::Engine::Instance();
    // The picture is taken before quitting: quitting leaves reading, and the
    // screen it leaves behind is empty.
    std::shared_ptr<engine::Texture> picture;
    auto takePicture = [&] {
        if (options.screenshot.empty() || picture)
            return;
        if (window) {
            picture = window->Screenshot();
        } else {
            // Without a window the scene is drawn once by the software renderer.
            engine::SoftwareRenderTarget target(engine::SoftwareRenderTarget::eAttach::OnDemand);
            if (target.Ok() && target.Render())
                picture = target.Capture();
        }
    };
    if (options.quitAfter > 0)
        engine.AddSystem(engine::eFramePhase::Late, [&options, backend, &takePicture] {
            if (backend->NowSeconds() >= options.quitAfter && !engine::Engine::Instance().QuitRequested()) {
                takePicture();
                engine::Engine::Instance().Quit();
            }
        });
    if (backend == &headless && options.simulatedClock) {
        // Frames on the simulated clock follow each other at once. A short
        // real pause each lets the server run; while a request is out, the
        // pauses grow, so that a request's time-out (on this clock) never
        // comes before a slow server on a busy machine could answer.
        engine.AddSystem(engine::eFramePhase::Late, [pending = 0]() mutable {
            pending = engine::HttpClient::Instance().InFlight() > 0 ? pending + 1 : 0;
            std::this_thread::sleep_for(std::chrono::microseconds(pending == 0 ? 50 : pending < 20 ? 200 : 20000));
        });
    }
    if (window)
        if (auto* tour = engine::Engine::Instance().Root()->GetComponentInChildren<WindowTour>())
            tour->mGrab = [&window] { return window->Screenshot(); };
    int rc = engine.Run(*backend);
    // Requests sent while quitting (the reader's place, saved by the reading
    // controller) get a few seconds to reach the server before the program ends.
    const double drainUntil = backend->NowSeconds() + kQuitDrainSeconds;
    for (double last = backend->NowSeconds(); engine::HttpClient::Instance().InFlight() > 0 && last < drainUntil;) {
        backend->Sleep(1.0 / 60);
        double now = backend->NowSeconds();
        engine.Step(now - last);
        last = now;
    }
    if (!options.screenshot.empty()) {
        takePicture();
        if (!picture)
            std::fprintf(stderr, "detective: no screenshot\n");
        else if (auto saved = picture->SavePNG(options.screenshot); !saved)
            std::fprintf(stderr, "detective: screenshot not saved: %s\n", saved.Error().c_str());
    }
    if (presentMarks)
        engine::Log::Unsubscribe(presentMarks);
    if (traceEnd)
        engine::Log::Unsubscribe(traceEnd);
    narrator.reset();
    engine.Reset();
    ReaderInput::SetFullscreen = nullptr;
    ReaderInput::IsFullscreen = nullptr;
    return rc;
}
