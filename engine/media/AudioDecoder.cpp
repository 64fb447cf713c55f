/*
 * Turns encoded audio bytes into float PCM and then into a clip. Decode calls DecodePcm, which
 * picks a decoder by the given or sniffed format, and passes the result to AudioClip::FromPcm.
 * Failures travel back as a failed Result carrying the message.
 */
#include "engine/media/AudioDecoder.h"

#include <cstring>

#include "engine/media/Mp3Decoder.h"
#include "engine/media/OggDecoder.h"
#include "engine/media/WavReader.h"

namespace engine {

eAudioFormat AudioDecoder::Sniff(std::span<const uint8_t> bytes)
{
    // Bytes 4 to 7 lie between the two tags and are not compared; the size check keeps both reads
    // in bounds.
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0)
        return eAudioFormat::Wav;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
        return eAudioFormat::Ogg;
    if (Mp3Decoder::LooksLikeMp3(bytes))
        return eAudioFormat::Mp3;
    return eAudioFormat::Unknown;
}

PcmBuffer AudioDecoder::ToFloat(const Pcm16Buffer& pcm)
{
    PcmBuffer out;
    out.channels = pcm.channels;
    out.frequency = pcm.frequency;
    out.samples.resize(pcm.samples.size());
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    for (size_t i = 0; i < pcm.samples.size(); ++i)
        out.samples[i] = pcm.samples[i] / 32768.0f;
    return out;
}

Result<PcmBuffer> AudioDecoder::DecodePcm(std::span<const uint8_t> bytes, eAudioFormat format)
{
    // Only Unknown triggers sniffing; a format named by the caller is used without comparing it to
    // the bytes.
    if (format == eAudioFormat::Unknown)
        format = Sniff(bytes);
    switch (format) {
    case eAudioFormat::Wav: return WavReader::Decode(bytes);
    case eAudioFormat::Ogg: return OggDecoder::Decode(bytes);
    case eAudioFormat::Mp3: {
        auto pcm = Mp3Decoder::Decode(bytes);
        if (!pcm)
            return Result<PcmBuffer>::Fail(pcm.Error());
        return ToFloat(*pcm);
    }
    case eAudioFormat::Unknown: break;
    }
    return Result<PcmBuffer>::Fail("unknown audio format");
}

Result<std::shared_ptr<AudioClip>> AudioDecoder::Decode(std::span<const uint8_t> bytes, std::string name, eAudioFormat format)
{
    using R = Result<std::shared_ptr<AudioClip>>;
    auto pcm = DecodePcm(bytes, format);
    if (!pcm)
        return R::Fail(pcm.Error());
    auto clip = AudioClip::FromPcm(std::move(name), std::move(*pcm));
    // FromPcm returns null when channels, frequency or sample count exceed its limits, even though
    // decoding itself succeeded.
    if (!clip)
        return R::Fail("decoded audio has an unusable format");
    return clip;
}

} // namespace engine
