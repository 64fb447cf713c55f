#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "framework/MsgIds.h"

class MonoBase;
template <class T>
struct ResponseInfo;

// Width of one channel of message ids and the owner of an id.
struct FrameSetting {
    static constexpr uint16_t MsgChannelWidth = 3000;
    static constexpr uint16_t GetManagerID(uint16_t msgId) { return static_cast<uint16_t>(msgId / MsgChannelWidth * MsgChannelWidth); }
};

// The base of every message record. Messages travel as shared pointers: the
// sender creates one, every listener sees it by reference, and it goes when
// the last holder (a queue, a late callback) lets go.
struct MsgBase : std::enable_shared_from_this<MsgBase> {
    uint16_t MsgId = 0;

    MsgBase() = default;
    explicit MsgBase(uint16_t id)
        : MsgId(id)
    {
    }
    MsgBase(const MsgBase& other)
        : std::enable_shared_from_this<MsgBase>(), MsgId(other.MsgId)
    {
    }
    MsgBase& operator=(const MsgBase& other)
    {
        MsgId = other.MsgId;
        return *this;
    }
    virtual ~MsgBase() = default;

    uint16_t GetManagerID() const { return FrameSetting::GetManagerID(MsgId); }
    // True exactly for a UI message whose Show is set.
    virtual bool ISShow() const { return false; }

    // The record as its concrete type; a listener that reads the wrong type
    // gets std::bad_cast, which the dispatcher logs.
    template <class T>
    T& As()
    {
        if (auto* t = dynamic_cast<T*>(this))
            return *t;
        throw std::bad_cast();
    }
    template <class T>
    T* TryAs() { return dynamic_cast<T*>(this); }

    static std::shared_ptr<MsgBase> CreateMsg(uint16_t msgid) { return std::make_shared<MsgBase>(msgid); }

    // Sends this message through `mono` when there is one. The message must be
    // held by a shared pointer.
    void Send(MonoBase* mono);

    // Reads a network answer message as the answer envelope of `T`; defined
    // with the envelope (net/ResponseInfo.h).
    template <class T>
    std::optional<ResponseInfo<T>> TryChangeToMsgNetBack();
};

// A UI message: one id often both shows and hides a panel.
struct MsgBaseUI : MsgBase {
    bool Show = true;
    MsgBaseUI() = default;
    explicit MsgBaseUI(uint16_t id, bool show = true)
        : MsgBase(id), Show(show)
    {
    }
    bool ISShow() const override { return Show; }
};
