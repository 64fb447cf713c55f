#include "engine/media/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/backend/Backend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/media/AudioDevice.h"
#include "engine/media/NullAudioDevice.h"
#include "engine/media/SdlAudioDevice.h"

namespace engine {

namespace {
    float Clamp01(float v, float fallback)
    {
        if (!std::isfinite(v))
            return fallback;
        return std::clamp(v, 0.0f, 1.0f);
    }
}

AudioMixer& AudioMixer::Instance()
{
    // Never destroyed: sources of a scene torn down at exit, and SDL's audio
    // thread, may still reach it after other statics are gone.
    static AudioMixer* mixer = new AudioMixer;
    return *mixer;
}

AudioMixer::AudioMixer() = default;

AudioMixer::~AudioMixer() { CloseDevice(); }

AudioMixer::SourceState* AudioMixer::Find(SourceId id)
{
    auto it = mSources.find(id);
    return it == mSources.end() ? nullptr : &it->second;
}

const AudioMixer::SourceState* AudioMixer::Find(SourceId id) const
{
    auto it = mSources.find(id);
    return it == mSources.end() ? nullptr : &it->second;
}

AudioMixer::SourceId AudioMixer::AddSource()
{
    std::lock_guard lock(mMutex);
    SourceId id = mNextId++;
    mSources.emplace(id, SourceState {});
    return id;
}

void AudioMixer::RemoveSource(SourceId id)
{
    std::lock_guard lock(mMutex);
    mSources.erase(id);
}

void AudioMixer::SetVolume(SourceId id, float volume)
{
    std::lock_guard lock(mMutex);
    if (auto* s = Find(id))
        s->volume = Clamp01(volume, s->volume);
}

void AudioMixer::SetPaused(SourceId id, bool paused)
{
    std::lock_guard lock(mMutex);
    if (auto* s = Find(id))
        s->paused = paused;
}

bool AudioMixer::IsPaused(SourceId id) const
{
    std::lock_guard lock(mMutex);
    auto* s = Find(id);
    return s && s->paused;
}

void AudioMixer::PlayMain(SourceId id, std::shared_ptr<const AudioClip::SampleData> samples, bool loop, double startSeconds)
{
    std::lock_guard lock(mMutex);
    auto* s = Find(id);
    if (!s || !samples)
        return;
    Voice v;
    v.loop = loop;
    if (std::isfinite(startSeconds) && startSeconds > 0)
        v.position = std::min(startSeconds * samples->frequency, static_cast<double>(samples->Frames()));
    v.samples = std::move(samples);
    s->main = std::move(v);
}

void AudioMixer::SetLoop(SourceId id, bool loop)
{
    std::lock_guard lock(mMutex);
    if (auto* s = Find(id); s && s->main)
        s->main->loop = loop;
}

void AudioMixer::StopMain(SourceId id)
{
    std::lock_guard lock(mMutex);
    if (auto* s = Find(id))
        s->main.reset();
}

void AudioMixer::StopAll(SourceId id)
{
    std::lock_guard lock(mMutex);
    if (auto* s = Find(id)) {
        s->main.reset();
        s->oneShots.clear();
    }
}

void AudioMixer::PlayOneShot(SourceId id, std::shared_ptr<const AudioClip::SampleData> samples, float volumeScale)
{
    std::lock_guard lock(mMutex);
    auto* s = Find(id);
    if (!s || !samples || samples->Frames() == 0)
        return;
    Voice v;
    v.samples = std::move(samples);
    v.scale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f;
    s->oneShots.push_back(std::move(v));
}

bool AudioMixer::HasMain(SourceId id) const
{
    std::lock_guard lock(mMutex);
    auto* s = Find(id);
    return s && s->main;
}

double AudioMixer::MainSeconds(SourceId id) const
{
    std::lock_guard lock(mMutex);
    auto* s = Find(id);
    if (!s || !s->main || s->main->samples->frequency <= 0)
        return 0;
    return s->main->position / s->main->samples->frequency;
}

void AudioMixer::SeekMain(SourceId id, double seconds)
{
    std::lock_guard lock(mMutex);
    auto* s = Find(id);
    if (!s || !s->main || !std::isfinite(seconds))
        return;
    double frames = static_cast<double>(s->main->samples->Frames());
    s->main->position = std::clamp(seconds * s->main->samples->frequency, 0.0, frames);
}

int AudioMixer::OneShotCount(SourceId id) const
{
    std::lock_guard lock(mMutex);
    auto* s = Find(id);
    return s ? static_cast<int>(s->oneShots.size()) : 0;
}

bool AudioMixer::MixVoice(Voice& voice, float gain, float* out, int frames) const
{
    const auto& s = *voice.samples;
    const int64_t n = s.Frames();
    if (n <= 0 || s.frequency <= 0)
        return false;
    const int ch = s.channels;
    const float* data = s.data.data();
    // Linear interpolation is enough for speech and music resampled between
    // the usual rates; a clip at the output rate is copied sample for sample.
    const double step = static_cast<double>(s.frequency) / mOutputRate;
    // Steps like 8000/48000 are not exact in binary; without the tolerance a
    // voice would outlast its clip by one output frame.
    const double end = static_cast<double>(n) - 1e-7;
    for (int i = 0; i < frames; ++i) {
        if (voice.position >= end) {
            if (!voice.loop)
                return false;
            voice.position = std::fmod(voice.position, static_cast<double>(n));
        }
        int64_t i0 = static_cast<int64_t>(voice.position);
        float frac = static_cast<float>(voice.position - static_cast<double>(i0));
        int64_t i1 = i0 + 1;
        if (i1 >= n)
            i1 = voice.loop ? 0 : i0;
        float l0 = data[i0 * ch], l1 = data[i1 * ch];
        float r0 = ch > 1 ? data[i0 * ch + 1] : l0;
        float r1 = ch > 1 ? data[i1 * ch + 1] : l1;
        out[2 * i] += gain * (l0 + (l1 - l0) * frac);
        out[2 * i + 1] += gain * (r0 + (r1 - r0) * frac);
        voice.position += step;
    }
    return voice.loop || voice.position < end;
}

bool AudioMixer::SkipVoice(Voice& voice, int frames) const
{
    const auto& s = *voice.samples;
    const int64_t n = s.Frames();
    if (n <= 0 || s.frequency <= 0)
        return false;
    // Where MixVoice would have left it, without reading a sample: the step
    // and the end are the same, so the voice carries on from the same place
    // once it is heard again.
    const double step = static_cast<double>(s.frequency) / mOutputRate;
    const double end = static_cast<double>(n) - 1e-7;
    if (voice.position >= end && !voice.loop)
        return false;
    voice.position += step * frames;
    if (voice.position >= end) {
        if (!voice.loop)
            return false;
        voice.position = std::fmod(voice.position, static_cast<double>(n));
    }
    return true;
}

void AudioMixer::Mix(float* out, int frames)
{
    if (frames <= 0)
        return;
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * kOutputChannels);
    std::lock_guard lock(mMutex);
    // A voice that cannot be heard (its source or the master at volume 0, a
    // one-shot scaled to nothing) only moves on; when nothing was heard the
    // silence is the whole output.
    bool heard = false;
    auto play = [&](Voice& voice, float gain) {
        if (!(gain > 0))
            return SkipVoice(voice, frames);
        heard = true;
        return MixVoice(voice, gain, out, frames);
    };
    for (auto& [id, s] : mSources) {
        if (s.paused)
            continue;
        float gain = s.volume * mMasterVolume;
        if (s.main && !play(*s.main, gain))
            s.main.reset();
        std::erase_if(s.oneShots, [&](Voice& v) { return !play(v, gain * v.scale); });
    }
    if (!heard)
        return;
    for (int i = 0; i < frames * kOutputChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::Advance(int frames)
{
    if (frames <= 0)
        return;
    std::lock_guard lock(mMutex);
    for (auto& [id, s] : mSources) {
        if (s.paused)
            continue;
        if (s.main && !SkipVoice(*s.main, frames))
            s.main.reset();
        std::erase_if(s.oneShots, [&](Voice& v) { return !SkipVoice(v, frames); });
    }
}

int AudioMixer::OutputRate() const
{
    std::lock_guard lock(mMutex);
    return mOutputRate;
}

void AudioMixer::SetOutputRate(int rate)
{
    std::lock_guard lock(mMutex);
    if (rate > 0)
        mOutputRate = rate;
}

void AudioMixer::SetMasterVolume(float volume)
{
    std::lock_guard lock(mMutex);
    mMasterVolume = Clamp01(volume, mMasterVolume);
}

float AudioMixer::MasterVolume() const
{
    std::lock_guard lock(mMutex);
    return mMasterVolume;
}

void AudioMixer::SetDevice(std::unique_ptr<AudioDevice> device)
{
    std::lock_guard lock(mDeviceMutex);
    mChosenWithoutBackend = false;
    if (mDevice)
        mDevice->Close();
    mDevice = std::move(device);
    if (mDevice && !mDevice->Open(*this)) {
        Log::Warning(std::string("音频设备打开失败，改用静音设备: ") + mDevice->Name());
        mDevice = std::make_unique<NullAudioDevice>();
        mDevice->Open(*this);
    }
}

AudioDevice& AudioMixer::Device()
{
    std::lock_guard lock(mDeviceMutex);
    Backend* backend = Engine::Instance().GetBackend();
    // Sources made while the scene is built, before the frame loop has a
    // backend, get the null device for the while; the choice is made again
    // once the backend is known, or a window would never be heard. The
    // voices live in the mixer, so they carry on where they are.
    if (!mDevice || (mChosenWithoutBackend && backend)) {
        const char* forced = std::getenv("DS_AUDIO");
        bool headless = !backend || backend->IsHeadless() || (forced && std::strcmp(forced, "null") == 0);
        if (headless)
            SetDevice(std::make_unique<NullAudioDevice>());
        else
            SetDevice(std::make_unique<SdlAudioDevice>());
        mChosenWithoutBackend = !backend;
    }
    return *mDevice;
}

void AudioMixer::Pump()
{
    std::lock_guard lock(mDeviceMutex);
    Device().AdvanceTo(Time::unscaledTime);
}

void AudioMixer::CloseDevice()
{
    std::lock_guard lock(mDeviceMutex);
    if (mDevice)
        mDevice->Close();
    mDevice.reset();
}

} // namespace engine
