#pragma once
#include <cstdint>
#include <span>

#include "engine/core/Result.h"
#include "engine/media/AudioPcm.h"

namespace engine {

// Our RIFF/WAVE parser: walks the chunks, reads "fmt " and "data", and turns
// 8/16/24/32-bit integer or 32/64-bit float samples into floats. Use it for
// any WAV byte image; it never reads outside the bytes it is given.
class WavReader {
public:
    struct Format {
        int formatTag = 0; // 1 integer PCM, 3 float (extensible files report their sub-format)
        int channels = 0;
        int frequency = 0;
        int bitsPerSample = 0;
    };
    struct Layout {
        Format format;
        size_t dataOffset = 0; // first sample byte
        size_t dataSize = 0;   // sample bytes present (a truncated file gives what is there)
    };

    // Finds the format and the sample bytes; fails on a file that is not
    // RIFF/WAVE, lacks "fmt " or "data", or has a format we do not read.
    static Result<Layout> ReadLayout(std::span<const uint8_t> bytes);
    static Result<PcmBuffer> Decode(std::span<const uint8_t> bytes);
};

} // namespace engine
