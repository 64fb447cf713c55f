#pragma once
// What the screen benchmarks share: a fresh engine on the headless backend
// with the message bus and a full-screen canvas, the thread's CPU clock, and
// the figures they report. Header only: a benchmark program includes it from
// its one source file, whose target may define DS_UI_ASSETS (the generated
// interface pictures the screens draw with).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"
#include "framework/MsgCenter.h"

namespace benchcommon {

// The calling thread's CPU time in seconds: what a frame costs, whatever else
// the machine runs.
inline double ThreadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double Mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

// The value at fraction `p` (0 the least, 1 the most) of the sorted values.
inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// A measurement in two parts (making a screen, then its frame): mean, median
// and max of the whole in microseconds, and the mean of each part under the
// names given.
inline void ReportTwoParts(benchmark::State& state, const std::vector<double>& first, const std::vector<double>& second,
    const std::string& firstName, const std::string& secondName)
{
    std::vector<double> total;
    for (size_t i = 0; i < first.size() && i < second.size(); ++i)
        total.push_back(first[i] + second[i]);
    auto us = [](double seconds) { return seconds * 1e6; };
    state.counters["mean_us"] = us(Mean(total));
    state.counters["median_us"] = us(Percentile(total, 0.5));
    state.counters["max_us"] = us(Percentile(total, 1.0));
    state.counters[firstName] = us(Mean(first));
    state.counters[secondName] = us(Mean(second));
}

// A fresh engine on the headless backend (simulated clock) at `width`×`height`:
// a root node with the message bus and a stretched canvas for the screens.
struct HeadlessScene {
    engine::HeadlessBackend backend;
    engine::Node* root = nullptr;
    engine::Node* canvas = nullptr;

    explicit HeadlessScene(int width = 1920, int height = 1080)
    {
        auto& instance = engine::Engine::Instance();
        instance.Reset();
        instance.SetBackend(&backend);
        engine::UISystem::Instance().Install();
        engine::UISystem::Instance().SetScreenSize(width, height);
        engine::Tweens::Setup({});
#ifdef DS_UI_ASSETS
        engine::BuiltinPictures::SetAssetsFolder(DS_UI_ASSETS);
#endif
        root = engine::Node::Create("MsgCenter");
        root->AddComponent<MsgCenter>();
        canvas = engine::Node::Create("Canvas");
        canvas->Rect().Stretch();
        canvas->AddComponent<engine::Canvas>();
    }
    void Step() { backend.RunFrames(1); }
};

} // namespace benchcommon
