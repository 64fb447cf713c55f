#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/Result.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioPcm.h"

namespace engine {

// The container of encoded audio bytes, as a loader knows it or Sniff finds it.
enum class eAudioFormat { Unknown = 0, Mp3 = 1, Ogg = 2, Wav = 3 };

// Turns the bytes of an MP3, Ogg Vorbis or WAV file into a clip; what a
// loader calls with a file it has read. Runs on any thread.
class AudioDecoder {
public:
    // The format the bytes announce (RIFF/WAVE, OggS, ID3 or a frame header).
    static eAudioFormat Sniff(std::span<const uint8_t> bytes);
    // `format` Unknown sniffs the bytes.
    static Result<PcmBuffer> DecodePcm(std::span<const uint8_t> bytes, eAudioFormat format = eAudioFormat::Unknown);
    static Result<std::shared_ptr<AudioClip>> Decode(std::span<const uint8_t> bytes, std::string name,
        eAudioFormat format = eAudioFormat::Unknown);
    // 16-bit to float, as the clips hold it.
    static PcmBuffer ToFloat(const Pcm16Buffer& pcm);
};

} // namespace engine
