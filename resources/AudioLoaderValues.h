#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/media/AudioClip.h"
#include "resources/WAV.h"

// One MP3 decoding job of ResThreadAudioClipLoader: the bytes and the
// request key in, the decoded WAV out (set by the worker).
struct AudioLoaderValues {
    using CallBack = std::function<void(std::pair<std::string, std::shared_ptr<engine::AudioClip>>)>;

    std::vector<uint8_t> mData;
    std::string mSourceKey;
    CallBack mCallBack;
    std::optional<WAV> TargetClip;
};
