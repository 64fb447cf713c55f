// MP3 decoding speed in seconds of audio decoded per second of wall time:
// the decoder alone, the whole WAV path of one job, and the loader's workers
// (one and three) answering on the headless frame loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/media/Mp3Decoder.h"
#include "resources/Mp3DecodeHelper.h"
#include "resources/ResThreadAudioClipLoader.h"

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 10.0;

void PutLe(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// Ten seconds of stereo "music": two chords and a little noise, encoded by
// lame at 128 kbit/s the way the story's sounds are shipped.
const std::vector<uint8_t>& Mp3()
{
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        auto dir = std::filesystem::temp_directory_path() / ("ds-bench-mp3-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const int frames = static_cast<int>(kSeconds * kRate);
        std::string wav = "RIFF";
        PutLe(wav, 36 + frames * 4, 4);
        wav += "WAVEfmt ";
        PutLe(wav, 16, 4);
        PutLe(wav, 1, 2);
        PutLe(wav, 2, 2);
        PutLe(wav, kRate, 4);
        PutLe(wav, kRate * 4, 4);
        PutLe(wav, 4, 2);
        PutLe(wav, 16, 2);
        wav += "data";
        PutLe(wav, frames * 4, 4);
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> noise(-0.02, 0.02);
        for (int f = 0; f < frames; ++f) {
            double t = static_cast<double>(f) / kRate;
            double l = 0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 277 * t) + noise(rng);
            double r = 0.2 * std::sin(2 * M_PI * 330 * t) + 0.15 * std::sin(2 * M_PI * 415 * t) + noise(rng);
            PutLe(wav, static_cast<uint16_t>(static_cast<int16_t>(l * 32767)), 2);
            PutLe(wav, static_cast<uint16_t>(static_cast<int16_t>(r * 32767)), 2);
        }
        {
            std::ofstream f(dir / "in.wav", std::ios::binary);
            f.write(wav.data(), static_cast<std::streamsize>(wav.size()));
        }
        std::string cmd = "lame --quiet -b 128 '" + (dir / "in.wav").string() + "' '" + (dir / "out.mp3").string() + "'";
        if (std::system(cmd.c_str()) == 0) {
            std::ifstream f(dir / "out.mp3", std::ios::binary);
            out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        std::filesystem::remove_all(dir);
        return out;
    }();
    return bytes;
}

void SetAudioRate(benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSecondsPerIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mp3Decoder(benchmark::State& state)
{
    const auto& mp3 = Mp3();
    if (mp3.empty()) {
        state.SkipWithError("lame is not installed");
        return;
    }
    for (auto _ : state) {
        auto pcm = engine::Mp3Decoder::Decode(mp3);
        benchmark::DoNotOptimize(pcm.Ok());
    }
    SetAudioRate(state, kSeconds);
}
BENCHMARK(BM_Mp3Decoder)->Unit(benchmark::kMillisecond);

// What one worker does per job: decode, WAV image, WAV parse.
void BM_FromMp3ToWAV(benchmark::State& state)
{
    const auto& mp3 = Mp3();
    if (mp3.empty()) {
        state.SkipWithError("lame is not installed");
        return;
    }
    for (auto _ : state) {
        auto wav = Mp3DecodeHelper::FromMp3ToWAV(mp3);
        benchmark::DoNotOptimize(wav.Ok());
    }
    SetAudioRate(state, kSeconds);
}
BENCHMARK(BM_FromMp3ToWAV)->Unit(benchmark::kMillisecond);

// The main thread's share of a job: turning a decoded WAV into a clip.
void BM_MainThreadHandBack(benchmark::State& state)
{
    const auto& mp3 = Mp3();
    if (mp3.empty()) {
        state.SkipWithError("lame is not installed");
        return;
    }
    auto wav = Mp3DecodeHelper::FromMp3ToWAV(mp3);
    for (auto _ : state) {
        state.PauseTiming();
        WAV copy = *wav;
        state.ResumeTiming();
        auto clip = Mp3DecodeHelper::MakeMonoClip(std::move(copy), "tmpSound");
        benchmark::DoNotOptimize(clip.get());
    }
}
BENCHMARK(BM_MainThreadHandBack)->Unit(benchmark::kMicrosecond);

// Six jobs through the loader, from queueing to the last callback on the
// main thread (one answer per frame of the headless loop).
void BM_LoaderWorkers(benchmark::State& state)
{
    const auto& mp3 = Mp3();
    if (mp3.empty()) {
        state.SkipWithError("lame is not installed");
        return;
    }
    constexpr int kJobs = 6;
    engine::Log::SetStderrEnabled(false);
    auto& engine = engine::Engine::Instance();
    engine.Reset();
    engine::HeadlessBackend backend;
    engine.SetBackend(&backend);
    auto* loader = ResThreadAudioClipLoader::GetOrCreate();
    loader->SetWorkerLimit(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int answered = 0;
        for (int i = 0; i < kJobs; ++i)
            loader->LoadAudioClipAsync(mp3, "bench", [&](auto) { ++answered; });
        while (answered < kJobs) {
            backend.RunFrames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    SetAudioRate(state, kSeconds * kJobs);
    engine.Reset();
}
BENCHMARK(BM_LoaderWorkers)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
