/*
 * Turns MP3 bytes into 16-bit samples, wraps them in a WAV byte image and has WAV parse that back,
 * then builds a mono clip from the left channel. FromMp3Data runs the whole chain; FromMp3ToWAV
 * and MakeMonoClip are its two halves and can be called separately. Errors travel up as failed
 * results, while an unusable WAV shows as a null clip.
 */
#include "resources/Mp3DecodeHelper.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/media/Mp3Decoder.h"

namespace {
// Low byte first whatever the machine's byte order: 0x1234 is stored as 34 12.
void PutLe16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(tag[i]));
}
}

std::vector<uint8_t> Mp3DecodeHelper::ToWavImage(const engine::Pcm16Buffer& pcm)
{
    // The decoder's output is capped far below 4 GiB, so the sizes fit.
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * sizeof(int16_t));
    const uint32_t block = static_cast<uint32_t>(pcm.channels * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataBytes);
    PutTag(b, "RIFF");
    // Counts all that follows this field: the 44 header bytes less the first 8, plus the samples.
    // For 1000 stereo frames dataBytes is 4000 and this is 4036.
    PutLe32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    // The format block is 16 bytes long, and format 1 means plain PCM.
    PutLe32(b, 16);
    PutLe16(b, 1);
    PutLe16(b, static_cast<uint32_t>(pcm.channels));
    PutLe32(b, static_cast<uint32_t>(pcm.frequency));
    PutLe32(b, static_cast<uint32_t>(pcm.frequency) * block);
    PutLe16(b, block);
    PutLe16(b, 16);
    PutTag(b, "data");
    PutLe32(b, dataBytes);
    // Samples in memory already have the file's byte order here, so one block copy does.
    if constexpr (std::endian::native == std::endian::little) {
        size_t header = b.size();
        b.resize(header + dataBytes);
        std::memcpy(b.data() + header, pcm.samples.data(), dataBytes);
    } else {
        for (int16_t s : pcm.samples)
            PutLe16(b, static_cast<uint16_t>(s));
    }
    return b;
}

engine::Result<WAV> Mp3DecodeHelper::FromMp3ToWAV(std::span<const uint8_t> mp3)
{
    auto pcm = engine::Mp3Decoder::Decode(mp3);
    if (!pcm)
        return engine::Result<WAV>::Fail(pcm.Error());
    return WAV::Parse(ToWavImage(*pcm));
}

std::shared_ptr<engine::AudioClip> Mp3DecodeHelper::MakeMonoClip(WAV wav, std::string name)
{
    if (wav.SampleCount < 0)
        return nullptr;
    engine::PcmBuffer pcm;
    pcm.channels = 1;
    pcm.frequency = wav.Frequency;
    pcm.samples = std::move(wav.LeftChannel);
    // Makes the length exactly SampleCount, cutting extra samples or padding with silence.
    pcm.samples.resize(static_cast<size_t>(wav.SampleCount), 0.0f);
    return engine::AudioClip::FromPcm(std::move(name), std::move(pcm));
}

engine::Result<std::shared_ptr<engine::AudioClip>> Mp3DecodeHelper::FromMp3Data(std::span<const uint8_t> mp3)
{
    using R = engine::Result<std::shared_ptr<engine::AudioClip>>;
    auto wav = FromMp3ToWAV(mp3);
    if (!wav)
        return R::Fail(wav.Error());
    auto clip = MakeMonoClip(std::move(*wav), "testSound");
    if (!clip)
        return R::Fail("MP3 decode failed: unusable output format");
    return clip;
}
