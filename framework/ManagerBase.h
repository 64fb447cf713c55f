#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "framework/MsgBase.h"

class MonoBase;

// One link of a listener chain.
struct MonoNode {
    MonoBase* Mono = nullptr;
    std::shared_ptr<MonoNode> Next;
    bool Removed = false; // unlinked while a dispatch may still hold it
};

// The common part of the five managers: a registry from id to its listener
// chain, and a queue for messages that arrive while the manager dispatches.
class ManagerBase : public engine::Component {
public:
    std::unordered_map<uint16_t, std::shared_ptr<MonoNode>> DicEventNodes;
    std::deque<std::shared_ptr<MsgBase>> MsgPool;
    bool Analising = false;

    // Dispatches here when the id is in this manager's range, otherwise hands
    // the message to MsgCenter.
    virtual void SendMsg(std::shared_ptr<MsgBase> msg);
    void AnalisisMsg(std::shared_ptr<MsgBase> msg);
    void RegistMsg(MonoBase* mono, std::span<const uint16_t> msgIds);
    void UnRegistMsg(MonoBase* mono, std::span<const uint16_t> msgIds);
    // Drops every link of `mono` without logging; a component being freed
    // without its destruction step uses it.
    void ForgetListener(MonoBase* mono);

    static const char* ManagerName(uint16_t managerId);

    // Sees every message a manager receives, before dispatch or queueing;
    // the test kit's bus watcher uses it.
    static inline std::function<void(const MsgBase&)> Observer;

protected:
    explicit ManagerBase(ManagerID channel)
        : mChannel(static_cast<uint16_t>(channel))
    {
    }
    bool InOwnRange(uint16_t id) const { return FrameSetting::GetManagerID(id) == mChannel; }
    void DispatchOne(MsgBase& msg);

    uint16_t mChannel;
};

#define DS_DECLARE_MANAGER(Name)                 \
    class Name : public ManagerBase {            \
    public:                                      \
        static inline Name* Instance = nullptr;  \
        Name()                                   \
            : ManagerBase(ManagerID::Name)       \
        {                                        \
            Instance = this;                     \
        }                                        \
        ~Name() override                         \
        {                                        \
            if (Instance == this)                \
                Instance = nullptr;              \
        }                                        \
    };

// The five managers differ only in their range, so they share one header.
DS_DECLARE_MANAGER(UIManager)
DS_DECLARE_MANAGER(NetManager)
DS_DECLARE_MANAGER(LogicManager)
DS_DECLARE_MANAGER(ResManager)
DS_DECLARE_MANAGER(AudioManager)

#undef DS_DECLARE_MANAGER
