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

// Counts changes of what decides whether a part of the scene takes part in a
// frame: a node's activity, a component's `enabled`, a component destroyed, a
// transparency group's locks. Code that keeps an answer derived from them
// (a widget's interactable state, a layout) asks again when it moved.
struct ActivityCounter {
    static inline uint64_t version = 0;
};

// A public on/off field whose changes count in ActivityCounter; reads and
// writes as a bool.
class WatchedFlag {
public:
    constexpr WatchedFlag(bool on = true) // NOLINT: a flag reads and writes as a bool
        : mOn(on)
    {
    }
    WatchedFlag& operator=(bool on)
    {
        if (on != mOn) {
            mOn = on;
            ++ActivityCounter::version;
        }
        return *this;
    }
    operator bool() const { return mOn; } // NOLINT
private:
    bool mOn;
};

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
    // A component that keeps these empty ones is not called for them again
    // (most components have neither): an override need not, and must not,
    // call them.
    virtual void Update() { mSkipUpdate = true; }
    virtual void LateUpdate() { mSkipLateUpdate = true; }
    virtual void OnDestroy() { }
    virtual void OnApplicationPause(bool paused) { }
    virtual void OnApplicationQuit() { }

    Node* GetNode() const { return mNode; }
    bool IsStarted() const { return mStarted; }
    bool IsDestroyed() const { return mDestroyed; }
    bool IsActiveAndEnabled() const;
    WatchedFlag enabled = true;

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
    bool mSkipUpdate = false;
    bool mSkipLateUpdate = false;
    bool mStepping = false; // on the engine's list of components with steps
    uint64_t mSerial = 0;   // the order it was added to the engine; 0 before
    std::vector<std::unique_ptr<Running>> mCoroutines;
    CoroutineId mNextCoroutine = 1;
    mutable std::shared_ptr<char> mAlive;
};

} // namespace engine

// Components are always used with their nodes.
#include "engine/core/Node.h"
