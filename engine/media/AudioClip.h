#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/media/AudioPcm.h"

namespace engine {

// Decoded sound in memory: interleaved float samples with their channel count
// and frequency. Create one with Create and SetData, or from a decoder; play
// it through an AudioSource. Shared by pointer between sources and the mixer.
class AudioClip {
public:
    // The samples as the mixer reads them; replaced whole by SetData so that
    // a voice still playing keeps the samples it started with.
    struct SampleData {
        int channels = 0;
        int frequency = 0;
        std::vector<float> data; // interleaved

        int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(data.size()) / channels : 0; }
    };

    // A silent clip of `lengthSamples` frames. Returns null (and logs) when a
    // count is out of range. `stream` is accepted for callers that pass it;
    // every clip is held decoded in memory.
    static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency, bool stream = false);
    // A clip that takes over decoded samples.
    static std::shared_ptr<AudioClip> FromPcm(std::string name, PcmBuffer pcm);

    // Writes interleaved samples from frame `offsetSamples` on; samples past
    // the clip's end are dropped. False when the offset lies outside the clip.
    bool SetData(std::span<const float> data, int offsetSamples);
    // Reads interleaved samples from frame `offsetSamples` on into `out`.
    bool GetData(std::span<float> out, int offsetSamples) const;

    const std::string& Name() const { return mName; }
    int Channels() const { return mChannels; }
    int Frequency() const { return mFrequency; }
    // Frames (samples per channel).
    int Samples() const { return mFrames; }
    // Seconds.
    double Length() const { return mFrequency > 0 ? static_cast<double>(mFrames) / mFrequency : 0.0; }

    std::shared_ptr<const SampleData> Snapshot() const;

private:
    AudioClip(std::string name, int channels, int frequency, int frames);

    std::string mName;
    int mChannels;
    int mFrequency;
    int mFrames;
    mutable std::mutex mMutex; // guards mData against SetData racing a Snapshot
    std::shared_ptr<const SampleData> mData;
};

} // namespace engine
