/*
 * Splits interleaved float samples into one array per channel; engine::WavReader does the
 * decoding, and its error is passed on unchanged.
 */
#include "resources/WAV.h"

#include "engine/media/WavReader.h"

engine::Result<WAV> WAV::Parse(std::span<const uint8_t> wav)
{
    auto pcm = engine::WavReader::Decode(wav);
    if (!pcm)
        return engine::Result<WAV>::Fail(pcm.Error());
    const int channels = pcm->channels;
    const int64_t frames = pcm->Frames();
    if (frames > INT32_MAX)
        return engine::Result<WAV>::Fail("WAV too long");
    WAV out;
    out.ChannelCount = channels;
    out.SampleCount = static_cast<int32_t>(frames);
    out.Frequency = pcm->frequency;
    out.LeftChannel.resize(static_cast<size_t>(frames));
    if (channels >= 2)
        out.RightChannel.emplace(static_cast<size_t>(frames));
    // One frame holds a sample per channel, so `src` moves by `channels`: with three channels,
    // frame 1 starts at sample 3 and sample 2 is not read.
    const float* src = pcm->samples.data();
    for (int64_t f = 0; f < frames; ++f, src += channels) {
        out.LeftChannel[static_cast<size_t>(f)] = src[0];
        if (channels >= 2)
            (*out.RightChannel)[static_cast<size_t>(f)] = src[1];
    }
    return out;
}
