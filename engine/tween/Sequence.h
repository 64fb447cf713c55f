#pragma once
#include <functional>

#include "engine/tween/Tween.h"

namespace engine {

// A timeline of tweens, intervals and callbacks played as one tween. A tween
// added here belongs to the sequence from then on: it is not played on its
// own, and killing the sequence kills it. Build it before its first frame.
class Sequence : public Tween {
public:
    Sequence() = default;

    // At the current end of the timeline.
    Sequence& Append(Tween tween);
    // At `seconds` from the start, overlapping whatever is there.
    Sequence& Insert(double seconds, Tween tween);
    // At the same time as the tween added last.
    Sequence& Join(Tween tween);
    Sequence& AppendInterval(double seconds);
    // Shifts everything already added later by `seconds`.
    Sequence& PrependInterval(double seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(double seconds, std::function<void()> fn);

private:
    friend class Tweens;
    using Tween::Tween;
    TweenCore* Editable() const;
};

} // namespace engine
