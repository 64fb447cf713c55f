#pragma once
#include <cstdint>
#include <span>

#include "engine/core/Result.h"
#include "engine/media/AudioPcm.h"

namespace engine {

// MP3 bytes to 16-bit PCM through libmpg123, with the encoder's delay and
// padding removed so the length is the length that was encoded. Safe to call
// from several threads at once (each call has its own decoder handle).
class Mp3Decoder {
public:
    // Fails on bytes that do not begin like an MP3 (an ID3v2 tag or a frame
    // header), on a stream that yields no sound, and on a stream cut short of
    // the length its Info tag announces.
    static Result<Pcm16Buffer> Decode(std::span<const uint8_t> bytes);
    // The bytes begin with an ID3v2 tag or an MPEG audio frame header.
    static bool LooksLikeMp3(std::span<const uint8_t> bytes);
};

} // namespace engine
