#pragma once
// Load requests of the resource channel (9001-9004) and the objects they answer with.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "framework/MsgBase.h"
#include "framework/MsgRecords.h"

namespace engine {
class Texture;
class AudioClip;
class RigData;
}

// What a single or multi-file load reads. Default is not loadable.
enum class eFileType : int32_t {
    Default = 0,
    Text = 1,
    Audio = 2,
    Texture = 3,
    SpineObj = 4,
};

// The enumeration's name, or the number for a value outside it ("7").
inline std::string eFileTypeName(eFileType type)
{
    switch (type) {
    case eFileType::Default: return "Default";
    case eFileType::Text: return "Text";
    case eFileType::Audio: return "Audio";
    case eFileType::Texture: return "Texture";
    case eFileType::SpineObj: return "SpineObj";
    }
    return std::to_string(static_cast<int32_t>(type));
}

// Kinds of the server's resource description records; the loader does not read it.
enum class ResFileType : int32_t {
    Audio = 0,
    Video = 1,
    JsonFile = 2,
    Texture = 3,
};

// One loaded object: the text of a text file, a texture, an audio clip or a
// character rig, or nothing.
struct ResObject {
    using Rig = std::shared_ptr<const engine::RigData>;
    std::variant<std::monostate, std::string, std::shared_ptr<engine::Texture>, std::shared_ptr<engine::AudioClip>, Rig> value;

    ResObject() = default;
    ResObject(std::string text)
        : value(std::move(text))
    {
    }
    ResObject(std::shared_ptr<engine::Texture> texture)
    {
        if (texture)
            value = std::move(texture);
    }
    ResObject(std::shared_ptr<engine::AudioClip> clip)
    {
        if (clip)
            value = std::move(clip);
    }
    ResObject(Rig rig)
    {
        if (rig)
            value = std::move(rig);
    }

    bool IsNull() const { return std::holds_alternative<std::monostate>(value); }
    explicit operator bool() const { return !IsNull(); }
    // The object as one kind; empty (or null) when it is another kind.
    const std::string* Text() const { return std::get_if<std::string>(&value); }
    std::shared_ptr<engine::Texture> Texture() const { return Get<std::shared_ptr<engine::Texture>>(); }
    std::shared_ptr<engine::AudioClip> Audio() const { return Get<std::shared_ptr<engine::AudioClip>>(); }
    Rig SpineObj() const { return Get<Rig>(); }

private:
    template <class T>
    T Get() const
    {
        auto* p = std::get_if<T>(&value);
        return p ? *p : T {};
    }
};

// (key, object): the caller's key returned unchanged with what was loaded;
// both empty when the load failed.
using ResKeyObject = std::pair<std::string, ResObject>;

// A single-file load (GetSingleFiles, 9001).
struct MsgResSingleFileInfo : MsgBase {
    eFileType FileType = eFileType::Default;
    // (key, path relative to the packaged-files and data-files cache directories)
    std::pair<std::string, std::string> ReqInfo;
    std::function<void(ResKeyObject)> SingleResCallBack;
    // Texture only: the non-readable flag as "true"/"false"; empty means true.
    std::string ExtInfo;

    MsgResSingleFileInfo()
        : MsgBase(ChannelRes::GetSingleFiles)
    {
    }
};

// A multi-file load (GetMultiFiles, 9004): every entry of one type from the data-files cache directory.
struct MsgResMuitiFilesInfo : MsgBase {
    eFileType FileType = eFileType::Default;
    std::map<std::string, std::string> MultiPaths; // result key -> relative path
    std::function<void(std::map<std::string, ResObject>)> MultiResCallBack;

    MsgResMuitiFilesInfo()
        : MsgBase(ChannelRes::GetMultiFiles)
    {
    }
};
