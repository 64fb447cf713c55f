#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioPcm.h"
#include "resources/WAV.h"

// MP3 bytes to a WAV and to a playable clip. The clips are single-channel:
// a stereo MP3 keeps its left channel, at its full length.
class Mp3DecodeHelper {
public:
    // Decodes to 16-bit PCM, writes it as a WAV byte image and reads that back.
    static engine::Result<WAV> FromMp3ToWAV(std::span<const uint8_t> mp3);
    // The same as a clip named "testSound".
    static engine::Result<std::shared_ptr<engine::AudioClip>> FromMp3Data(std::span<const uint8_t> mp3);

    // A RIFF/WAVE image of 16-bit samples in the decoder's output format.
    static std::vector<uint8_t> ToWavImage(const engine::Pcm16Buffer& pcm);
    // A one-channel clip of `wav`'s left channel, SampleCount samples at its
    // frequency; null (and logged) when the WAV cannot make a clip. Takes the
    // WAV by value so that a caller done with it hands over the samples
    // without a copy (this runs on the main thread).
    static std::shared_ptr<engine::AudioClip> MakeMonoClip(WAV wav, std::string name);
};
