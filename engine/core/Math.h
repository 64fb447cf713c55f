/*
 * Small value types for points, colours, rectangles and 2-D transforms, passed by value and
 * holding no shared state. Affine2 maps Vec2 points and turns a Rect into the bounds of its moved
 * corners. Color does the arithmetic in floats, and Color32 is its rounded 8-bit form. Float
 * comparisons with == are exact, with no tolerance.
 */
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// 2-D vector in canvas units (y points up, as in the canvas's reference space).
struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_)
        : x(x_), y(y_)
    {
    }
    constexpr Vec2 operator+(Vec2 o) const { return { x + o.x, y + o.y }; }
    constexpr Vec2 operator-(Vec2 o) const { return { x - o.x, y - o.y }; }
    constexpr Vec2 operator-() const { return { -x, -y }; }
    constexpr Vec2 operator*(float s) const { return { x * s, y * s }; }
    // Multiplies x by x and y by y, as for a scale per axis; it is not a dot product.
    constexpr Vec2 operator*(Vec2 o) const { return { x * o.x, y * o.y }; }
    constexpr Vec2 operator/(float s) const { return { x / s, y / s }; }
    constexpr Vec2& operator+=(Vec2 o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr bool operator==(const Vec3&) const = default;
};

// Linear RGBA colour, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return { 1, 1, 1, 1 }; }
    static constexpr Color Black() { return { 0, 0, 0, 1 }; }
    static constexpr Color Clear() { return { 0, 0, 0, 0 }; }
    // Tints channel by channel, alpha included. The result is not clamped, so factors above 1 can
    // leave the 0..1 range.
    constexpr Color operator*(const Color& o) const { return { r * o.r, g * o.g, b * o.b, a * o.a }; }
    constexpr Color WithAlpha(float alpha) const { return { r, g, b, alpha }; }

    // "#RGB", "#RRGGBB" or "#RRGGBBAA" (the leading '#' optional); none for anything else.
    static std::optional<Color> ParseHtml(std::string_view text)
    {
        if (!text.empty() && text.front() == '#')
            text.remove_prefix(1);
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        // Rejecting bad digits first means the code below never computes with the -1 that hex
        // returns.
        for (char c : text)
            if (hex(c) < 0)
                return std::nullopt;
        // Two digits make one channel: "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
        auto byte = [&](size_t i) { return (hex(text[i]) * 16 + hex(text[i + 1])) / 255.0f; };
        // A single digit stands for itself doubled, since d * 17 = d * 16 + d: "8" gives 136, the
        // same as "88", and "F" gives 255.
        if (text.size() == 3)
            return Color { hex(text[0]) * 17 / 255.0f, hex(text[1]) * 17 / 255.0f, hex(text[2]) * 17 / 255.0f, 1 };
        if (text.size() == 6)
            return Color { byte(0), byte(2), byte(4), 1 };
        if (text.size() == 8)
            return Color { byte(0), byte(2), byte(4), byte(6) };
        // Empty text and a lone "#" also end here, as the digit check passes when there is nothing
        // to check.
        return std::nullopt;
    }
};

