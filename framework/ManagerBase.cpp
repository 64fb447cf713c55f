/*
 * Routes messages by id range and delivers them to chains of listeners. SendMsg keeps ids of its
 * own range and passes others to MsgCenter; AnalisisMsg then dispatches one message at a time,
 * queueing those that arrive meanwhile. Listeners may register, unregister or send from inside a
 * dispatch, which is why links are shared pointers and carry a Removed flag.
 */
#include "framework/ManagerBase.h"

#include "engine/core/Log.h"
#include "framework/MonoBase.h"
#include "framework/MsgCenter.h"

using engine::Log;

// Expects the manager id that FrameSetting::GetManagerID returns, not a message id: 3000 gives
// "NetManager", 3001 gives an empty text.
const char* ManagerBase::ManagerName(uint16_t managerId)
{
    switch (managerId) {
    case 0: return "UIManager";
    case 3000: return "NetManager";
    case 6000: return "LogicManager";
    case 9000: return "ResManager";
    case 12000: return "AudioManager";
    default: return "";
    }
}

void ManagerBase::SendMsg(std::shared_ptr<MsgBase> msg)
{
    if (!msg)
        return;
    if (InOwnRange(msg->MsgId))
        AnalisisMsg(std::move(msg));
    else if (MsgCenter::Instance)
        MsgCenter::Instance->SendMsg(std::move(msg));
}

void ManagerBase::AnalisisMsg(std::shared_ptr<MsgBase> msg)
{
    if (Observer)
        Observer(*msg);
    // A listener that sends to its own manager gets control back before that message is handled;
    // the outermost call delivers it after the current one, in order of arrival.
    if (Analising) {
        MsgPool.push_back(std::move(msg));
        return;
    }
    for (;;) {
        Analising = true;
        // A failing listener is logged and skipped; the flag is cleared and
        // the queue drained whatever the listeners do.
        DispatchOne(*msg);
        Analising = false;
        if (MsgPool.empty())
            return;
        msg = std::move(MsgPool.front());
        MsgPool.pop_front();
    }
}

void ManagerBase::DispatchOne(MsgBase& msg)
{
    auto it = DicEventNodes.find(msg.MsgId);
    if (it == DicEventNodes.end()) {
        std::string owner = GetNode() ? GetNode()->Name() : std::string();
        Log::Error(owner + std::to_string(msg.MsgId) + " had not registed");
        return;
    }
    // The chain is read link by link, so a listener appended meanwhile is reached.
    std::shared_ptr<MonoNode> link = it->second;
    // Holding the link keeps it alive, with its Next, even if the listener unregisters itself
    // during the call.
    while (link) {
        if (!link->Removed && link->Mono) {
            MonoBase* mono = link->Mono;
            try {
                mono->AnalysisMsg(msg);
            } catch (const std::exception& e) {
                Log::Exception(mono->TypeName() + " failed on msg.MsgId=" + std::to_string(msg.MsgId) + ": " + e.what());
            } catch (...) {
                Log::Exception(mono->TypeName() + " failed on msg.MsgId=" + std::to_string(msg.MsgId));
            }
        }
        std::shared_ptr<MonoNode> next = link->Next;
        // A link that was unlinked keeps its old Next. If A's handler removes A and then B, A
        // still points to B, so removed links have to be stepped over here.
        while (next && next->Removed)
            next = next->Next;
        link = std::move(next);
    }
}

// Appends to the end of each chain, so listeners are called in order of registration. Duplicates
// are not filtered: registering twice for an id means two calls per message.
void ManagerBase::RegistMsg(MonoBase* mono, std::span<const uint16_t> msgIds)
{
    for (uint16_t id : msgIds) {
        auto node = std::make_shared<MonoNode>();
        node->Mono = mono;
        auto it = DicEventNodes.find(id);
        if (it == DicEventNodes.end()) {
            DicEventNodes.emplace(id, std::move(node));
            continue;
        }
        MonoNode* last = it->second.get();
        while (last->Next)
            last = last->Next.get();
        last->Next = std::move(node);
    }
}

void ManagerBase::UnRegistMsg(MonoBase* mono, std::span<const uint16_t> msgIds)
{
    for (uint16_t id : msgIds) {
        auto it = DicEventNodes.find(id);
        bool removed = false;
        if (it != DicEventNodes.end()) {
            std::shared_ptr<MonoNode> prev;
            for (auto link = it->second; link; prev = link, link = link->Next) {
                if (link->Mono != mono)
                    continue;
                // Marks the link for a dispatch that may still hold it; its Next is left intact so
                // that dispatch can go on.
                link->Removed = true;
                if (prev)
                    prev->Next = link->Next;
                else if (link->Next)
                    it->second = link->Next;
                else
                    DicEventNodes.erase(it);
                removed = true;
                // Only the first matching link goes, so a listener registered twice for an id must
                // be unregistered twice.
                break;
            }
        }
        if (!removed)
            Log::Warning("had not rigist" + std::to_string(id) + ManagerName(FrameSetting::GetManagerID(id)));
    }
}

void ManagerBase::ForgetListener(MonoBase* mono)
{
    for (auto it = DicEventNodes.begin(); it != DicEventNodes.end();) {
        std::shared_ptr<MonoNode> prev;
        auto link = it->second;
        while (link) {
            auto next = link->Next;
            if (link->Mono == mono) {
                link->Removed = true;
                // The component is about to be freed, so the pointer is cleared too, in case a
                // running dispatch still holds the link.
                link->Mono = nullptr;
                if (prev)
                    prev->Next = next;
                else
                    it->second = next;
            } else {
                // prev moves only past links that stay, so several neighbouring links of the same
                // listener are all cut out correctly.
                prev = link;
            }
            link = next;
        }
        // An id with no listeners left loses its entry, so DispatchOne reports it as unregistered
        // instead of walking an empty chain.
        if (!it->second)
            it = DicEventNodes.erase(it);
        else
            ++it;
    }
}
