// Feeds arbitrary bytes to the WAV parser and checks what it promises: no
// read outside the bytes (the sanitizers watch), a whole number of frames,
// and samples the mixer can sum.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/media/WavReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    auto layout = engine::WavReader::ReadLayout(bytes);
    auto pcm = engine::WavReader::Decode(bytes);
    if (layout.Ok() != pcm.Ok())
        std::abort();
    if (!pcm.Ok())
        return 0;
    if (layout->dataOffset + layout->dataSize > size)
        std::abort();
    if (pcm->channels < 1 || pcm->samples.size() % static_cast<size_t>(pcm->channels) != 0)
        std::abort();
    for (float v : pcm->samples)
        if (!std::isfinite(v) || (layout->format.formatTag == 1 && std::fabs(v) > 1.0f))
            std::abort();
    return 0;
}
