#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/tween/TweenCore.h"

namespace engine {

class Node;
class Component;

// A handle on a running tween or sequence, made by Tweens. It is cheap to
// copy and safe to keep: once the tween is killed and its state recycled for
// another, every call on an old handle does nothing.
class Tween {
public:
    Tween() = default;

    bool IsActive() const;
    bool IsPlaying() const;
    bool IsComplete() const;
    explicit operator bool() const { return IsActive(); }
    // Seconds played since the start, the delay not counted.
    double Elapsed() const;
    // One loop, or the whole play with every loop (infinite without end).
    double Duration(bool includeLoops = true) const;
    int CompletedLoops() const;

    Tween& SetEase(eEase ease);
    Tween& SetDelay(double seconds);
    // loops -1 plays without end.
    Tween& SetLoops(int loops, eLoopType type = eLoopType::Restart);
    // A tween that is not auto-killed stays at its end, alive, until killed.
    Tween& SetAutoKill(bool autoKill);
    Tween& SetClock(eTweenClock clock);
    // What Tweens::Kill(target) matches; usually the object being animated.
    Tween& SetTarget(const void* target);
    Tween& SetId(std::string id);
    // In safe mode a tween whose linked object is gone is killed silently,
    // without running any of its callbacks.
    Tween& SetLink(const Node* node);
    Tween& SetLink(const Component* component);
    Tween& SetLink(std::weak_ptr<void> alive);

    Tween& OnStart(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);
    Tween& OnStepComplete(std::function<void()> fn);
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnKill(std::function<void()> fn);

    // Stops the tween for good; with `complete` it first jumps to its end and
    // runs its completion. Has no effect on a tween inside a sequence.
    void Kill(bool complete = false);
    // Jumps to the end and completes (auto-killed unless told otherwise).
    // Does nothing to a tween that never ends.
    void Complete();
    void Pause();
    void Play();
    // Back to the start (its delay included), playing.
    void Restart();

    bool operator==(const Tween& o) const { return mSlot == o.mSlot && mGeneration == o.mGeneration; }

protected:
    friend class Tweens;
    friend class Sequence;
    Tween(uint32_t slot, uint32_t generation)
        : mSlot(slot), mGeneration(generation)
    {
    }
    // The state while this handle's tween lives; none afterwards.
    TweenCore* Core() const;

    uint32_t mSlot = UINT32_MAX;
    uint32_t mGeneration = 0;
};

} // namespace engine
