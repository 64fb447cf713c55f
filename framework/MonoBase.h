#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "framework/MsgBase.h"
#include "framework/MsgRecords.h"

class ManagerBase;
class UILoading;

// The base of every component that sends or receives messages. A component
// registers the ids it handles when it starts (keeping them in MsgIds),
// handles them in AnalysisMsg, and is unregistered when destroyed.
class MonoBase : public engine::Component {
public:
    std::vector<uint16_t> MsgIds;
    UILoading* mUILoading = nullptr;

    ~MonoBase() override;

    // Hands the message to this base's own manager.
    virtual void SendMsg(std::shared_ptr<MsgBase> msg);
    virtual void AnalysisMsg(MsgBase& msg) { }
    virtual void RegistMsg(const std::vector<uint16_t>& msgIds);
    virtual void UnRegistMsg(const std::vector<uint16_t>& msgIds);
    // The destruction step: unregisters MsgIds. An override calls this base.
    void OnDestroy() override;

    // Sends a bare message with this id.
    void SendMsg(uint16_t msgid);
    // Sends a copy of a message record built on the stack.
    template <class T>
        requires(std::is_base_of_v<MsgBase, std::decay_t<T>>)
    void SendMsg(T&& record)
    {
        SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<std::decay_t<T>>(std::forward<T>(record))));
    }

    // Runs `action` on a new background thread. It must not touch the bus or
    // the panels; it hands results back through LogicBaseThread.
    void StartThread(std::function<void()> action);
    void ShowLoading();
    void HideLoading();
    void ShowToast(const std::string& text, eToastIconType type = eToastIconType::TYPE_WRONG, int time = 2);

    // Logs an id this component does not handle, in the client's words.
    void LogUnhandled(const MsgBase& msg) const;

protected:
    virtual ManagerBase* OwnManager() const = 0;

private:
    // The indicator is a child node that can go with its parent before
    // HideLoading; this says whether mUILoading still points at it.
    std::weak_ptr<void> mUILoadingAlive;
    bool mUnregistered = false;
    ManagerBase* mRegisteredWith = nullptr;
};

// Per-manager bases: each registers with and sends through one manager.
class LogicBase : public MonoBase {
protected:
    ManagerBase* OwnManager() const override;
};

class NetBase : public MonoBase {
protected:
    ManagerBase* OwnManager() const override;
};

class ResBase : public MonoBase {
protected:
    ManagerBase* OwnManager() const override;
};

class AudioBase : public MonoBase {
public:
    // Every player handles its own ids; the base has none.
    void AnalysisMsg(MsgBase& msg) override;

protected:
    ManagerBase* OwnManager() const override;
};

// A light UI part without the panel display model.
class UIShowBase : public MonoBase {
public:
    virtual void OnCreate() { }
    virtual void Frezze() { }
    virtual void Revert() { }

protected:
    ManagerBase* OwnManager() const override;
};
