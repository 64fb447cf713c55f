#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Node;
class Component;
class Backend;

// When a per-frame system runs within a frame.
enum class eFramePhase {
    Early = 0,  // input, network polling, worker hand-backs
    Update = 1, // after the components' Update and steps: tweens, audio
    Late = 2,   // after LateUpdate: layout
    Render = 3, // after the end-of-frame destruction: drawing
};

// The frame loop: owns the scene, runs the components' lifecycle, the steps,
// the per-frame systems and the end-of-frame destruction. One per process.
class Engine {
public:
    static Engine& Instance();

    Node* Root();

    // One frame of `realDelta` seconds (scaled by Time::timeScale for game time).
    void Step(double realDelta);
    // Runs frames on `backend` until Quit() at about targetFrameRate.
    int Run(Backend& backend);

    void SetBackend(Backend* backend) { mBackend = backend; }
    Backend* GetBackend() const { return mBackend; }

    // Application events: every live component hears them.
    void SetApplicationPaused(bool paused);
    // Tells every component the application quits and ends Run after this frame.
    void Quit();
    bool QuitRequested() const { return mQuit; }

    using SystemFn = std::function<void()>;
    int AddSystem(eFramePhase phase, SystemFn fn);
    void RemoveSystem(int handle);

    // Destroys the whole scene now (running OnDestroy), drops every system and
    // resets the clock; tests start from here.
    void Reset();

    int targetFrameRate = 60;
    bool screenNeverSleep = false;
    // Set by anything that changes what the screen shows.
    uint64_t sceneVersion = 0;

private:
    friend class Node;
    friend class Component;
    Engine();
    void Register(Component* c);
    // Puts a component whose first step just started on the list of those
    // whose steps are resumed each frame (in the order they were added).
    void AddStepper(Component* c);
    // Takes a destroyed component off every list.
    void Forget(Component* c);
    void QueueDestroy(Node* node);
    void QueueDestroy(Component* c);
    void RunSystems(eFramePhase phase);
    void ProcessDestroyQueue();
    void DestroyNow(Node* node);
    void DestroyComponentsOf(Node* node);

    struct System {
        int handle;
        eFramePhase phase;
        SystemFn fn;
    };
    std::unique_ptr<Node> mRoot;
    // Every live component in the order it was added, and the shorter lists
    // the frame walks: those not started yet, those that may have an Update
    // or a LateUpdate (a component is dropped once it shows it has none),
    // those with steps. Destroyed entries are nulled and swept after a walk.
    std::vector<Component*> mComponents;
    std::vector<Component*> mToStart, mSteppers;
    // The started components that may have one of the per-frame calls, in
    // the order they were added, and those of them that were active and
    // enabled when the list was last looked through: the frame calls only
    // those, and looks again whenever activity changed (also mid-walk, so a
    // component switched on by an earlier one's call is still called).
    struct PhaseList {
        std::vector<Component*> all, active;
        uint64_t lookedAt = ~0ull; // the activity version of the last look
        bool changed = true;       // `all` changed since
    };
    PhaseList mUpdaters, mLateUpdaters;
    template <class Call>
    void RunPhase(PhaseList& list, bool Component::*skip, Call&& call);
    static void AddStarted(PhaseList& list, Component* c);
    // The activity version and the next serial when the components waiting
    // for Start were last looked through: nothing can start until one moves.
    uint64_t mStartLookedAt = ~0ull, mStartSerialSeen = 0;
    uint64_t mNextSerial = 1;
    // The position of the stepper being ticked while steps are resumed.
    size_t mTickIndex = 0;
    bool mTicking = false;
    std::vector<Node*> mDestroyNodes;
    std::vector<Component*> mDestroyComponents;
    std::vector<System> mSystems;
    int mNextSystem = 1;
    bool mQuit = false;
    bool mQuitAnnounced = false;
    Backend* mBackend = nullptr;
};

} // namespace engine
