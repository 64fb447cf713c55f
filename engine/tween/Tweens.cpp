/*
 * Owns all tween state and plays it. Make hands out a slot and a generation; Tick advances each
 * top-level tween through Goto, which turns time into a loop and a position, Move, which crosses
 * loop boundaries, and Render, which applies the value or drives a sequence's children through
 * Goto again. Killed cores wait in pendingFree until no Busy scope is open, since callbacks may
 * kill tweens that are still being rendered further up the stack. Recycling then raises the slot's
 * generation, which cuts off old handles.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/tween/ShakePath.h"

namespace engine {

namespace {

    // Frames of 1/60 s do not add up to round numbers exactly; a tween whose
    // end is this close counts as there, like a step's wait.
    constexpr double kEpsilon = 1e-7;

    // Thrown through a render when the linked object is gone.
    struct TargetGone { };

    // The core lives on the heap, so its address holds when the slot vector grows; sequence items
    // and running renders keep raw pointers to it. A handle is valid while its generation equals
    // this one.
    struct Slot {
        std::unique_ptr<TweenCore> core;
        uint32_t generation = 1;
    };

    struct Registry {
        Tweens::Settings settings;
        std::vector<Slot> slots;
        std::vector<uint32_t> freeSlots;
        std::vector<uint32_t> active; // top-level tweens in the order made
        std::vector<TweenCore*> pendingFree;
        // Number of open Busy scopes. Above zero, some caller may still hold a reference to a
        // core, so nothing is recycled.
        int busy = 0;
        int systemHandle = 0;
        std::weak_ptr<void> sceneToken; // the scene the system was added to
        std::mt19937 random { 12345 };
    };

    Registry& R()
    {
        static Registry registry;
        return registry;
    }

    void Recycle(TweenCore& core);

    // Call this after the Busy scope has closed; inside one it returns at once and leaves the work
    // to a later call.
    void ProcessPendingFree()
    {
        auto& r = R();
        if (r.busy > 0)
            return;
        while (!r.pendingFree.empty()) {
            // The list is taken out first, because destroying a callback can destroy what it
            // captured, and that may queue further kills; the outer loop picks those up.
            auto list = std::move(r.pendingFree);
            r.pendingFree.clear();
            for (TweenCore* core : list)
                Recycle(*core);
        }
        // Recycled slots must leave the active list before Make reuses them, or the new tween
        // would be listed twice and ticked twice per frame.
        std::erase_if(r.active, [&r](uint32_t slot) {
            auto& s = r.slots[slot];
            return !s.core || s.core->state != TweenCore::eState::Active;
        });
    }

    // Nested tweens go with their sequence.
    void Recycle(TweenCore& core)
    {
        auto& r = R();
        for (auto& item : core.items)
            if (item.tween)
                Recycle(*item.tween);
        // Copied now because the core is wiped or destroyed below and must not be read after that.
        uint32_t slot = core.slot;
        Slot& s = r.slots[slot];
        // From here on Resolve rejects the handles given out for the old tween.
        s.generation += 1;
        if (r.settings.recycleTweens) {
            uint32_t keepSlot = core.slot;
            *s.core = TweenCore {};
            s.core->slot = keepSlot;
            s.core->state = TweenCore::eState::Free;
        } else {
            s.core.reset();
        }
        r.freeSlots.push_back(slot);
    }

    // Counts down in the destructor, so a throwing setter or callback cannot leave the registry
    // locked.
    struct Busy {
        Busy() { ++R().busy; }
        ~Busy() { --R().busy; }
    };

    void Fire(const std::function<void()>& fn)
    {
        if (fn)
            fn();
    }

    // Loop k plays backwards when yoyoing on its odd loops.
    bool Reversed(const TweenCore& t, int k) { return t.loopType == eLoopType::Yoyo && (k % 2) == 1; }
    // With Yoyo and a duration of 2, loop 0 runs from 0 to 2 and loop 1 from 2 to 0.
    double StartDisp(const TweenCore& t, int k) { return Reversed(t, k) ? t.duration : 0; }
    double EndDisp(const TweenCore& t, int k) { return Reversed(t, k) ? 0 : t.duration; }

    void Goto(TweenCore& t, double total);

    // Throwing unwinds out of nested sequences too, up to Guarded, so one lost object ends the
    // whole top-level tween. Outside safe mode nothing is checked.
    void CheckLink(const TweenCore& t)
    {
        if (t.linked && t.link.expired() && R().settings.safeMode)
            throw TargetGone {};
    }

    void Startup(TweenCore& t)
    {
        if (t.startedUp)
            return;
        t.startedUp = true;
        // Comes before the getter, which may read from the linked object.
        CheckLink(t);
        if (t.startup)
            t.startup();
    }

    void ApplyAt(TweenCore& t, double disp)
    {
        CheckLink(t);
        // A tween without duration goes straight to its end value.
        float linear = t.duration > 0 ? static_cast<float>(disp / t.duration) : 1.0f;
        float eased = EaseValue(t.ease, linear);
        if (t.loopType == eLoopType::Incremental)
            eased += static_cast<float>(t.loopIdx); // the lerp goes on past the end value
        // A tween moves, scales or recolours what exists; it adds no node or
        // component, so the UI's record of each node's parts stays good.
        if (t.apply)
            t.apply(eased);
    }

    // Puts a played sequence's children back at their starts without running
    // callbacks, latest first so the earliest start value is what shows.
    void Rewind(TweenCore& t)
    {
        if (!t.rendered)
            return;
        if (t.isSequence) {
            for (auto it = t.items.rbegin(); it != t.items.rend(); ++it)
                if (it->tween)
                    Rewind(*it->tween);
        } else if (t.startedUp) {
            // Cleared before ApplyAt, which would otherwise add the old loop count to an
            // Incremental tween.
            t.loopIdx = 0;
            ApplyAt(t, 0);
        }
        // The next Move treats the tween as new. startedUp and startFired stay set, so the
        // captured start value is kept and onStart does not run again.
        t.rendered = false;
        t.completed = false;
        t.loopIdx = 0;
        t.disp = 0;
        t.total = 0;
    }

    // Shows the position `to` of the current loop, coming from `from`;
    // a sequence runs the callbacks passed on the way.
    void Render(TweenCore& t, double from, double to, bool includeFrom)
    {
        if (!t.isSequence) {
            ApplyAt(t, to);
            return;
        }
        CheckLink(t);
        // The sequence's own ease bends its timeline: with InQuad over 4 s, a step from 2 to 3
        // becomes 1 to 2.25. The direction is chosen after this, so an overshooting ease can run
        // the children backwards while time goes forwards.
        if (t.ease != eEase::Linear && t.duration > 0) {
            from = t.duration * EaseValue(t.ease, static_cast<float>(from / t.duration));
            to = t.duration * EaseValue(t.ease, static_cast<float>(to / t.duration));
        }
        auto& items = t.items;
        if (to >= from) {
            for (size_t i = 0; i < items.size(); ++i) {
                auto& item = items[i];
                if (item.tween) {
                    double local = to - item.at;
                    // Children whose start has passed are driven each time, finished ones as well;
                    // Goto clamps them to their end. One that was already shown is also updated
                    // when the position falls before its start.
                    if (item.tween->rendered || local >= -kEpsilon)
                        Goto(*item.tween, std::max(0.0, local));
                } else if (item.callback) {
                    // The starting point is left out unless includeFrom is set, so a callback on a
                    // frame's edge runs once: at 0.5 it fires in the step 0 to 0.5 and not in 0.5
                    // to 1.
                    bool after = includeFrom ? item.at >= from - kEpsilon : item.at > from + kEpsilon;
                    if (after && item.at <= to + kEpsilon) {
                        auto fn = item.callback; // the callback may rebuild nothing, but may kill us
                        fn();
                    }
                }
                // A callback may have killed this sequence. The core is still there, because a
                // Busy scope is open, but no further item may run.
                if (t.state == TweenCore::eState::Killed)
                    return;
            }
        } else {
            // Walks from the last item to the first, so that where two children move the same
            // value, the earlier one has the final word. Children not yet shown have nothing to
            // undo.
            for (size_t n = items.size(); n-- > 0;) {
                auto& item = items[n];
                if (item.tween) {
                    if (item.tween->rendered)
                        Goto(*item.tween, std::max(0.0, to - item.at));
                } else if (item.callback) {
                    bool before = includeFrom ? item.at <= from + kEpsilon : item.at < from - kEpsilon;
                    if (before && item.at >= to - kEpsilon) {
                        auto fn = item.callback;
                        fn();
                    }
                }
                if (t.state == TweenCore::eState::Killed)
                    return;
            }
        }
    }

    // Moves from the position last shown to loop `idx` at `disp`, passing
    // through every loop boundary in between.
    void Move(TweenCore& t, int idx, double disp)
    {
        bool first = !t.rendered;
        int i0 = first ? 0 : t.loopIdx;
        double p0 = first ? StartDisp(t, 0) : t.disp;
        // Set before anything renders, so Adopt already refuses additions made from a callback of
        // this first step.
        t.rendered = true;
        auto enterLoop = [&t](int k) {
            t.loopIdx = k;
            // A restart jumps back; only sequences have anything to put back.
            if (t.isSequence && t.loopType != eLoopType::Yoyo)
                for (auto it = t.items.rbegin(); it != t.items.rend(); ++it)
                    if (it->tween)
                        Rewind(*it->tween);
        };
        if (idx == i0) {
            Render(t, p0, disp, first);
        } else if (idx > i0) {
            // Finishes the current loop before leaving it. With duration 1, a plain tween going
            // from 0.8 in loop 0 to 0.3 in loop 2 shows 1.0, fires onStepComplete once, then shows
            // 0.3; a sequence would also play loop 1 and fire twice.
            Render(t, p0, EndDisp(t, i0), first);
            Fire(t.onStepComplete);
            // A plain tween needs no pass through loops it skips entirely.
            for (int k = i0 + 1; k < idx && t.isSequence; ++k) {
                enterLoop(k);
                // After a restart, callbacks at time 0 are due again. At a Yoyo turn the previous
                // loop has just run those on the boundary, so they are left out.
                Render(t, StartDisp(t, k), EndDisp(t, k), t.loopType != eLoopType::Yoyo);
                Fire(t.onStepComplete);
            }
            enterLoop(idx);
            Render(t, StartDisp(t, idx), disp, t.loopType != eLoopType::Yoyo);
        } else {
            // Going backwards passes the same boundaries but fires no onStepComplete.
            Render(t, p0, StartDisp(t, i0), first);
            for (int k = i0 - 1; k > idx && t.isSequence; --k)
                Render(t, EndDisp(t, k), StartDisp(t, k), false);
            t.loopIdx = idx;
            Render(t, EndDisp(t, idx), disp, false);
        }
        t.loopIdx = idx;
        t.disp = disp;
    }

    // Shows the tween `total` seconds after it began (delay included).
    void Goto(TweenCore& t, double total)
    {
        // Infinite for an endless top-level tween, in which case the clamp below limits only the
        // lower side.
        double span = t.Span();
        total = std::clamp(total, 0.0, span);
        double e = total - t.delay;
        if (e < -kEpsilon) {
            // Inside the delay: only a tween played backwards has anything to undo.
            if (t.rendered && (t.loopIdx != 0 || t.disp != StartDisp(t, 0)))
                Move(t, 0, StartDisp(t, 0));
            t.total = total;
            t.completed = false;
            return;
        }
        e = std::max(0.0, e);
        // The start value is captured before onStart runs, so a change made by that callback does
        // not alter it.
        Startup(t);
        if (!t.startFired) {
            t.startFired = true;
            Fire(t.onStart);
            if (t.state == TweenCore::eState::Killed)
                return;
        }
        int loops = t.PlayedLoops();
        bool atEnd = false;
        int idx = 0;
        double local = 0;
        // Without a duration there is nothing to divide by: a finite tween goes to its last loop
        // and ends, an endless one stays in loop 0.
        if (t.duration <= 0) {
            idx = loops < 0 ? 0 : loops - 1;
            local = 0;
            atEnd = loops >= 0;
        } else {
            // With duration 0.5 and 3 loops, e = 1.2 gives loop 2 at 0.2. At e = 1.5 the index
            // would be 3, so it is held at loop 2 with local 0.5.
            idx = static_cast<int>(std::floor((e + kEpsilon) / t.duration));
            // The epsilon can round the index up just before a boundary, which would make this
            // difference slightly negative.
            local = std::max(0.0, e - idx * t.duration);
            if (loops >= 0 && idx >= loops) {
                idx = loops - 1;
                local = t.duration;
            }
            atEnd = loops >= 0 && e + kEpsilon >= t.duration * loops;
        }
        // On a Yoyo return of duration 0.5, local 0.2 shows position 0.3.
        double disp = Reversed(t, idx) ? t.duration - local : local;
        if (t.duration <= 0)
            disp = EndDisp(t, idx);
        Move(t, idx, disp);
        // Stored after Move, so Elapsed read from a step callback inside Move still gives the
        // previous time, while onUpdate sees the new one.
        t.total = total;
        if (t.state == TweenCore::eState::Killed)
            return;
        Fire(t.onUpdate);
        if (atEnd && !t.completed) {
            // Set before the callbacks, so later steps at the end, or a Complete call from
            // onComplete, do not run the completion again.
            t.completed = true;
            // The last loop ends here rather than at a boundary.
            Fire(t.onStepComplete);
            Fire(t.onComplete);
        } else if (!atEnd) {
            // Moving back from the end, as a sequence does with a child, lets the tween complete
            // once more.
            t.completed = false;
        }
    }

    // Ends the tween without onKill; its core is freed by the next ProcessPendingFree outside a
    // Busy scope.
    void SilentKill(TweenCore& t)
    {
        t.state = TweenCore::eState::Killed;
        R().pendingFree.push_back(&t);
    }

    // Runs `step` on a top-level tween; a lost target or a failing setter
    // ends the tween instead of the frame.
    template <class Step>
    void Guarded(TweenCore& t, Step&& step)
    {
        try {
            step();
        } catch (const TargetGone&) {
            if (t.state != TweenCore::eState::Killed)
                SilentKill(t);
        } catch (const std::exception& e) {
            if (!R().settings.safeMode)
                throw;
            Log::Warning(std::string("tween stopped after an error: ") + e.what());
            // KillCore and Tick mark the tween Killed before running onKill and queue it
            // themselves. Queueing it here as well would recycle one slot twice.
            if (t.state != TweenCore::eState::Killed)
                SilentKill(t);
        }
    }

    // Registers Tick once per scene. The root's token expires with its scene, and then the old
    // tweens are dropped and the system is added again.
    void EnsureSystem()
    {
        auto& r = R();
        Node* root = Engine::Instance().Root();
        if (r.systemHandle != 0 && !r.sceneToken.expired())
            return;
        // The engine was reset (a new scene, no systems): start over with it.
        if (r.systemHandle != 0)
            Tweens::Clear();
        r.sceneToken = root->AliveToken();
        r.systemHandle = Engine::Instance().AddSystem(eFramePhase::Update,
            [] { Tweens::Tick(Time::deltaTime, Time::unscaledDeltaTime); });
    }

    // Lets handle lookups and queries notice a replaced scene without waiting for the next Make;
    // clearing systemHandle makes that Make register Tick again.
    void AfterReset()
    {
        auto& r = R();
        if (r.systemHandle != 0 && r.sceneToken.expired()) {
            Tweens::Clear();
            r.systemHandle = 0;
        }
    }

    Vec3 LerpVec3(Vec3 a, Vec3 b, float t) { return { Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t) }; }
    // Overloads by value type, so the PropertyTween template can call one name for each of them.
    float LerpAny(float a, float b, float t) { return Lerp(a, b, t); }
    Vec2 LerpAny(Vec2 a, Vec2 b, float t) { return { Lerp(a.x, b.x, t), Lerp(a.y, b.y, t) }; }
    Vec3 LerpAny(Vec3 a, Vec3 b, float t) { return LerpVec3(a, b, t); }
    Color LerpAny(Color a, Color b, float t)
    {
        return { Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t) };
    }

} // namespace

double TweenCore::Span() const
{
    int played = PlayedLoops();
    if (played < 0)
        return std::numeric_limits<double>::infinity();
    // Delay 0.5, duration 1 and 3 loops give 3.5; the delay is waited once, not per loop.
    return delay + duration * played;
}

void Tweens::Setup(const Settings& settings)
{
    auto& r = R();
    r.settings = settings;
    // Switching recycling off frees the pooled cores but keeps their slots and generations, so old
    // handles stay invalid. New defaults reach only tweens made from now on.
    if (!settings.recycleTweens)
        for (uint32_t slot : r.freeSlots)
            r.slots[slot].core.reset();
}
const Tweens::Settings& Tweens::GetSettings() { return R().settings; }

TweenCore* Tweens::Resolve(uint32_t slot, uint32_t generation)
{
    auto& r = R();
    AfterReset();
    if (slot >= r.slots.size())
        return nullptr;
    Slot& s = r.slots[slot];
    // A killed core that is not yet recycled still resolves, so callbacks such as onKill can use
    // their own handle.
    if (s.generation != generation || !s.core || s.core->state == TweenCore::eState::Free)
        return nullptr;
    return s.core.get();
}

Tween Tweens::Make(bool sequence)
{
    EnsureSystem();
    auto& r = R();
    uint32_t slot;
    if (!r.freeSlots.empty()) {
        slot = r.freeSlots.back();
        r.freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(r.slots.size());
        r.slots.emplace_back();
    }
    // Taken after emplace_back, which may move the slots.
    Slot& s = r.slots[slot];
    if (!s.core)
        s.core = std::make_unique<TweenCore>();
    TweenCore& core = *s.core;
    core.slot = slot;
    core.generation = s.generation;
    core.isSequence = sequence;
    core.ease = r.settings.defaultEase;
    core.autoKill = r.settings.defaultAutoKill;
    core.state = TweenCore::eState::Active;
    // Tick compares this with the current frame, so a tween first advances on a later frame than
    // the one it was made in.
    core.createdFrame = Time::frameCount;
    r.active.push_back(slot);
    return Tween(slot, s.generation);
}

namespace {
    template <class T>
    Tween PropertyTween(Tween handle, TweenCore* core, std::function<T()> get, std::function<void(T)> set, T end, double duration)
    {
        struct Values {
            T start {};
            T end {};
        };
        // Shared by both lambdas: startup writes the start value that apply reads.
        auto values = std::make_shared<Values>();
        values->end = end;
        core->duration = std::max(0.0, duration);
        // Runs on the first step, not on creation, so a delayed tween starts from whatever the
        // value is when the delay ends.
        core->startup = [values, get] {
            if (get)
                values->start = get();
        };
        core->apply = [values, set](float p) {
            if (set)
                set(LerpAny(values->start, values->end, p));
        };
        return handle;
    }
}

#define DS_TWEEN_TO(T)                                                                              \
    Tween Tweens::To(std::function<T()> get, std::function<void(T)> set, T end, double duration)   \
    {                                                                                               \
        Tween handle = Make(false);                                                                 \
        return PropertyTween<T>(handle, handle.Core(), std::move(get), std::move(set), end, duration); \
    }
DS_TWEEN_TO(float)
DS_TWEEN_TO(Vec2)
DS_TWEEN_TO(Vec3)
DS_TWEEN_TO(Color)
#undef DS_TWEEN_TO

Tween Tweens::To(float* value, float end, double duration)
{
    // The raw pointer is used on each step and carries no link, so the variable must outlive the
    // tween or the tween be killed first. As it is also the target, Kill(value) finds it.
    return To(std::function<float()>([value] { return *value; }), std::function<void(float)>([value](float v) { *value = v; }), end, duration)
        .SetTarget(value);
}

Tween Tweens::To(Vec2* value, Vec2 end, double duration)
{
    return To(std::function<Vec2()>([value] { return *value; }), std::function<void(Vec2)>([value](Vec2 v) { *value = v; }), end, duration)
        .SetTarget(value);
}

Tween Tweens::To(Color* value, Color end, double duration)
{
    return To(std::function<Color()>([value] { return *value; }), std::function<void(Color)>([value](Color v) { *value = v; }), end, duration)
        .SetTarget(value);
}

Sequence Tweens::NewSequence()
{
    Tween handle = Make(true);
    return Sequence(handle.mSlot, handle.mGeneration);
}

Tween Tweens::Shake(std::function<Vec2()> get, std::function<void(Vec2)> set, double duration, Vec2 strength,
    int vibrato, float randomness, bool snapping, bool fadeOut)
{
    Tween handle = Make(false);
    TweenCore* core = handle.Core();
    core->duration = std::max(0.0, duration);
    // A shake keeps its own pace along its path; easing the whole would bunch the shakes.
    core->ease = eEase::Linear;
    struct State {
        Vec2 origin {};
        ShakePath path;
    };
    auto state = std::make_shared<State>();
    // Drawn when the shake is made, while the path is built on the first step; the order of Shake
    // calls therefore decides which seed each one gets.
    uint32_t seed = R().random();
    core->startup = [state, get, duration, strength, vibrato, randomness, fadeOut, seed] {
        if (get)
            state->origin = get();
        state->path = ShakePath::Make(duration, strength, vibrato, randomness, fadeOut, seed);
    };
    core->apply = [state, set, snapping](float p) {
        Vec2 v = state->origin + state->path.At(p);
        // Rounds the sum of origin and offset, not the offset alone.
        if (snapping)
            v = { std::round(v.x), std::round(v.y) };
        if (set)
            set(v);
    };
    return handle;
}

Tween Tweens::AnchorPos(Node* node, Vec2 end, double duration)
{
    // The lambdas hold the bare node pointer. In safe mode the link is checked before they run,
    // which ends the tween once the node is gone.
    return To(std::function<Vec2()>([node] { return node->Rect().anchoredPosition; }),
        std::function<void(Vec2)>([node](Vec2 v) { node->Rect().anchoredPosition = v; }), end, duration)
        .SetTarget(node)
        .SetLink(node);
}

Tween Tweens::AnchorPosX(Node* node, float end, double duration)
{
    // Writes x alone, so it can run beside AnchorPosY on the same node.
    return To(std::function<float()>([node] { return node->Rect().anchoredPosition.x; }),
        std::function<void(float)>([node](float v) { node->Rect().anchoredPosition.x = v; }), end, duration)
        .SetTarget(node)
        .SetLink(node);
}

Tween Tweens::AnchorPosY(Node* node, float end, double duration)
{
    return To(std::function<float()>([node] { return node->Rect().anchoredPosition.y; }),
        std::function<void(float)>([node](float v) { node->Rect().anchoredPosition.y = v; }), end, duration)
        .SetTarget(node)
        .SetLink(node);
}

Tween Tweens::Scale(Node* node, Vec2 end, double duration)
{
    return To(std::function<Vec2()>([node] { return node->Rect().localScale; }),
        std::function<void(Vec2)>([node](Vec2 v) { node->Rect().localScale = v; }), end, duration)
        .SetTarget(node)
        .SetLink(node);
}

Tween Tweens::Rotate(Node* node, float degrees, double duration)
{
    // Degrees are blended as plain numbers, not along the shorter way: 350 to 10 turns back
    // through 180.
    return To(std::function<float()>([node] { return node->Rect().localRotation; }),
        std::function<void(float)>([node](float v) { node->Rect().localRotation = v; }), degrees, duration)
        .SetTarget(node)
        .SetLink(node);
}

Tween Tweens::ShakeAnchorPos(Node* node, double duration, Vec2 strength, int vibrato, float randomness, bool snapping, bool fadeOut)
{
    // Each step writes the captured origin plus an offset, so position changes made by others
    // meanwhile are overwritten.
    return Shake([node] { return node->Rect().anchoredPosition; }, [node](Vec2 v) { node->Rect().anchoredPosition = v; },
        duration, strength, vibrato, randomness, snapping, fadeOut)
        .SetTarget(node)
        .SetLink(node);
}

void Tweens::KillCore(TweenCore& core, bool complete)
{
    if (core.state != TweenCore::eState::Active || core.nested)
        return;
    {
        Busy busy;
        // An endless tween has no end to jump to and is simply killed.
        if (complete && core.PlayedLoops() >= 0 && !core.completed)
            Guarded(core, [&core] { Goto(core, core.Span()); });
        // Checked again because a callback or an error during the jump may already have killed and
        // queued it.
        if (core.state == TweenCore::eState::Active) {
            // Set before onKill, so a Kill made from that callback returns at once.
            core.state = TweenCore::eState::Killed;
            Guarded(core, [&core] { Fire(core.onKill); });
            R().pendingFree.push_back(&core);
        }
    }
    ProcessPendingFree();
}

void Tweens::CompleteCore(TweenCore& core)
{
    if (core.state != TweenCore::eState::Active || core.nested || core.PlayedLoops() < 0)
        return;
    {
        Busy busy;
        if (!core.completed)
            Guarded(core, [&core] { Goto(core, core.Span()); });
    }
    // KillCore may recycle the core, so it must not be touched afterwards. The call below covers a
    // tween that was killed during the jump itself.
    if (core.state == TweenCore::eState::Active && core.autoKill)
        KillCore(core, false);
    ProcessPendingFree();
}

void Tweens::RestartCore(TweenCore& core)
{
    if (core.state != TweenCore::eState::Active || core.nested)
        return;
    Busy busy;
    Guarded(core, [&core] {
        // A sequence is put back by Rewind, which runs no callbacks; a plain tween moves back to
        // the start of loop 0. The captured start value is kept in both cases, and the delay is
        // waited again.
        if (core.isSequence)
            Rewind(core);
        else if (core.rendered)
            Move(core, 0, StartDisp(core, 0));
        core.rendered = false;
        core.completed = false;
        core.total = 0;
        core.loopIdx = 0;
        core.disp = 0;
    });
    core.paused = false;
}

bool Tweens::Adopt(TweenCore& sequence, TweenCore& child)
{
    if (&sequence == &child || child.nested || child.rendered || child.state != TweenCore::eState::Active) {
        Log::Warning("a tween that already plays or belongs to a sequence cannot be added to one");
        return false;
    }
    if (sequence.rendered) {
        Log::Warning("a sequence cannot grow once it plays");
        return false;
    }
    child.nested = true;
    child.owner = &sequence;
    child.paused = false;
    // Off the active list, the child gets its time from the sequence alone; left on it, Tick and
    // queries would still meet it.
    std::erase(R().active, child.slot);
    return true;
}

namespace {
    // Works on a copy of the active list, because the action may kill, recycle or create tweens.
    // Each slot's state is checked when its turn comes, so one killed by an earlier action is
    // passed over.
    template <class Pred>
    int ForEachTop(Pred&& pred, const std::function<void(TweenCore&)>& action)
    {
        auto& r = R();
        AfterReset();
        auto snapshot = r.active;
        int n = 0;
        for (uint32_t slot : snapshot) {
            auto& s = r.slots[slot];
            if (!s.core || s.core->state != TweenCore::eState::Active || s.core->nested)
                continue;
            if (!pred(*s.core))
                continue;
            ++n;
            action(*s.core);
        }
        return n;
    }
}

int Tweens::Kill(const void* target, bool complete)
{
    // A null target matches the tweens that were given none.
    return ForEachTop([target](TweenCore& c) { return c.target == target; }, [complete](TweenCore& c) { KillCore(c, complete); });
}

int Tweens::KillById(const std::string& id, bool complete)
{
    return ForEachTop([&id](TweenCore& c) { return c.id == id; }, [complete](TweenCore& c) { KillCore(c, complete); });
}

int Tweens::KillAll(bool complete)
{
    return ForEachTop([](TweenCore&) { return true; }, [complete](TweenCore& c) { KillCore(c, complete); });
}

int Tweens::Complete(const void* target)
{
    // The result counts matches, including endless tweens, which CompleteCore leaves running.
    return ForEachTop([target](TweenCore& c) { return c.target == target; }, [](TweenCore& c) { CompleteCore(c); });
}

bool Tweens::IsTweening(const void* target)
{
    // A tween still waiting in its delay counts; a paused or finished one does not.
    return ForEachTop([target](TweenCore& c) { return c.target == target && !c.paused && !c.completed; },
               [](TweenCore&) { })
        > 0;
}

int Tweens::ActiveCount()
{
    return ForEachTop([](TweenCore&) { return true; }, [](TweenCore&) { });
}

int Tweens::PooledCount()
{
    auto& r = R();
    int n = 0;
    for (uint32_t slot : r.freeSlots)
        if (r.slots[slot].core)
            ++n;
    return n;
}

void Tweens::SetRandomSeed(uint32_t seed) { R().random.seed(seed); }

void Tweens::Tick(double scaledDelta, double unscaledDelta)
{
    auto& r = R();
    {
        Busy busy;
        // Tweens made during this tick wait for the next one.
        size_t count = r.active.size();
        // The size is checked again on each round because a callback may add a listed tween to a
        // sequence, which shortens the list.
        for (size_t i = 0; i < count && i < r.active.size(); ++i) {
            auto& s = r.slots[r.active[i]];
            if (!s.core)
                continue;
            // Callbacks may grow the slot vector and move its entries, so from here on only the
            // core is used, not the slot.
            TweenCore& t = *s.core;
            if (t.state != TweenCore::eState::Active || t.nested || t.paused)
                continue;
            // Finished and kept alive: it rests until restarted, killed or set to auto-kill.
            if (t.completed && !t.autoKill)
                continue;
            if (t.createdFrame == Time::frameCount)
                continue;
            double dt = t.clock == eTweenClock::Unscaled ? unscaledDelta : scaledDelta;
            Guarded(t, [&t, dt] { Goto(t, t.total + dt); });
            if (t.state == TweenCore::eState::Active && t.completed && t.autoKill) {
                t.state = TweenCore::eState::Killed;
                Guarded(t, [&t] { Fire(t.onKill); });
                r.pendingFree.push_back(&t);
            }
        }
    }
    ProcessPendingFree();
}

// Drops all top-level tweens without running onKill; nested ones go when their sequence is
// recycled. Called during a tick, it leaves the cores queued until the tick is over.
void Tweens::Clear()
{
    auto& r = R();
    for (uint32_t slot : r.active) {
        auto& s = r.slots[slot];
        if (s.core && s.core->state == TweenCore::eState::Active && !s.core->nested) {
            s.core->state = TweenCore::eState::Killed;
            r.pendingFree.push_back(s.core.get());
        }
    }
    ProcessPendingFree();
    r.active.clear();
}

} // namespace engine
