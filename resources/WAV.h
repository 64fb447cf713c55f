#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Result.h"

// Decoded PCM split by channel, as the MP3 decoding jobs hand it to the main
// thread. A file with more than two channels keeps its first two.
class WAV {
public:
    std::vector<float> LeftChannel;
    std::optional<std::vector<float>> RightChannel; // absent for a single channel
    int32_t ChannelCount = 0;
    int32_t SampleCount = 0; // per channel
    int32_t Frequency = 0;

    // Reads a WAV byte image; fails (with the reason) on one without "fmt "
    // or "data", or in a sample format that cannot be read.
    static engine::Result<WAV> Parse(std::span<const uint8_t> wav);
};
