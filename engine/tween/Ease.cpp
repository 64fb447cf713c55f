/*
 * Computes easing curves from a small set of "in" shapes. EaseValue settles both ends first, then
 * picks a shape and passes it as it is, or through Out or InOut, which derive the other two
 * variants by mirroring. Bounce goes the other way round: its "out" curve is the one written down.
 * Nothing here keeps state.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
    constexpr float kPi = 3.14159265358979f;
    constexpr float kBack = 1.70158f;

    // Four parabolas that meet at height 1. The first reaches 1 at t = 1/2.75; the later ones dip
    // to 0.75, 0.9375 and 0.984375 before coming back to 1.
    float OutBounce(float t)
    {
        constexpr float n = 7.5625f, d = 2.75f;
        if (t < 1 / d)
            return n * t * t;
        if (t < 2 / d) {
            t -= 1.5f / d;
            return n * t * t + 0.75f;
        }
        if (t < 2.5f / d) {
            t -= 2.25f / d;
            return n * t * t + 0.9375f;
        }
        t -= 2.625f / d;
        return n * t * t + 0.984375f;
    }

    // Symmetric in/out built from an "in" curve.
    template <class In>
    float InOut(float t, In in)
    {
        // With a square curve, t = 0.75 gives 1 - in(0.5) / 2 = 0.875, the mirror of 0.125 at t =
        // 0.25.
        return t < 0.5f ? in(t * 2) / 2 : 1 - in((1 - t) * 2) / 2;
    }
    template <class In>
    float Out(float t, In in)
    {
        // Turns the curve by half a circle: a square at t = 0.25 gives 1 - 0.75² = 0.4375.
        return 1 - in(1 - t);
    }
}

float EaseValue(eEase ease, float t)
{
    // Answering the ends here makes them exact; the expo formula, for one, would start at 2^-10
    // instead of 0.
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    auto power = [](int n) { return [n](float x) { return std::pow(x, static_cast<float>(n)); }; };
    auto sine = [](float x) { return 1 - std::cos(x * kPi / 2); };
    auto expo = [](float x) { return x <= 0 ? 0.0f : std::pow(2.0f, 10 * x - 10); };
    auto circ = [](float x) { return 1 - std::sqrt(std::max(0.0f, 1 - x * x)); };
    // Below zero until x passes kBack / (kBack + 1), about 0.63, then climbs to 1.
    auto back = [](float x) { return x * x * ((kBack + 1) * x - kBack); };
    // The phase is chosen so that x = 1 gives -sin(-π/2) = 1 while the swings grow towards the
    // end.
    auto elastic = [](float x) {
        return -std::pow(2.0f, 10 * x - 10) * std::sin((x * 10 - 10.75f) * (2 * kPi / 3));
    };
    auto bounce = [](float x) { return 1 - OutBounce(1 - x); };
    switch (ease) {
    case eEase::Linear: return t;
    case eEase::InSine: return sine(t);
    case eEase::OutSine: return Out(t, sine);
    case eEase::InOutSine: return InOut(t, sine);
    case eEase::InQuad: return power(2)(t);
    case eEase::OutQuad: return Out(t, power(2));
    case eEase::InOutQuad: return InOut(t, power(2));
    case eEase::InCubic: return power(3)(t);
    case eEase::OutCubic: return Out(t, power(3));
    case eEase::InOutCubic: return InOut(t, power(3));
    case eEase::InQuart: return power(4)(t);
    case eEase::OutQuart: return Out(t, power(4));
    case eEase::InOutQuart: return InOut(t, power(4));
    case eEase::InQuint: return power(5)(t);
    case eEase::OutQuint: return Out(t, power(5));
    case eEase::InOutQuint: return InOut(t, power(5));
    case eEase::InExpo: return expo(t);
    case eEase::OutExpo: return Out(t, expo);
    case eEase::InOutExpo: return InOut(t, expo);
    case eEase::InCirc: return circ(t);
    case eEase::OutCirc: return Out(t, circ);
    case eEase::InOutCirc: return InOut(t, circ);
    case eEase::InBack: return back(t);
    case eEase::OutBack: return Out(t, back);
    case eEase::InOutBack: return InOut(t, back);
    case eEase::InElastic: return elastic(t);
    case eEase::OutElastic: return Out(t, elastic);
    case eEase::InOutElastic: return InOut(t, elastic);
    case eEase::InBounce: return bounce(t);
    case eEase::OutBounce: return OutBounce(t);
    case eEase::InOutBounce: return InOut(t, bounce);
    }
    // A value outside the enumerators plays as linear.
    return t;
}

} // namespace engine
