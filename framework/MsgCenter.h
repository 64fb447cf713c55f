#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "framework/ManagerBase.h"

// The root component: creates the five managers, routes messages between
// them and starts the game 0.1 s after it starts.
class MsgCenter : public engine::Component {
public:
    static inline MsgCenter* Instance = nullptr;
    // The pause before the start-up begins (the QA path's --skip-intro sets 0).
    static inline double EntryDelaySeconds = 0.1;

    UIManager* m_UIM = nullptr;
    NetManager* m_NetM = nullptr;
    LogicManager* m_LogicM = nullptr;
    ResManager* m_ResM = nullptr;
    AudioManager* mAudioM = nullptr;

    ~MsgCenter() override;
    void Awake() override;
    void Start() override;

    void SendMsg(std::shared_ptr<MsgBase> msg);
    void GameLogicEntry();

    // Work the root does when it is created that belongs to higher layers
    // (the writable data path, the tween defaults); the program adds them.
    static std::vector<std::function<void()>>& CreationSteps();
};
