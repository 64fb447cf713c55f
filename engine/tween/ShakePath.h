#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// The offsets a shake passes through, from rest back to rest; made once when
// the shake starts so a frame only interpolates.
class ShakePath {
public:
    static ShakePath Make(double duration, Vec2 strength, int vibrato, float randomness, bool fadeOut, uint32_t seed);

    // Offset at linear progress p (0..1); zero at both ends.
    Vec2 At(float p) const;
    const std::vector<Vec2>& Points() const { return mPoints; }

private:
    std::vector<Vec2> mPoints; // evenly spaced in time, first and last at rest
};

} // namespace engine
