#pragma once
#include <cstdint>
#include <vector>

namespace engine {

// Decoded 16-bit samples, interleaved by channel; what the MP3 decoder yields.
struct Pcm16Buffer {
    int channels = 0;
    int frequency = 0;
    std::vector<int16_t> samples;

    int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Decoded float samples in -1..1, interleaved by channel; what every decoder
// hands to a clip.
struct PcmBuffer {
    int channels = 0;
    int frequency = 0;
    std::vector<float> samples;

    int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// The most samples (all channels together) one decode may produce. A few
// hundred bytes of MP3 can announce minutes of sound, so a hostile or broken
// file is stopped here instead of exhausting memory; this is about twelve
// minutes of 44.1 kHz stereo, longer than any sound the story ships.
inline constexpr int64_t kMaxDecodedSamples = int64_t(1) << 26;

} // namespace engine
