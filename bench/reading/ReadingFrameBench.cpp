// CPU time of one frame of the reading screen while a line of 60 Chinese
// characters is typed out, with two characters on stage, on the headless
// backend with software drawing at 1920×1080 and at the window's default
// 1280×720 (the arguments: width, height): the screen's own template and
// pictures, the choice panel waiting hidden, a background picture, a speaker.
// Each iteration is one engine frame of 1/60 s; a new line starts whenever
// one has been typed, so every frame measured is a typing frame. Reported
// per frame: mean, median, p99 and max of the thread's CPU time, and the
// means of its parts: the update (components, steps, tweens) and the render
// (layout and draw list, then the software rasteriser).
//
//   READING_BENCH_SCREENSHOT=/tmp/reading.png   saves the measured screen
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/HeadlessScene.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/rig/RigBuilder.h"
#include "engine/rig/RigContainer.h"
#include "engine/rig/RigDisplay.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/Utf8.h"
#include "framework/MsgCenter.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "story/StoryEnums.h"

using namespace engine;
using benchcommon::Mean;
using benchcommon::Percentile;
using benchcommon::ThreadSeconds;

namespace {

constexpr const char* kBackground = "Read/main_interface_bg";
// 60 characters, punctuation included, cut from this by rotating it per line.
constexpr const char* kStory = "雨夜的钟声响了三下，书房的门却从里面锁上了。管家说他整晚都在厨房，可他的鞋底沾着花园里的泥。林警官看着窗外，雨还在下，钟楼的影子落在湿透的石板路上。";
constexpr int kLineChars = 60;

// The controller's part the screen needs here: the background from its cache.
class BackgroundSource : public LogicBase {
public:
    void Start() override
    {
        MsgIds = { ChannelLogic::GetBGTexture, ChannelLogic::NextContent };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override
    {
        if (msg.MsgId != ChannelLogic::GetBGTexture)
            return;
        auto& request = msg.As<MsgAction<std::shared_ptr<Texture>>>();
        if (request.Func)
            request.Func(BuiltinPictures::GetTexture(kBackground));
    }
};

// A stand-in character: body, two arms, head and a mouth that opens while
// speaking ("normal_1"), each a plain-coloured picture, with the root at the
// feet as the stage expects.
const char* kRig = R"({
  "version": 1, "name": "standin",
  "bones": [
    { "name": "root" },
    { "name": "body", "parent": "root", "y": 0 },
    { "name": "armL", "parent": "body", "x": -110, "y": 390 },
    { "name": "armR", "parent": "body", "x": 110, "y": 390 },
    { "name": "head", "parent": "body", "y": 440 }
  ],
  "slots": [
    { "name": "armL", "bone": "armL", "attachment": "arm" },
    { "name": "armR", "bone": "armR", "attachment": "arm" },
    { "name": "body", "bone": "body", "attachment": "body" },
    { "name": "head", "bone": "head", "attachment": "head" },
    { "name": "mouth", "bone": "head", "attachment": "closed" }
  ],
  "skins": [
    { "name": "default", "attachments": [
      { "slot": "armL", "name": "arm", "image": "images/arm.png", "y": -140 },
      { "slot": "armR", "name": "arm", "image": "images/arm.png", "y": -140 },
      { "slot": "body", "name": "body", "image": "images/body.png", "y": 215 },
      { "slot": "head", "name": "head", "image": "images/head.png", "y": 80 },
      { "slot": "mouth", "name": "closed", "image": "images/mouth.png", "y": 45, "height": 8 },
      { "slot": "mouth", "name": "open", "image": "images/mouth.png", "y": 42 }
    ]}
  ],
  "animations": [
    { "name": "normal", "duration": 2, "bones": [
      { "bone": "body", "scale": [ { "time": 0, "x": 1, "y": 1 }, { "time": 1, "x": 1, "y": 1.02 }, { "time": 2, "x": 1, "y": 1 } ] },
      { "bone": "head", "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 3 }, { "time": 2, "angle": 0 } ] },
      { "bone": "armL", "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": -4 }, { "time": 2, "angle": 0 } ] },
      { "bone": "armR", "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 4 }, { "time": 2, "angle": 0 } ] }
    ]},
    { "name": "normal_1", "duration": 2, "bones": [
      { "bone": "body", "scale": [ { "time": 0, "x": 1, "y": 1 }, { "time": 1, "x": 1, "y": 1.02 }, { "time": 2, "x": 1, "y": 1 } ] },
      { "bone": "head", "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 3 }, { "time": 2, "angle": 0 } ] }
    ], "slots": [
      { "slot": "mouth", "attachment": [ { "time": 0, "name": "open" }, { "time": 0.15, "name": "closed" },
        { "time": 0.3, "name": "open" }, { "time": 0.45, "name": "closed" } ] }
    ]}
  ]
})";

std::shared_ptr<const RigData> StandIn(Color coat, Color skin)
{
    RigBuilder::Pictures pictures {
        { "images/body.png", RigBuilder::SolidPng(220, 430, coat).Value() },
        { "images/arm.png", RigBuilder::SolidPng(50, 300, coat * Color { 0.8f, 0.8f, 0.8f, 1 }).Value() },
        { "images/head.png", RigBuilder::SolidPng(140, 170, skin).Value() },
        { "images/mouth.png", RigBuilder::SolidPng(44, 18, { 0.45f, 0.1f, 0.1f, 1 }).Value() },
    };
    auto package = RigBuilder::Build(kRig, pictures);
    if (!package)
        return nullptr;
    auto rig = RigContainer::Read({ reinterpret_cast<const uint8_t*>(package->data()), package->size() });
    return rig ? rig.Value() : nullptr;
}

std::u32string Characters(const char* text)
{
    std::u32string out;
    std::string_view s(text);
    for (size_t pos = 0; pos < s.size();)
        out += utf8::Next(s, pos);
    return out;
}

struct FrameTimes {
    std::vector<double> frame, update, layout, raster;
    void Reserve(size_t n)
    {
        for (auto* v : { &frame, &update, &layout, &raster })
            v->reserve(n);
    }
};

// The reading screen as the client builds it, reading one line after another.
struct ReadingScreen {
    benchcommon::HeadlessScene scene;
    UIRead* read = nullptr;
    BackgroundSource* source = nullptr;
    std::vector<RigDisplay*> stage;
    std::u32string story = Characters(kStory);
    int lines = 0;

