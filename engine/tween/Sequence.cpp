/*
 * Builds the timeline that Tweens later plays. Each edit fetches the live core through Editable,
 * does nothing if there is none, and records an item or moves the end of the timeline. Two marks
 * carry the building state: duration, where Append adds, and lastInsertAt, where Join adds.
 * Changes are refused once the sequence has rendered.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>

#include "engine/tween/Tweens.h"

namespace engine {

TweenCore* Sequence::Editable() const
{
    TweenCore* c = Core();
    return c && c->isSequence && c->state == TweenCore::eState::Active ? c : nullptr;
}

Sequence& Sequence::Insert(double seconds, Tween tween)
{
    TweenCore* seq = Editable();
    TweenCore* child = tween.Core();
    if (!seq || !child || !Tweens::Adopt(*seq, *child))
        return *this;
    seconds = std::max(0.0, seconds);
    seq->items.push_back({ seconds, child, nullptr });
    seq->lastInsertAt = seconds;
    // Adopt has already marked the child as nested, so Span counts an endless child as one loop.
    // Span is read once, here: set the child's delay and loops before adding it. A child of delay
    // 0.5 and duration 1 inserted at 1.5 ends at 3.
    seq->duration = std::max(seq->duration, seconds + child->Span());
    return *this;
}

Sequence& Sequence::Append(Tween tween)
{
    if (TweenCore* seq = Editable())
        Insert(seq->duration, tween);
    return *this;
}

Sequence& Sequence::Join(Tween tween)
{
    if (TweenCore* seq = Editable())
        Insert(seq->lastInsertAt, tween);
    return *this;
}

Sequence& Sequence::AppendInterval(double seconds)
{
    // Moves the end but not lastInsertAt, so a Join after an interval still lines up with the last
    // tween.
    if (TweenCore* seq = Editable(); seq && !seq->rendered)
        seq->duration += std::max(0.0, seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(double seconds)
{
    TweenCore* seq = Editable();
    if (!seq || seq->rendered)
        return *this;
    seconds = std::max(0.0, seconds);
    for (auto& item : seq->items)
        item.at += seconds;
    seq->duration += seconds;
    // Shifted along with the items, so that a later Join still meets the tween it refers to.
    seq->lastInsertAt += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn)
{
    if (TweenCore* seq = Editable())
        InsertCallback(seq->duration, std::move(fn));
    return *this;
}

Sequence& Sequence::InsertCallback(double seconds, std::function<void()> fn)
{
    TweenCore* seq = Editable();
    if (!seq || seq->rendered || !fn)
        return *this;
    seconds = std::max(0.0, seconds);
    // lastInsertAt stays as it was: Join looks back past callbacks to the last tween.
    seq->items.push_back({ seconds, nullptr, std::move(fn) });
    seq->duration = std::max(seq->duration, seconds);
    return *this;
}

} // namespace engine
