#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/tween/Ease.h"

namespace engine {

// How a looping tween starts its next loop: from the beginning, by playing
// back towards the start, or (a property tween) going on from where the last
// loop ended by the same change again, as an endless spin adds up. A sequence
// treats Incremental as Restart.
enum class eLoopType { Restart, Yoyo, Incremental };

// Which clock drives a tween: game time (scaled by Time::timeScale) or real time.
enum class eTweenClock { Scaled, Unscaled };

// The state of one tween or sequence, owned and recycled by Tweens. Client
// code holds a Tween handle instead, which notices when the state was reused.
struct TweenCore {
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool isSequence = false;

    double duration = 0;
    double delay = 0;
    int loops = 1; // -1: without end
    eLoopType loopType = eLoopType::Restart;
    eEase ease = eEase::Linear;
    bool autoKill = true;
    eTweenClock clock = eTweenClock::Scaled;
    const void* target = nullptr;
    std::string id;
    std::weak_ptr<void> link;
    bool linked = false;

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

    // A property tween captures its start value on its first step and applies
    // eased progress 0..1 afterwards.
    std::function<void()> startup;
    std::function<void(float)> apply;

    struct Item {
        double at = 0;
        TweenCore* tween = nullptr;
        std::function<void()> callback;
    };
    std::vector<Item> items;
    double lastInsertAt = 0;

    enum class eState { Free, Active, Killed };
    eState state = eState::Free;
    bool nested = false;
    bool paused = false;
    bool startedUp = false;
    bool startFired = false;
    bool rendered = false;
    bool completed = false;
    TweenCore* owner = nullptr;
    double total = 0; // time since the tween began, delay included
    int loopIdx = 0;
    double disp = 0; // last position shown within its loop
    uint64_t createdFrame = 0;

    // Loops of a tween inside a sequence: one when it would never end.
    int PlayedLoops() const { return loops < 0 ? (nested ? 1 : -1) : (loops == 0 ? 1 : loops); }
    // Delay plus every loop; infinite for a top-level tween without end.
    double Span() const;
};

} // namespace engine
