#pragma once

namespace engine {

// Where content sits inside a rectangle: text in a label, children in a layout group.
enum class eAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// 0 left, 0.5 centre, 1 right.
constexpr float HorizontalFraction(eAlignment a) { return static_cast<int>(a) % 3 * 0.5f; }
// 0 top, 0.5 middle, 1 bottom (measured downwards from the top).
constexpr float VerticalFraction(eAlignment a) { return static_cast<int>(a) / 3 * 0.5f; }

} // namespace engine
