#pragma once

namespace engine {

// Shape of a tween's progress over its duration. Linear is the default; the
// panels' fades and slides rely on it.
enum class eEase {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// Maps linear progress t (0..1) to eased progress; 0 and 1 map to themselves.
// Back and elastic shapes overshoot between the ends.
float EaseValue(eEase ease, float t);

} // namespace engine
