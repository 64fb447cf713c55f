/*
 * Precomputes a shake as a list of offsets and reads it back by linear interpolation. Make draws
 * all random numbers up front from the given seed, and At then turns progress into a place between
 * two neighbouring points.
 */
#include "engine/tween/ShakePath.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace engine {

ShakePath ShakePath::Make(double duration, Vec2 strength, int vibrato, float randomness, bool fadeOut, uint32_t seed)
{
    constexpr float kPi = 3.14159265358979f;
    ShakePath path;
    // vibrato is shakes per second: 10 over 0.5 s gives 5 shakes, or 7 points with the two at
    // rest. There is at least one shake, even for zero or negative input.
    int shakes = std::max(1, static_cast<int>(std::lround(std::max(0, vibrato) * std::max(0.0, duration))));
    randomness = std::clamp(randomness, 0.0f, 180.0f);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-randomness, randomness);
    std::uniform_real_distribution<float> first(0, 360);
    path.mPoints.reserve(shakes + 2);
    path.mPoints.push_back({});
    float angle = first(random);
    for (int i = 0; i < shakes; ++i) {
        // Each shake swings roughly opposite to the last, by up to `randomness`.
        if (i > 0)
            angle += 180 + spread(random);
        // With 5 shakes the fading scales are 1, 0.8, 0.6, 0.4 and 0.2.
        float scale = fadeOut ? 1.0f - static_cast<float>(i) / shakes : 1.0f;
        float rad = angle * kPi / 180;
        path.mPoints.push_back({ std::cos(rad) * strength.x * scale, std::sin(rad) * strength.y * scale });
    }
    path.mPoints.push_back({});
    return path;
}

Vec2 ShakePath::At(float p) const
{
    if (mPoints.size() < 2 || p <= 0 || p >= 1)
        return {};
    // With 7 points there are 6 segments, so p = 0.25 gives f = 1.5, halfway between points 1 and
    // 2.
    float f = p * static_cast<float>(mPoints.size() - 1);
    size_t i = static_cast<size_t>(f);
    // Rounding can lift f to the last index when p is just below 1; there is no next point to
    // blend with then.
    if (i + 1 >= mPoints.size())
        return mPoints.back();
    float t = f - static_cast<float>(i);
    const Vec2& a = mPoints[i];
    const Vec2& b = mPoints[i + 1];
    return { Lerp(a.x, b.x, t), Lerp(a.y, b.y, t) };
}

} // namespace engine