    ReadingScreen(bool withStage, int width, int height)
        : scene(width, height)
    {
        Node* root = scene.root;
        Node* canvas = scene.canvas;
        UIRead::mReadState = eReadingState::Normal;
        UIRead::RegisterDefaultPrefab();
        UIOption::RegisterDefaultPrefab();
        Node* readNode = Prefabs::Instantiate(UIRead::PREFAB, canvas);
        Prefabs::Instantiate(UIOption::PREFAB, canvas);
        read = readNode->GetComponent<UIRead>();
        source = Node::Create("LogicRead", root)->AddComponent<BackgroundSource>();

        // FIXME: two stand-in rigs placed by hand where the character stage
        // (UISpinePanel) puts two characters, rather than sent to the stage
        // itself: right above the background, below the text panel, left and
        // right at y = -500 from the screen's centre, the speaker in front
        // (scale 1.2, untinted) and the other behind (scale 1.15, tinted
        // grey), both animating every frame.
        if (withStage) {
            Node* stageNode = Node::Create("UISpinePanel", readNode);
            stageNode->Rect().Stretch();
            stageNode->SetSiblingIndex(1);
            struct Placed {
                Color coat, skin;
                float x, scale;
                Color tint;
                const char* animation;
            };
            for (const Placed& p : { Placed { { 0.16f, 0.2f, 0.32f, 1 }, { 0.93f, 0.8f, 0.68f, 1 }, -400, 1.2f, Color::White(), "normal_1" },
                     Placed { { 0.4f, 0.14f, 0.12f, 1 }, { 0.9f, 0.76f, 0.64f, 1 }, 400, 1.15f, { 0.4f, 0.4f, 0.4f, 1 }, "normal" } }) {
                Node* rigNode = RigDisplay::Instantiate(StandIn(p.coat, p.skin), stageNode);
                rigNode->Rect().anchoredPosition = { p.x, -500 };
                rigNode->Rect().localScale = { p.scale, p.scale };
                auto* display = rigNode->GetComponent<RigDisplay>();
                display->SetColor(p.tint);
                display->AnimationState()->SetAnimation(0, p.animation, true);
                stage.push_back(display);
            }
        }
        Step();
        read->SendMsg(MsgBaseUI(ChannelUI::UIShowRead));
        for (int i = 0; i < 30; ++i)
            Step();
        NextLine();
        Step();
    }
    ~ReadingScreen() { Engine::Instance().Reset(); }

