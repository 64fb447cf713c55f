#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace engine {

class Node;

// Makes, plays and recycles every tween. Tweens advance once per frame on the
// main thread, in the engine's Update phase (after the components' steps), on
// game time unless a tween is set to the unscaled clock. A tween made during
// a frame starts counting from the next frame, as a step's wait does.
class Tweens {
public:
    struct Settings {
        bool recycleTweens = true;
        // Kill a tween silently when its linked object is gone or its setter fails.
        bool safeMode = true;
        eEase defaultEase = eEase::Linear;
        bool defaultAutoKill = true;
    };
    static void Setup(const Settings& settings);
    static const Settings& GetSettings();

    // A property between its value when the tween starts (after any delay)
    // and `end`.
    static Tween To(std::function<float()> get, std::function<void(float)> set, float end, double duration);
    static Tween To(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end, double duration);
    static Tween To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, double duration);
    static Tween To(std::function<Color()> get, std::function<void(Color)> set, Color end, double duration);
    static Tween To(float* value, float end, double duration);
    static Tween To(Vec2* value, Vec2 end, double duration);
    static Tween To(Color* value, Color end, double duration);

    static Sequence NewSequence();

    // Shakes a position around its value at the start and returns it there.
    // `vibrato`: shakes per second; `randomness` (0..180 degrees): how far
    // each direction may stray from the opposite of the last; `snapping`
    // keeps whole units; `fadeOut` shrinks the shakes towards the end.
    static Tween Shake(std::function<Vec2()> get, std::function<void(Vec2)> set, double duration, Vec2 strength,
        int vibrato = 10, float randomness = 90, bool snapping = false, bool fadeOut = true);

    // Shortcuts on a node's rectangle transform, targeted at and linked to the node.
    static Tween AnchorPos(Node* node, Vec2 end, double duration);
    static Tween AnchorPosX(Node* node, float end, double duration);
    static Tween AnchorPosY(Node* node, float end, double duration);
    static Tween Scale(Node* node, Vec2 end, double duration);
    static Tween Rotate(Node* node, float degrees, double duration);
    static Tween ShakeAnchorPos(Node* node, double duration, Vec2 strength, int vibrato = 10, float randomness = 90,
        bool snapping = false, bool fadeOut = true);

    // Each returns how many top-level tweens it affected.
    static int Kill(const void* target, bool complete = false);
    static int KillById(const std::string& id, bool complete = false);
    static int KillAll(bool complete = false);
    static int Complete(const void* target);
    static bool IsTweening(const void* target);
    static int ActiveCount();
    // Recycled states waiting for reuse.
    static int PooledCount();

    // Shakes draw from this generator; tests fix it.
    static void SetRandomSeed(uint32_t seed);

    // Advances every tween; the engine system calls it each frame.
    static void Tick(double scaledDelta, double unscaledDelta);
    // Drops every tween without callbacks.
    static void Clear();

private:
    friend class Tween;
    friend class Sequence;
    static TweenCore* Resolve(uint32_t slot, uint32_t generation);
    static Tween Make(bool sequence);
    static void KillCore(TweenCore& core, bool complete);
    static void CompleteCore(TweenCore& core);
    static void RestartCore(TweenCore& core);
    static bool Adopt(TweenCore& sequence, TweenCore& child);
};

} // namespace engine
