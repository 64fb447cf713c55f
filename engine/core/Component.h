#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"

namespace engine {

class Node;
class Engine;

using CoroutineId = uint64_t;

// A behaviour attached to a node. The engine calls Awake when it is added,
// Start before its first Update, Update and LateUpdate once per frame while
// its node is active, and OnDestroy at the end of the frame in which it (or
// its node) was destroyed. Steps started here end with the component.
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual void Awake() { }
    virtual void Start() { }
    virtual void Update() { }
    virtual void LateUpdate() { }
    virtual void OnDestroy() { }
    virtual void OnApplicationPause(bool paused) { }
    virtual void OnApplicationQuit() { }

    Node* GetNode() const { return mNode; }
    bool IsStarted() const { return mStarted; }
    bool IsDestroyed() const { return mDestroyed; }
    bool IsActiveAndEnabled() const;
    bool enabled = true;

    // The component's class name without namespaces, for log lines.
    std::string TypeName() const;

    template <class T>
    T* GetComponent() const;

    // Runs the step at once up to its first wait; the component then resumes
    // it once per frame when its wait is over.
    CoroutineId StartCoroutine(Task task);
    void StopCoroutine(CoroutineId id);
    void StopAllCoroutines();
    size_t RunningCoroutines() const;

    // Calls `action` after `seconds` of game time, as a step of this component.
    CoroutineId Invoke(std::function<void()> action, double seconds);

    // Destroys this component at the end of the frame.
    void Destroy();

    // Expires when the component is freed, so a holder of a raw pointer that
    // outlives it (a request answered after its sender left) can tell.
    std::weak_ptr<void> AliveToken() const
    {
        if (!mAlive)
            mAlive = std::make_shared<char>(0);
        return mAlive;
    }

private:
    friend class Node;
    friend class Engine;

    struct Running {
        CoroutineId id = 0;
        Task::Handle root;
        CoroutineState state;
        bool cancelled = false;
        bool resuming = false;
    };

    void ResumeEntry(Running& entry);
    void TickCoroutines();
    void DestroyCoroutines();

    Node* mNode = nullptr;
    bool mStarted = false;
    bool mDestroyed = false;
    bool mPendingDestroy = false;
    bool mTicking = false;
    std::vector<std::unique_ptr<Running>> mCoroutines;
    CoroutineId mNextCoroutine = 1;
    mutable std::shared_ptr<char> mAlive;
};

} // namespace engine

// Components are always used with their nodes.
#include "engine/core/Node.h"
