/*
 * Builds clips of interleaved float samples and lets callers read and overwrite them by frame
 * offset. Both factories check the channel, frequency and size limits before a clip exists, so the
 * data always holds exactly mFrames * mChannels floats, which the range arithmetic in SetData and
 * GetData relies on. Sample blocks are shared through Snapshot, and SetData swaps in a new block
 * whenever somebody else still holds the current one.
 */
#include "engine/media/AudioClip.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

AudioClip::AudioClip(std::string name, int channels, int frequency, int frames)
    : mName(std::move(name)), mChannels(channels), mFrequency(frequency), mFrames(frames)
{
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency, bool stream)
{
    // The product is taken in 64 bits because an int could overflow before the comparison. With 8
    // channels the limit of 2^26 samples allows 8388608 frames. Zero frames pass and give an empty
    // clip.
    if (lengthSamples < 0 || channels <= 0 || channels > 8 || frequency <= 0 || frequency > 384000
        || static_cast<int64_t>(lengthSamples) * channels > kMaxDecodedSamples) {
        Log::Error("AudioClip.Create: invalid clip " + name + " samples=" + std::to_string(lengthSamples)
            + " channels=" + std::to_string(channels) + " frequency=" + std::to_string(frequency));
        return nullptr;
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), channels, frequency, lengthSamples));
    auto samples = std::make_shared<SampleData>();
    samples->channels = channels;
    samples->frequency = frequency;
    samples->data.assign(static_cast<size_t>(lengthSamples) * channels, 0.0f);
    clip->mData = std::move(samples);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, PcmBuffer pcm)
{
    if (pcm.channels <= 0 || pcm.channels > 8 || pcm.frequency <= 0 || pcm.frequency > 384000
        || static_cast<int64_t>(pcm.samples.size()) > kMaxDecodedSamples) {
        Log::Error("AudioClip.FromPcm: invalid clip " + name);
        return nullptr;
    }
    // Frames() rounds down, so 7 samples in stereo give 3 frames and the resize below keeps 6.
    int frames = static_cast<int>(pcm.Frames());
    pcm.samples.resize(static_cast<size_t>(frames) * pcm.channels); // drop a dangling partial frame
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(std::move(name), pcm.channels, pcm.frequency, frames));
    auto samples = std::make_shared<SampleData>();
    samples->channels = pcm.channels;
    samples->frequency = pcm.frequency;
    samples->data = std::move(pcm.samples);
    clip->mData = std::move(samples);
    return clip;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples)
{
    // An offset equal to mFrames is accepted and simply writes nothing.
    if (offsetSamples < 0 || offsetSamples > mFrames)
        return false;
    std::lock_guard lock(mMutex);
    size_t start = static_cast<size_t>(offsetSamples) * mChannels;
    // Cannot wrap, since start is at most the data size: in a stereo clip of 100 frames, offset 90
    // gives start 180 and room for 20 floats.
    size_t count = std::min(data.size(), mData->data.size() - start);
    // Snapshots are only taken under the lock, so with no other holder the
    // samples can be written in place; a playing voice gets a fresh copy.
    if (mData.use_count() == 1) {
        // Casting const away is legal because both factories create the block as a non-const
        // SampleData.
        auto& own = const_cast<SampleData&>(*mData);
        std::copy_n(data.begin(), count, own.data.begin() + static_cast<std::ptrdiff_t>(start));
        return true;
    }
    auto copy = std::make_shared<SampleData>(*mData);
    std::copy_n(data.begin(), count, copy->data.begin() + static_cast<std::ptrdiff_t>(start));
    mData = std::move(copy);
    return true;
}

bool AudioClip::GetData(std::span<float> out, int offsetSamples) const
{
    if (offsetSamples < 0 || offsetSamples > mFrames)
        return false;
    // Copying runs outside the lock. The held snapshot raises the use count, so a concurrent
    // SetData writes to a copy instead of this block.
    auto snap = Snapshot();
    size_t start = static_cast<size_t>(offsetSamples) * mChannels;
    size_t count = std::min(out.size(), snap->data.size() - start);
    std::copy_n(snap->data.begin() + static_cast<std::ptrdiff_t>(start), count, out.begin());
    // Whatever lies past the clip's end is filled with silence, so the caller never sees stale
    // values in out.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(count), out.end(), 0.0f);
    return true;
}

std::shared_ptr<const AudioClip::SampleData> AudioClip::Snapshot() const
{
    std::lock_guard lock(mMutex);
    return mData;
}

} // namespace engine