// 8-bit RGBA colour, as stored in vertices and pixels.
struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color32&) const = default;
    static Color32 From(const Color& c)
    {
        // Clamping first keeps the cast within a byte, and adding 0.5 makes the truncation round
        // to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255.
        auto q = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return { q(c.r), q(c.g), q(c.b), q(c.a) };
    }
    constexpr Color ToColor() const { return { r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f }; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0; // x, y: lower-left corner
    // All four edges count as inside, so a point on the border shared by two rectangles is in
    // both, and a zero-size rectangle still contains its own corner.
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    constexpr bool operator==(const Rect&) const = default;
    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr Vec2 Min() const { return { x, y }; }
    constexpr Vec2 Max() const { return { x + width, y + height }; }
    constexpr Vec2 Center() const { return { x + width / 2, y + height / 2 }; }
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
    // The empty check matters when both sides are negative: -2 by -3 gives 0 rather than 6.
    constexpr float Area() const { return IsEmpty() ? 0 : width * height; }
    constexpr bool Overlaps(const Rect& o) const
    {
        // Strict comparisons, unlike Contains: spans 0..10 and 10..20 only touch, and 10 < 10 is
        // false, so they do not overlap.
        return x < o.XMax() && o.x < XMax() && y < o.YMax() && o.y < YMax();
    }
    static constexpr Rect FromMinMax(Vec2 mn, Vec2 mx) { return { mn.x, mn.y, mx.x - mn.x, mx.y - mn.y }; }
    // The common part; empty (zero size) when they do not overlap.
    constexpr Rect Intersect(const Rect& o) const
    {
        // The larger of the lower edges and the smaller of the upper ones: spans 0..10 and 6..14
        // give 6..10, a width of 4.
        float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        float x1 = std::min(XMax(), o.XMax()), y1 = std::min(YMax(), o.YMax());
        if (x1 <= x0 || y1 <= y0)
            return { x0, y0, 0, 0 };
        return { x0, y0, x1 - x0, y1 - y0 };
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    constexpr Rect Union(const Rect& o) const
    {
        // Without these checks the corner of an empty rectangle would stretch the result towards
        // it. When both are empty, `o` is returned.
        if (IsEmpty())
            return o;
        if (o.IsEmpty())
            return *this;
        return FromMinMax({ std::min(x, o.x), std::min(y, o.y) }, { std::max(XMax(), o.XMax()), std::max(YMax(), o.YMax()) });
    }
};

// 2-D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Affine2 {
    // The defaults are the identity. (a, b) is where the x axis goes, (c, d) where the y axis
    // goes, and (tx, ty) where the origin goes.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    constexpr bool operator==(const Affine2&) const = default;

    static constexpr Affine2 Translate(Vec2 t) { return { 1, 0, 0, 1, t.x, t.y }; }
    static constexpr Affine2 Scale(Vec2 s) { return { s.x, 0, 0, s.y, 0, 0 }; }
    // Positive angles turn counter-clockwise with y up: 90 takes (1, 0) to about (0, 1).
    static Affine2 Rotate(float degrees)
    {
        float r = degrees * 3.14159265358979f / 180.0f;
        float cs = std::cos(r), sn = std::sin(r);
        return { cs, sn, -sn, cs, 0, 0 };
    }
    // `this` applied after `o`.
    constexpr Affine2 operator*(const Affine2& o) const
    {
        // Order matters: Translate({5, 0}) * Scale({2, 2}) takes (1, 0) to (7, 0), while the
        // reverse product takes it to (12, 0).
        return { a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty };
    }
    constexpr Vec2 Apply(Vec2 p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    // Leaves out the translation, for directions and offsets, which do not depend on where the
    // origin lies.
    constexpr Vec2 ApplyVector(Vec2 v) const { return { a * v.x + c * v.y, b * v.x + d * v.y }; }
    constexpr float Determinant() const { return a * d - b * c; }
    // The identity when the transform cannot be inverted (a zero scale).
    constexpr Affine2 Inverse() const
    {
        float det = Determinant();
        if (det == 0)
            return {};
        float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        // The new offset is the inverted 2x2 part applied to (-tx, -ty). With scale 2 and tx 6, x
        // = 1 maps to 8; the inverse has scale 0.5 and offset -3, and 0.5 * 8 - 3 is 1 again.
        return { ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty) };
    }
    // Holds for scaling, mirroring and translation. A quarter turn has non-zero b and c, so it
    // does not count although edges stay parallel to the axes.
    constexpr bool IsAxisAligned() const { return b == 0 && c == 0; }
    // Bounds of `r` after the transform.
    constexpr Rect ApplyBounds(const Rect& r) const
    {
        // All four corners are needed, since a rotation can make any of them the outermost. The
        // box may be larger than the shape: a unit square turned by 45 degrees gets sides of about
        // 1.414.
        Vec2 p[4] = { Apply({ r.x, r.y }), Apply({ r.XMax(), r.y }), Apply({ r.XMax(), r.YMax() }), Apply({ r.x, r.YMax() }) };
        Vec2 mn = p[0], mx = p[0];
        for (auto& q : p) {
            mn = { std::min(mn.x, q.x), std::min(mn.y, q.y) };
            mx = { std::max(mx.x, q.x), std::max(mx.y, q.y) };
        }
        return Rect::FromMinMax(mn, mx);
    }
};

// `t` is not clamped, so values outside 0..1 extrapolate: from 10 to 20 with t = 1.5 gives 25.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) { return { Lerp(a.x, b.x, t), Lerp(a.y, b.y, t) }; }
inline Color Lerp(const Color& a, const Color& b, float t)
{
    // Alpha is blended on its own and does not weight the other channels.
    return { Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t) };
}

} // namespace engine
