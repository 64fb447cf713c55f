#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "framework/MsgBase.h"
#include "net/ResponseInfo.h"

struct MsgNetHttp;

// The answer of a request, sent to the listeners of the request's back id.
struct MsgHttpBack : MsgBase {
    std::string JsonMsg;                  // the answer text, or a local failure envelope
    std::shared_ptr<MsgNetHttp> OriginMsg; // the request

    MsgHttpBack() = default;
    MsgHttpBack(uint16_t id, std::string json, std::shared_ptr<MsgNetHttp> origin)
        : MsgBase(id), JsonMsg(std::move(json)), OriginMsg(std::move(origin))
    {
    }

    // The answer as the envelope of T; none (with a warning) when unreadable.
    template <class T>
    std::optional<ResponseInfo<T>> ChangeDataToClass() const
    {
        auto read = ResponseInfo<T>::Read(JsonMsg);
        if (!read) {
            engine::Log::Warning(read.Error());
            return std::nullopt;
        }
        return std::move(read.Value());
    }
};
