#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/backend/Backend.h"
#include "engine/core/AnimationRate.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"

namespace engine {

Engine& Engine::Instance()
{
    static Engine engine;
    return engine;
}

Engine::Engine()
    : mRoot(std::make_unique<Node>("Scene"))
{
}

Node* Engine::Root() { return mRoot.get(); }

void Engine::Register(Component* c)
{
    c->mSerial = mNextSerial++;
    mComponents.push_back(c);
    mToStart.push_back(c);
}

void Engine::AddStarted(PhaseList& list, Component* c)
{
    auto at = std::upper_bound(list.all.begin(), list.all.end(), c->mSerial,
        [](uint64_t serial, const Component* other) { return other && serial < other->mSerial; });
    list.all.insert(at, c);
    list.changed = true;
}

template <class Call>
void Engine::RunPhase(PhaseList& list, bool Component::*skip, Call&& call)
{
    size_t i = 0;
    // Keeps the entries already passed and lists again the active ones after
    // the serial `after`.
    auto look = [&](uint64_t after) {
        list.lookedAt = ActivityCounter::version;
        list.changed = false;
        list.active.resize(i);
        for (Component* c : list.all)
            if (c && c->mSerial > after && c->IsActiveAndEnabled())
                list.active.push_back(c);
    };
    if (list.changed || list.lookedAt != ActivityCounter::version)
        look(0);
    for (; i < list.active.size();) {
        Component* c = list.active[i++];
        if (!c)
            continue;
        if (c->IsActiveAndEnabled())
            call(c);
        if (list.changed || list.lookedAt != ActivityCounter::version)
            look(c->mSerial);
    }
    // A component that showed it has no such call leaves for good.
    size_t before = list.all.size();
    std::erase_if(list.all, [skip](const Component* c) { return !c || c->*skip; });
    if (list.all.size() != before)
        list.changed = true;
}


void Engine::AddStepper(Component* c)
{
    c->mStepping = true;
    // In the order components were added, as the whole list would be walked;
    // one placed before the stepper being ticked waits for the next frame, as
    // it would have been passed already.
    auto at = std::upper_bound(mSteppers.begin(), mSteppers.end(), c->mSerial,
        [](uint64_t serial, const Component* other) { return other && serial < other->mSerial; });
    size_t index = size_t(at - mSteppers.begin());
    mSteppers.insert(at, c);
    if (mTicking && index <= mTickIndex)
        ++mTickIndex;
}

void Engine::Forget(Component* c)
{
    for (auto* list : { &mComponents, &mToStart, &mUpdaters.all, &mUpdaters.active, &mLateUpdaters.all, &mLateUpdaters.active })
        std::replace(list->begin(), list->end(), c, static_cast<Component*>(nullptr));
    mUpdaters.changed = mLateUpdaters.changed = true;
    // The steppers stay in order with no gaps, so a new one finds its place
    // (none is destroyed while steps are resumed: destruction waits for the
    // frame's end).
    if (c->mStepping) {
        c->mStepping = false;
        if (mTicking)
            std::replace(mSteppers.begin(), mSteppers.end(), c, static_cast<Component*>(nullptr));
        else
            std::erase(mSteppers, c);
    }
    ++ActivityCounter::version;
}

int Engine::AddSystem(eFramePhase phase, SystemFn fn)
{
    int handle = mNextSystem++;
    mSystems.push_back({ handle, phase, std::move(fn) });
    return handle;
}

void Engine::RemoveSystem(int handle)
{
    for (auto& s : mSystems)
        if (s.handle == handle)
            s.fn = nullptr; // swept after the current run of systems
}

void Engine::RunSystems(eFramePhase phase)
{
    for (size_t i = 0; i < mSystems.size(); ++i) {
        if (mSystems[i].phase != phase || !mSystems[i].fn)
            continue;
        auto fn = mSystems[i].fn; // may remove itself while running
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
    std::erase_if(mSystems, [](const System& s) { return !s.fn; });
}

namespace {
    template <class Fn>
    void Guarded(Component* c, Fn&& fn)
    {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Exception(c->TypeName() + ": " + e.what());
        } catch (...) {
            Log::Exception(c->TypeName() + ": unknown error");
        }
    }
}

void Engine::Step(double realDelta)
{
    if (realDelta < 0)
        realDelta = 0;
    Time::frameCount += 1;
    Time::unscaledDeltaTime = realDelta;
    Time::unscaledTime += realDelta;
    Time::deltaTime = realDelta * Time::timeScale;
    Time::time += Time::deltaTime;
    if (mBackend)
        Time::realtimeSinceStartup = mBackend->NowSeconds();
    else
        Time::realtimeSinceStartup += realDelta;
    AnimationRate::BeginFrame(Time::unscaledTime);

    RunSystems(eFramePhase::Early);

    // Components added during a phase take part from the next frame on
    // (their Start runs first). Nothing can start while no activity changed
    // and no component was added since the last look.
    if (mStartLookedAt != ActivityCounter::version || mStartSerialSeen != mNextSerial) {
        mStartLookedAt = ActivityCounter::version;
        mStartSerialSeen = mNextSerial;
        // Components destroyed since the last walk left gaps; a started one
        // finds its place by serial only in a list without them.
        std::erase(mUpdaters.all, nullptr);
        std::erase(mLateUpdaters.all, nullptr);
        size_t count = mToStart.size();
        for (size_t i = 0; i < count && i < mToStart.size(); ++i) {
            Component* c = mToStart[i];
            if (c && !c->mStarted && !c->mDestroyed && c->IsActiveAndEnabled()) {
                c->mStarted = true;
                AddStarted(mUpdaters, c);
                AddStarted(mLateUpdaters, c);
                Guarded(c, [c] { c->Start(); });
            }
        }
        std::erase_if(mToStart, [](const Component* c) { return !c || c->mStarted; });
    }
    RunPhase(mUpdaters, &Component::mSkipUpdate, [](Component* c) { Guarded(c, [c] { c->Update(); }); });
    // Steps: the stepper being ticked is a member so that one added before it
    // during the tick keeps the walk in place.
    uint64_t firstNew = mNextSerial;
    mTicking = true;
    for (mTickIndex = 0; mTickIndex < mSteppers.size(); ++mTickIndex) {
        Component* c = mSteppers[mTickIndex];
        if (c && c->mSerial < firstNew && !c->mDestroyed && !c->mCoroutines.empty() && c->mNode && c->mNode->ActiveInHierarchy())
            c->TickCoroutines();
    }
    mTicking = false;
    std::erase_if(mSteppers, [](Component* c) {
        if (c && !c->mCoroutines.empty())
            return false;
        if (c)
            c->mStepping = false;
        return true;
    });
    RunSystems(eFramePhase::Update);
    RunPhase(mLateUpdaters, &Component::mSkipLateUpdate, [](Component* c) { Guarded(c, [c] { c->LateUpdate(); }); });
    RunSystems(eFramePhase::Late);
    ProcessDestroyQueue();
    RunSystems(eFramePhase::Render);
    if (mQuit && !mQuitAnnounced) {
        mQuitAnnounced = true;
        for (size_t i = 0; i < mComponents.size(); ++i)
            if (Component* c = mComponents[i]; c && !c->mDestroyed)
                Guarded(c, [c] { c->OnApplicationQuit(); });
    }
}

int Engine::Run(Backend& backend)
{
    mBackend = &backend;
    double last = backend.NowSeconds();
    while (!mQuit) {
        double frameStart = backend.NowSeconds();
        backend.PollEvents();
        double now = backend.NowSeconds();
        Step(now - last);
        last = now;
        double frameTime = targetFrameRate > 0 ? 1.0 / targetFrameRate : 0;
        double spent = backend.NowSeconds() - frameStart;
        if (frameTime > spent)
            backend.Sleep(frameTime - spent);
    }
    // One more frame so OnApplicationQuit is heard.
    Step(0);
    return 0;
}

void Engine::SetApplicationPaused(bool paused)
{
    for (size_t i = 0; i < mComponents.size(); ++i)
        if (Component* c = mComponents[i]; c && !c->mDestroyed)
            Guarded(c, [c, paused] { c->OnApplicationPause(paused); });
}

void Engine::Quit() { mQuit = true; }

void Engine::QueueDestroy(Node* node)
{
    if (!node || node == mRoot.get() || node->mPendingDestroy)
        return;
    node->mPendingDestroy = true;
    mDestroyNodes.push_back(node);
}

void Engine::QueueDestroy(Component* c)
{
    if (!c || c->mPendingDestroy)
        return;
    c->mPendingDestroy = true;
    mDestroyComponents.push_back(c);
}

void Engine::DestroyComponentsOf(Node* node)
{
    for (auto& child : node->mChildren)
        DestroyComponentsOf(child.get());
    for (auto& c : node->mComponents) {
        if (c->mDestroyed)
            continue;
        c->mDestroyed = true;
        c->StopAllCoroutines();
        Component* raw = c.get();
        Guarded(raw, [raw] { raw->OnDestroy(); });
        c->DestroyCoroutines();
        Forget(raw);
    }
}

void Engine::DestroyNow(Node* node)
{
    DestroyComponentsOf(node);
    if (node->mParent)
        node->mParent->DetachChild(node); // the unique_ptr drops here
}

void Engine::ProcessDestroyQueue()
{
    // OnDestroy may destroy more; loop until the queues stay empty.
    while (!mDestroyNodes.empty() || !mDestroyComponents.empty()) {
        auto components = std::move(mDestroyComponents);
        mDestroyComponents.clear();
        for (Component* c : components) {
            if (c->mDestroyed)
                continue;
            c->mDestroyed = true;
            c->StopAllCoroutines();
            Guarded(c, [c] { c->OnDestroy(); });
            c->DestroyCoroutines();
            Forget(c);
            if (c->mNode)
                c->mNode->RemoveComponent(c);
        }
        auto nodes = std::move(mDestroyNodes);
        mDestroyNodes.clear();
        // A node may sit under another queued node: destroy the outermost only.
        for (Node* n : nodes) {
            bool underQueued = false;
            for (Node* p = n->mParent; p; p = p->mParent)
                if (p->mPendingDestroy) {
                    underQueued = true;
                    break;
                }
            if (!underQueued)
                DestroyNow(n);
        }
        Node::MarkSceneDirty();
    }
    std::erase(mComponents, nullptr);
}

void Engine::Reset()
{
    mDestroyNodes.clear();
    mDestroyComponents.clear();
    DestroyComponentsOf(mRoot.get());
    mRoot = std::make_unique<Node>("Scene");
    mComponents.clear();
    mToStart.clear();
    mUpdaters = {};
    mLateUpdaters = {};
    mStartLookedAt = ~0ull;
    mSteppers.clear();
    mTicking = false;
    mSystems.clear();
    mQuit = false;
    mQuitAnnounced = false;
    mBackend = nullptr;
    targetFrameRate = 60;
    screenNeverSleep = false;
    Time::Reset();
}

} // namespace engine
