#pragma once
#include <cstdint>
#include <span>

#include "engine/core/Result.h"
#include "engine/media/AudioPcm.h"

namespace engine {

// Ogg Vorbis bytes to float PCM through libvorbisfile. Thread-safe per call.
class OggDecoder {
public:
    static Result<PcmBuffer> Decode(std::span<const uint8_t> bytes);
};

} // namespace engine
