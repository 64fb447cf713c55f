/*
 * Gives message components their sending, registration and teardown, plus the loading indicator
 * and toast helpers. Sends and registrations go through OwnManager, which the small bases at the
 * end read from a manager's static Instance at each call. RegistMsg remembers the manager, and
 * OnDestroy, or else the destructor, takes the component off its lists.
 */
#include "framework/MonoBase.h"

#include <thread>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/LoopWake.h"
#include "engine/core/Node.h"
#include "framework/ManagerBase.h"
#include "framework/MsgCenter.h"
#include "framework/Prefabs.h"
#include "framework/UIBase.h"
#include "framework/UILoading.h"

void MsgBase::Send(MonoBase* mono)
{
    // shared_from_this throws std::bad_weak_ptr for a record no shared pointer holds; the SendMsg
    // template in MonoBase copies a stack record to the heap first.
    if (mono)
        mono->SendMsg(shared_from_this());
}

MonoBase::~MonoBase()
{
    // A component freed without its destruction step must not stay listed.
    // OwnManager is not callable here (the derived part is gone), so the
    // manager registered with is remembered, and used only while it lives.
    ManagerBase* m = mRegisteredWith;
    // The remembered pointer is compared with the current instances before it is dereferenced, so
    // a manager that is no longer an Instance is left alone.
    bool alive = m && (m == UIManager::Instance || m == NetManager::Instance || m == LogicManager::Instance
                          || m == ResManager::Instance || m == AudioManager::Instance);
    if (!mUnregistered && alive)
        m->ForgetListener(this);
}

void MonoBase::SendMsg(std::shared_ptr<MsgBase> msg)
{
    // The own manager gets the message whatever its id range. Without one, MsgCenter picks the
    // target by id, and with neither the message is dropped.
    if (ManagerBase* m = OwnManager())
        m->SendMsg(std::move(msg));
    else if (MsgCenter::Instance)
        MsgCenter::Instance->SendMsg(std::move(msg));
}

void MonoBase::SendMsg(uint16_t msgid) { SendMsg(MsgBase::CreateMsg(msgid)); }

void MonoBase::RegistMsg(const std::vector<uint16_t>& msgIds)
{
    if (ManagerBase* m = OwnManager()) {
        m->RegistMsg(this, msgIds);
        // Clearing the flag lets OnDestroy unregister again. It passes MsgIds, so ids registered
        // here must also be kept there.
        mUnregistered = false;
        mRegisteredWith = m;
    }
}

void MonoBase::UnRegistMsg(const std::vector<uint16_t>& msgIds)
{
    if (ManagerBase* m = OwnManager())
        m->UnRegistMsg(this, msgIds);
}

void MonoBase::OnDestroy()
{
    if (!mUnregistered) {
        UnRegistMsg(MsgIds);
        mUnregistered = true;
    }
}

void MonoBase::StartThread(std::function<void()> action)
{
    std::thread([action = std::move(action)] {
        // An exception leaving a thread's function ends the process, so a std::exception becomes a
        // log entry here.
        try {
            if (action)
                action();
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
        }
        // Whatever the work left for the main thread is taken up at once.
        engine::LoopWake::Wake();
    }).detach();
}

void MonoBase::ShowLoading()
{
    // The token is tested first because mUILoading may dangle once it has expired.
    if (mUILoading && !mUILoadingAlive.expired() && !mUILoading->IsDestroyed())
        return;
    mUILoading = nullptr;
    UILoading::RegisterDefaultPrefab();
    engine::Node* node = Prefabs::Instantiate("Prefabs/UILoading", GetNode());
    if (!node)
        return;
    mUILoading = node->GetComponent<UILoading>();
    if (mUILoading) {
        mUILoadingAlive = mUILoading->AliveToken();
        mUILoading->Show();
    }
}

void MonoBase::HideLoading()
{
    // Taking the pointer out first makes a second call do nothing.
    UILoading* loading = std::exchange(mUILoading, nullptr);
    if (!loading || mUILoadingAlive.expired() || loading->IsDestroyed())
        return;
    loading->Hide();
}

void MonoBase::ShowToast(const std::string& text, eToastIconType type, int time)
{
    auto msg = std::make_shared<MsgUIToast>();
    msg->IconType = static_cast<int>(type);
    msg->ShowTime = time;
    msg->Text = text.empty() ? "操作失败" : text;
    SendMsg(std::static_pointer_cast<MsgBase>(msg));
}

void MonoBase::LogUnhandled(const MsgBase& msg) const
{
    engine::Log::Info(TypeName() + "还未实现该消息功能 msg.MsgId=" + std::to_string(msg.MsgId));
}

ManagerBase* LogicBase::OwnManager() const { return LogicManager::Instance; }
ManagerBase* NetBase::OwnManager() const { return NetManager::Instance; }
ManagerBase* ResBase::OwnManager() const { return ResManager::Instance; }
ManagerBase* AudioBase::OwnManager() const { return AudioManager::Instance; }
ManagerBase* UIShowBase::OwnManager() const { return UIManager::Instance; }
ManagerBase* UIBase::OwnManager() const { return UIManager::Instance; }

void AudioBase::AnalysisMsg(MsgBase& msg)
{
    throw std::logic_error(TypeName() + " does not handle msg.MsgId=" + std::to_string(msg.MsgId));
}
