/*
 * Implements the handle side of tweens. Each call looks its state up afresh through Core, so a
 * handle whose tween was recycled finds nothing and falls back to a neutral answer or no action.
 * Setters write straight into the shared core and return the handle for chaining. Whatever has to
 * move, end or rewind a tween is passed on to Tweens, which owns the state.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/tween/Tweens.h"

namespace engine {

TweenCore* Tween::Core() const { return Tweens::Resolve(mSlot, mGeneration); }

// A finished tween that is not auto-killed still counts as active; one that was killed does not,
// even while its core waits to be recycled.
bool Tween::IsActive() const
{
    TweenCore* c = Core();
    return c && c->state == TweenCore::eState::Active;
}

bool Tween::IsPlaying() const
{
    TweenCore* c = Core();
    return c && c->state == TweenCore::eState::Active && !c->paused && !c->completed;
}

bool Tween::IsComplete() const
{
    TweenCore* c = Core();
    // The state is not checked, so this still answers true inside onKill of a tween that ran to
    // its end.
    return c && c->completed;
}

double Tween::Elapsed() const
{
    TweenCore* c = Core();
    // total includes the delay, so the difference is negative while waiting and is shown as 0.
    return c ? std::max(0.0, c->total - c->delay) : 0;
}

double Tween::Duration(bool includeLoops) const
{
    TweenCore* c = Core();
    if (!c)
        return 0;
    return includeLoops ? c->Span() - c->delay : c->duration;
}

int Tween::CompletedLoops() const
{
    TweenCore* c = Core();
    if (!c || !c->rendered)
        return 0;
    // loopIdx equals the loops finished while playing, but stays on the last index at the end:
    // with 3 loops it stops at 2, and 3 is returned.
    return c->completed ? c->PlayedLoops() : c->loopIdx;
}

Tween& Tween::SetEase(eEase ease)
{
    if (auto* c = Core())
        c->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(double seconds)
{
    // Locked after the first render, because Goto works out the position as total - delay and a
    // new delay would make the tween jump.
    if (auto* c = Core(); c && !c->rendered)
        c->delay = std::max(0.0, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, eLoopType type)
{
    if (auto* c = Core(); c && !c->rendered) {
        // Any negative count becomes -1, and 0 becomes 1.
        c->loops = loops < 0 ? -1 : std::max(1, loops);
        c->loopType = type;
    }
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill)
{
    // Turning this on for a finished tween lets the next Tick that reaches it kill it.
    if (auto* c = Core())
        c->autoKill = autoKill;
    return *this;
}

Tween& Tween::SetClock(eTweenClock clock)
{
    if (auto* c = Core())
        c->clock = clock;
    return *this;
}

Tween& Tween::SetTarget(const void* target)
{
    if (auto* c = Core())
        c->target = target;
    return *this;
}

Tween& Tween::SetId(std::string id)
{
    if (auto* c = Core())
        c->id = std::move(id);
    return *this;
}

Tween& Tween::SetLink(const Node* node) { return node ? SetLink(node->AliveToken()) : *this; }

Tween& Tween::SetLink(const Component* component) { return component ? SetLink(component->AliveToken()) : *this; }

Tween& Tween::SetLink(std::weak_ptr<void> alive)
{
    if (auto* c = Core()) {
        c->link = std::move(alive);
        // An empty weak_ptr also reports itself expired, so this flag is what tells "no link" from
        // "linked object gone".
        c->linked = true;
    }
    return *this;
}

// Each setter replaces the callback set before; they do not add up.
#define DS_TWEEN_CALLBACK(Name, field)             \
    Tween& Tween::Name(std::function<void()> fn)   \
    {                                              \
        if (auto* c = Core())                      \
            c->field = std::move(fn);              \
        return *this;                              \
    }
DS_TWEEN_CALLBACK(OnStart, onStart)
DS_TWEEN_CALLBACK(OnUpdate, onUpdate)
DS_TWEEN_CALLBACK(OnStepComplete, onStepComplete)
DS_TWEEN_CALLBACK(OnComplete, onComplete)
DS_TWEEN_CALLBACK(OnKill, onKill)
#undef DS_TWEEN_CALLBACK

void Tween::Kill(bool complete)
{
    if (auto* c = Core())
        Tweens::KillCore(*c, complete);
}

void Tween::Complete()
{
    if (auto* c = Core())
        Tweens::CompleteCore(*c);
}

void Tween::Pause()
{
    // A nested tween is moved by its sequence, which does not look at paused, so it is left alone.
    if (auto* c = Core(); c && !c->nested)
        c->paused = true;
}

void Tween::Play()
{
    if (auto* c = Core(); c && !c->nested)
        c->paused = false;
}

void Tween::Restart()
{
    if (auto* c = Core())
        Tweens::RestartCore(*c);
}

} // namespace engine