    void Step() { Engine::Instance().Step(1.0 / 60); }

    void NextLine()
    {
        JConInfo con;
        con.conid = 1000 + lines;
        con.chapterid = 12;
        con.type = static_cast<int>(eConType::Dialogue1);
        std::string text;
        for (int i = 0; i < kLineChars; ++i)
            utf8::Append(text, story[size_t(lines * 7 + i) % story.size()]);
        con.SetCont(text);
        con.ShowText = text;
        con.TextLength = kLineChars;
        con.roleid = 5;
        con.roledata.say.roleid = 5;
        con.roledata.say.name = "林警官";
        con.bginfo.SetBgFile("bg/office_rain.png");
        ++lines;
        auto msg = std::make_shared<MsgUIOption>(ChannelUI::UIReadingContent);
        msg->Con = con;
        source->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    }
};

void TypingFrames(benchmark::State& state, bool withStage)
{
    ReadingScreen screen(withStage, int(state.range(0)), int(state.range(1)));
    // The frame's parts are told apart by two marks: a late system added
    // after every other (the update is over) and a UI output ahead of the
    // software target's (the layout and draw list are done).
    double frameStart = 0, updateEnd = 0, layoutEnd = 0;
    int lateMark = Engine::Instance().AddSystem(eFramePhase::Late, [&] { updateEnd = ThreadSeconds(); });
    int layoutMark = UISystem::Instance().AddOutput([&](const std::vector<DrawItem>&) { layoutEnd = ThreadSeconds(); });
    SoftwareRenderTarget target;
    screen.Step();
    FrameTimes times;
    times.Reserve(size_t(state.max_iterations));
    double damage = 0;
    for (auto _ : state) {
        if (!screen.read->ISRunningText())
            screen.NextLine();
        frameStart = ThreadSeconds();
        screen.Step();
        double frameEnd = ThreadSeconds();
        times.frame.push_back(frameEnd - frameStart);
        times.update.push_back(updateEnd - frameStart);
        times.layout.push_back(layoutEnd - updateEnd);
        times.raster.push_back(frameEnd - layoutEnd);
        damage += target.Stats().lastDamageArea;
    }
    if (const char* path = std::getenv("READING_BENCH_SCREENSHOT"))
        (void)target.SavePNG(path);
    UISystem::Instance().RemoveOutput(layoutMark);
    Engine::Instance().RemoveSystem(lateMark);

    auto us = [](double seconds) { return seconds * 1e6; };
    state.counters["mean_us"] = us(Mean(times.frame));
    state.counters["median_us"] = us(Percentile(times.frame, 0.5));
    state.counters["p99_us"] = us(Percentile(times.frame, 0.99));
    state.counters["max_us"] = us(Percentile(times.frame, 1.0));
    state.counters["update_us"] = us(Mean(times.update));
    state.counters["layout_us"] = us(Mean(times.layout));
    state.counters["raster_us"] = us(Mean(times.raster));
    state.counters["damage_px"] = damage / double(std::max<size_t>(1, times.frame.size()));
    state.counters["lines"] = screen.lines;
}

// 1,200 frames: 20 s of reading, about six lines.
void BM_TypingWithTwoCharacters(benchmark::State& state) { TypingFrames(state, true); }
BENCHMARK(BM_TypingWithTwoCharacters)->Args({ 1920, 1080 })->Args({ 1280, 720 })->Iterations(1200)->Unit(benchmark::kMicrosecond);

// The same screen with an empty stage, to tell the characters' share.
void BM_TypingEmptyStage(benchmark::State& state) { TypingFrames(state, false); }
BENCHMARK(BM_TypingEmptyStage)->Args({ 1920, 1080 })->Args({ 1280, 720 })->Iterations(1200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
