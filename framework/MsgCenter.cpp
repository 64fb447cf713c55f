/*
 * Sets up the root of the message system and routes messages by id range. Awake publishes
 * Instance, runs the registered creation steps and then adds the managers; Start schedules the
 * entry message that goes to the logic channel.
 */
#include "framework/MsgCenter.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

MsgCenter::~MsgCenter()
{
    if (Instance == this)
        Instance = nullptr;
}

std::vector<std::function<void()>>& MsgCenter::CreationSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

void MsgCenter::Awake()
{
    Instance = this;
    auto& engine = engine::Engine::Instance();
    engine.targetFrameRate = 60;
    engine.screenNeverSleep = true;
    // These steps run before any manager is added here, so they cannot count on one being there.
    for (auto& step : CreationSteps())
        if (step)
            step();
    auto* node = GetNode();
    m_UIM = node->AddComponent<UIManager>();
    m_NetM = node->AddComponent<NetManager>();
    m_LogicM = node->AddComponent<LogicManager>();
    m_ResM = node->AddComponent<ResManager>();
    mAudioM = node->AddComponent<AudioManager>();
}

void MsgCenter::Start()
{
    Invoke([this] { GameLogicEntry(); }, EntryDelaySeconds);
}

void MsgCenter::GameLogicEntry()
{
    SendMsg(MsgBase::CreateMsg(ChannelLogic::GameEntry));
}

void MsgCenter::SendMsg(std::shared_ptr<MsgBase> msg)
{
    if (!msg)
        return;
    ManagerBase* target = nullptr;
    // The id is rounded down to its channel start: 6007 / 3000 = 2, times 3000 gives 6000, the
    // logic manager. An id of 15000 or more is logged and dropped.
    switch (msg->GetManagerID()) {
    case 0: target = m_UIM; break;
    case 3000: target = m_NetM; break;
    case 6000: target = m_LogicM; break;
    case 9000: target = m_ResM; break;
    case 12000: target = mAudioM; break;
    default:
        engine::Log::Error("msg id had not define id==" + std::to_string(msg->MsgId));
        return;
    }
    if (target)
        target->SendMsg(std::move(msg));
}
