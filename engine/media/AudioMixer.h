#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/media/AudioClip.h"

namespace engine {

class AudioDevice;

// Sums every playing voice of every audio source into the output, per
// channel, with the source's volume and the master volume. One per process;
// AudioSource is its only ordinary client. The output is always stereo float.
class AudioMixer {
public:
    using SourceId = uint64_t;
    static constexpr int kOutputChannels = 2;

    static AudioMixer& Instance();
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    SourceId AddSource();
    void RemoveSource(SourceId id);
    void SetVolume(SourceId id, float volume);
    void SetPaused(SourceId id, bool paused);
    bool IsPaused(SourceId id) const;
    // Replaces the source's main voice; it starts at `startSeconds`.
    void PlayMain(SourceId id, std::shared_ptr<const AudioClip::SampleData> samples, bool loop, double startSeconds = 0);
    void SetLoop(SourceId id, bool loop);
    void StopMain(SourceId id);
    // Stops the main voice and every one-shot of the source.
    void StopAll(SourceId id);
    // Adds a voice that plays once beside the main voice and then goes.
    void PlayOneShot(SourceId id, std::shared_ptr<const AudioClip::SampleData> samples, float volumeScale);
    // True while the main voice has not reached its end (paused or not).
    bool HasMain(SourceId id) const;
    double MainSeconds(SourceId id) const;
    void SeekMain(SourceId id, double seconds);
    int OneShotCount(SourceId id) const;

    // Mixes `frames` stereo frames into `out` (overwritten) at the output rate.
    // Called by the device, from any thread.
    void Mix(float* out, int frames);
    // Moves every playing voice on by `frames` output frames as Mix would,
    // for a device that throws the output away.
    void Advance(int frames);

    int OutputRate() const;
    void SetOutputRate(int rate);
    void SetMasterVolume(float volume);
    float MasterVolume() const;

    // Takes over `device` (closing the previous one) and opens it; falls back
    // to the null device when it cannot be opened.
    void SetDevice(std::unique_ptr<AudioDevice> device);
    // The current device, opening the default one on first use: the null
    // device on the headless backend or when DS_AUDIO=null, SDL's otherwise.
    AudioDevice& Device();
    // Lets a clock-driven device mix up to the current frame time; cheap and
    // idempotent within a frame, so every state change calls it first and
    // takes effect at the frame's time.
    void Pump();
    void CloseDevice();

private:
    struct Voice {
        std::shared_ptr<const AudioClip::SampleData> samples;
        double position = 0; // in frames of the clip
        float scale = 1;
        bool loop = false;
    };
    struct SourceState {
        float volume = 1;
        bool paused = false;
        std::optional<Voice> main;
        std::vector<Voice> oneShots;
    };
    // Adds the voice into `out`; false once it has played to its end.
    bool MixVoice(Voice& voice, float gain, float* out, int frames) const;
    // Moves the voice on by `frames` output frames as MixVoice would, adding
    // nothing; false once it has played to its end.
    bool SkipVoice(Voice& voice, int frames) const;
    SourceState* Find(SourceId id);
    const SourceState* Find(SourceId id) const;

    mutable std::mutex mMutex; // guards everything below; the device thread mixes under it
    std::unordered_map<SourceId, SourceState> mSources;
    SourceId mNextId = 1;
    int mOutputRate = 48000;
    float mMasterVolume = 1;

    std::recursive_mutex mDeviceMutex; // guards mDevice; taken before mMutex, never after it
    std::unique_ptr<AudioDevice> mDevice;
    // The device was opened before the engine had a backend.
    bool mChosenWithoutBackend = false;
};

} // namespace engine
