#include "engine/ui/SoftwareRaster.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define DS_RASTER_SSE2 1
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif
#endif

namespace engine {

// One row of pixels to draw: where the picture is sampled at its first pixel
// and how that moves per pixel, and the colour the picture is modulated by.
struct SoftwareRaster::Span {
    const uint8_t* texels = nullptr; // none: the colour alone
    int pitch = 0, width = 0, height = 0;
    int64_t s = 0, t = 0;   // texel coordinates, 16.16, at the first pixel
    int64_t ds = 0, dt = 0; // their step per pixel
    uint32_t color = 0xFFFFFFFFu; // in the surface's byte order
    bool modulate = false;        // colour is not opaque white
    // Filtered between the four nearest texels (an upright picture drawn at
    // another scale); t is then the same along the span.
    bool smooth = false;
    // Per-vertex colours: each channel (surface byte order) 16.16 and its step.
    bool shaded = false;
    int64_t channel[4] = {}, channelStep[4] = {};
};

namespace {
    // Positions are snapped to 1/256 of a pixel; a pixel's centre is at +128.
    constexpr int kSubBits = 8;
    constexpr int64_t kSub = 1 << kSubBits;
    constexpr int64_t kHalf = kSub / 2;
    // Beyond this a coordinate is clamped, which keeps every edge product in 64 bits.
    constexpr float kMaxCoord = 1 << 20;
    constexpr double kFixed = 65536.0;

    int64_t FloorDiv(int64_t a, int64_t b) // b > 0
    {
        int64_t q = a / b;
        return (a % b != 0 && a < 0) ? q - 1 : q;
    }
    int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
    // The same, from a floating estimate made exact (per row, where a
    // 64-bit division would cost more than the row's pixels).
    int64_t QuickCeilDiv(int64_t a, int64_t b) // b > 0
    {
        double q = std::ceil(double(a) / double(b));
        if (!(std::abs(q) < 4e15))
            return CeilDiv(a, b);
        int64_t n = int64_t(q);
        while (n * b < a)
            ++n;
        while ((n - 1) * b >= a)
            --n;
        return n;
    }
    int64_t QuickFloorDiv(int64_t a, int64_t b) { return -QuickCeilDiv(-a, b); }

    uint32_t Pack(Color32 c, bool swapRB)
    {
        return swapRB ? uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16 | uint32_t(c.a) << 24
                      : uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
    }
    uint32_t SwapRB(uint32_t p) { return (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16); }
    // x / 255 rounded, for x up to 255 · 255.
    uint32_t Div255(uint32_t x)
    {
        x += 128;
        return (x + (x >> 8)) >> 8;
    }
    uint32_t Modulate(uint32_t texel, uint32_t color)
    {
        uint32_t out = 0;
        for (int k = 0; k < 32; k += 8)
            out |= Div255(((texel >> k) & 0xFF) * ((color >> k) & 0xFF)) << k;
        return out;
    }
    // src·a + dst·(1 − a) per colour channel; alpha a + dst·(1 − a).
    uint32_t Blend(uint32_t src, uint32_t dst)
    {
        uint32_t a = src >> 24, ia = 255 - a;
        uint32_t out = Div255(255 * a + (dst >> 24) * ia) << 24;
        for (int k = 0; k < 24; k += 8)
            out |= Div255(((src >> k) & 0xFF) * a + ((dst >> k) & 0xFF) * ia) << k;
        return out;
    }
    int64_t Snap(float v) { return std::llround(double(std::clamp(v, -kMaxCoord, kMaxCoord)) * double(kSub)); }
    int64_t ToFixed(double v) { return std::llround(std::clamp(v, -1e12, 1e12) * kFixed); }

    // (a·(256 − f) + b·f) / 256 rounded, per channel, f in 0..255.
    uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
    {
        uint32_t out = 0;
        for (int k = 0; k < 32; k += 8)
            out |= ((((a >> k) & 0xFF) * (256 - f) + ((b >> k) & 0xFF) * f + 128) >> 8) << k;
        return out;
    }
    // Texel (x, y), the picture's edge repeated beyond it.
    uint32_t TexelAt(const SoftwareRaster::Span& span, int64_t x, int64_t y)
    {
        x = std::clamp<int64_t>(x, 0, span.width - 1);
        y = std::clamp<int64_t>(y, 0, span.height - 1);
        uint32_t texel;
        std::memcpy(&texel, span.texels + y * span.pitch + x * 4, 4);
        return texel;
    }
    // The texel nearest to (s, t).
    uint32_t Texel(const SoftwareRaster::Span& span, int64_t s, int64_t t) { return TexelAt(span, s >> 16, t >> 16); }
    // A texel in the surface's byte order, modulated by the span's colour.
    uint32_t Prepared(const SoftwareRaster::Span& span, uint32_t texel, bool swapRB)
    {
        if (swapRB)
            texel = SwapRB(texel);
        return span.modulate ? Modulate(texel, span.color) : texel;
    }
    // Texel centres sit at +0.5: the four around (s, t), mixed down the
    // picture first, then reordered and modulated, then mixed across.
    uint32_t SmoothTexel(const SoftwareRaster::Span& span, int64_t s, int64_t t, bool swapRB)
    {
        s -= 0x8000;
        t -= 0x8000;
        int64_t x = s >> 16, y = t >> 16;
        uint32_t fx = uint32_t(s >> 8) & 0xFF, fy = uint32_t(t >> 8) & 0xFF;
        uint32_t left = Prepared(span, Lerp(TexelAt(span, x, y), TexelAt(span, x, y + 1), fy), swapRB);
        uint32_t right = Prepared(span, Lerp(TexelAt(span, x + 1, y), TexelAt(span, x + 1, y + 1), fy), swapRB);
        return Lerp(left, right, fx);
    }

    void ReferenceSpan(uint32_t* dst, int count, const SoftwareRaster::Span& span, bool swapRB)
    {
        for (int i = 0; i < count; ++i) {
            uint32_t color = span.color;
            if (span.shaded) {
                color = 0;
                for (int k = 0; k < 4; ++k)
                    color |= uint32_t(std::clamp<int64_t>((span.channel[k] + i * span.channelStep[k]) >> 16, 0, 255)) << (8 * k);
            }
            uint32_t src = color;
            if (span.texels && span.smooth) {
                src = SmoothTexel(span, span.s + i * span.ds, span.t, swapRB);
            } else if (span.texels) {
                uint32_t texel = Texel(span, span.s + i * span.ds, span.t + i * span.dt);
                if (swapRB)
                    texel = SwapRB(texel);
                src = span.shaded || span.modulate ? Modulate(texel, color) : texel;
            }
            dst[i] = Blend(src, dst[i]);
        }
    }

#ifdef DS_RASTER_SSE2
    // The SSE2 forms of Div255, Modulate and Blend on two pixels widened to 16 bits.
    inline __m128i Div255x8(__m128i x)
    {
        x = _mm_add_epi16(x, _mm_set1_epi16(128));
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    }
    inline __m128i BlendWide(__m128i src, __m128i dst)
    {
        const __m128i alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
        const __m128i rgb = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
        __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
        __m128i s = _mm_or_si128(_mm_and_si128(src, rgb), alpha255);
        return Div255x8(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(dst, ia)));
    }
    // Four texels over four surface pixels.
    inline void Put4(uint32_t* dst, __m128i v)
    {
        const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
        __m128i a = _mm_and_si128(v, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
            return;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF)
            return;
        const __m128i zero = _mm_setzero_si128();
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        __m128i lo = BlendWide(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(d, zero));
        __m128i hi = BlendWide(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(lo, hi));
    }
    inline __m128i SwapRB4(__m128i v)
    {
        __m128i ag = _mm_and_si128(v, _mm_set1_epi32(int(0xFF00FF00u)));
        __m128i r = _mm_srli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x00FF0000)), 16);
        __m128i b = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x000000FF)), 16);
        return _mm_or_si128(ag, _mm_or_si128(r, b));
    }
    inline __m128i Modulate4(__m128i v, __m128i colorWide)
    {
        const __m128i zero = _mm_setzero_si128();
        __m128i lo = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), colorWide));
        __m128i hi = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), colorWide));
        return _mm_packus_epi16(lo, hi);
    }

    // Texels (in the picture's byte order) reordered and modulated for the surface.
    inline __m128i Prepare4(__m128i v, bool swapRB, bool modulate, __m128i colorWide)
    {
        if (swapRB)
            v = SwapRB4(v);
        if (modulate)
            v = Modulate4(v, colorWide);
        return v;
    }
    // The last few (under four) pixels of a span, through the same four-wide
    // sums: clear texels pad the vector and leave the padding untouched.
    inline void PutFew(uint32_t* dst, int n, const uint32_t* texels, bool swapRB, bool modulate, __m128i colorWide)
    {
        alignas(16) uint32_t src[4] = {}, out[4] = {};
        for (int k = 0; k < n; ++k) {
            src[k] = texels[k];
            out[k] = dst[k];
        }
        __m128i v = Prepare4(_mm_load_si128(reinterpret_cast<const __m128i*>(src)), swapRB, modulate, colorWide);
        Put4(out, v);
        for (int k = 0; k < n; ++k)
            dst[k] = out[k];
    }
    // Pixels sampling at or past the picture's edges: clamped texels, four-wide sums.
    void ClampedSpan(uint32_t* dst, int count, const SoftwareRaster::Span& span, bool swapRB)
    {
        const __m128i colorWide = _mm_unpacklo_epi8(_mm_set1_epi32(int(span.color)), _mm_setzero_si128());
        for (int i = 0; i < count; i += 4) {
            int n = std::min(4, count - i);
            uint32_t texels[4];
            for (int k = 0; k < n; ++k)
                texels[k] = Texel(span, span.s + int64_t(i + k) * span.ds, span.t + int64_t(i + k) * span.dt);
            PutFew(dst + i, n, texels, swapRB, span.modulate, colorWide);
        }
    }

    // Per-vertex colours: each pixel's colour stepped four channels at a
    // time, then the texels modulated by them; false when the channels do
    // not fit the 32-bit steps (the plain loop draws those).
    bool ShadedSpan(uint32_t* dst, int count, const SoftwareRaster::Span& span, bool swapRB)
    {
        for (int k = 0; k < 4; ++k) {
            int64_t a = span.channel[k], b = a + int64_t(count - 1) * span.channelStep[k];
            if (std::max(std::abs(a), std::abs(b)) > (int64_t(1) << 30) || std::abs(span.channelStep[k]) > (int64_t(1) << 28))
                return false;
        }
        const __m128i zero = _mm_setzero_si128();
        __m128i c = _mm_setr_epi32(int(span.channel[0]), int(span.channel[1]), int(span.channel[2]), int(span.channel[3]));
        const __m128i dc = _mm_setr_epi32(int(span.channelStep[0]), int(span.channelStep[1]), int(span.channelStep[2]), int(span.channelStep[3]));
        for (int i = 0; i < count; i += 4) {
            int n = std::min(4, count - i);
            alignas(16) uint32_t colors[4] = {}, texels[4] = {}, out[4] = {};
            for (int k = 0; k < n; ++k) {
                __m128i v = _mm_srai_epi32(c, 16);
                v = _mm_packs_epi32(v, v);
                colors[k] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
                c = _mm_add_epi32(c, dc);
                out[k] = dst[i + k];
                if (span.texels)
                    texels[k] = Texel(span, span.s + int64_t(i + k) * span.ds, span.t + int64_t(i + k) * span.dt);
            }
            __m128i color = _mm_load_si128(reinterpret_cast<const __m128i*>(colors)), v = color;
            if (span.texels) {
                v = _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
                if (swapRB)
                    v = SwapRB4(v);
                __m128i lo = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(color, zero)));
                __m128i hi = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(color, zero)));
                v = _mm_packus_epi16(lo, hi);
            }
            Put4(out, v);
            for (int k = 0; k < n; ++k)
                dst[i + k] = out[k];
        }
        return true;
    }

    void FillSpan(uint32_t* dst, int count, uint32_t color)
    {
        uint32_t a = color >> 24;
        if (a == 0)
            return;
        int i = 0;
        if (a == 255) {
            __m128i c = _mm_set1_epi32(int(color));
            for (; i + 4 <= count; i += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
            for (; i < count; ++i)
                dst[i] = color;
            return;
        }
        const __m128i zero = _mm_setzero_si128();
        __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
        for (; i + 4 <= count; i += 4) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            __m128i lo = BlendWide(src, _mm_unpacklo_epi8(d, zero));
            __m128i hi = BlendWide(src, _mm_unpackhi_epi8(d, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
        }
        if (i < count) {
            const uint32_t same[4] = { color, color, color, color };
            PutFew(dst + i, count - i, same, false, false, src);
        }
    }

    // A picture sampled inside its bounds over the whole span (checked by the caller).
    void TexturedSpan(uint32_t* dst, int count, const SoftwareRaster::Span& span, bool swapRB)
    {
        const __m128i colorWide = _mm_unpacklo_epi8(_mm_set1_epi32(int(span.color)), _mm_setzero_si128());
        int32_t s = int32_t(span.s), t = int32_t(span.t);
        const int32_t ds = int32_t(span.ds), dt = int32_t(span.dt);
        const uint8_t* texels = span.texels;
        const int pitch = span.pitch;
        const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
        auto finish = [&](__m128i v, uint32_t* out) {
            // Clear texels stay clear whatever the colour: nothing to reorder or blend.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alphaMask), _mm_setzero_si128())) == 0xFFFF)
                return;
            Put4(out, Prepare4(v, swapRB, span.modulate, colorWide));
        };
        int i = 0;
        if (dt == 0) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(texels + int64_t(t >> 16) * pitch);
            if (ds == 65536) {
                // One texel per pixel: the row is read straight through.
                const uint32_t* from = row + (s >> 16);
                for (; i + 4 <= count; i += 4)
                    finish(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)), dst + i);
            } else {
                for (; i + 4 <= count; i += 4) {
                    uint32_t p0 = row[s >> 16];
                    uint32_t p1 = row[(s + ds) >> 16];
                    uint32_t p2 = row[(s + 2 * ds) >> 16];
                    uint32_t p3 = row[(s + 3 * ds) >> 16];
                    s += 4 * ds;
                    finish(_mm_set_epi32(int(p3), int(p2), int(p1), int(p0)), dst + i);
                }
            }
        } else {
            auto at = [&](int32_t ss, int32_t tt) {
                uint32_t p;
                std::memcpy(&p, texels + int64_t(tt >> 16) * pitch + int64_t(ss >> 16) * 4, 4);
                return p;
            };
            for (; i + 4 <= count; i += 4) {
                uint32_t p0 = at(s, t);
                uint32_t p1 = at(s + ds, t + dt);
                uint32_t p2 = at(s + 2 * ds, t + 2 * dt);
                uint32_t p3 = at(s + 3 * ds, t + 3 * dt);
                s += 4 * ds;
                t += 4 * dt;
                finish(_mm_set_epi32(int(p3), int(p2), int(p1), int(p0)), dst + i);
            }
        }
        if (i < count) {
            uint32_t texels[4];
            for (int k = 0; k < count - i; ++k)
                std::memcpy(&texels[k], span.texels + ((span.t + int64_t(i + k) * span.dt) >> 16) * pitch + ((span.s + int64_t(i + k) * span.ds) >> 16) * 4, 4);
            PutFew(dst + i, count - i, texels, swapRB, span.modulate, colorWide);
        }
    }

    // A filtered upright span: the picture's two rows are first mixed into
    // one row of the texels the span reaches (edges repeated), then each
    // pixel mixes its two neighbours in that row. Same sums as SmoothTexel.
    bool SmoothSpan(uint32_t* dst, int count, const SoftwareRaster::Span& span, bool swapRB)
    {
        int64_t s0 = span.s - 0x8000, s1 = s0 + int64_t(count - 1) * span.ds;
        int64_t first = std::min(s0, s1) >> 16, last = (std::max(s0, s1) >> 16) + 1;
        if (last - first + 1 > 4 * (int64_t(span.width) + count) || s0 < INT32_MIN / 2 || s0 > INT32_MAX / 2 || s1 < INT32_MIN / 2
            || s1 > INT32_MAX / 2)
            return false;
        static thread_local std::vector<uint32_t> mixed;
        mixed.resize(size_t(last - first + 4) & ~size_t(3)); // whole vectors for the second pass
        int64_t t = span.t - 0x8000;
        int64_t y = t >> 16;
        const uint32_t fy = uint32_t(t >> 8) & 0xFF;
        const int64_t y0 = std::clamp<int64_t>(y, 0, span.height - 1), y1 = std::clamp<int64_t>(y + 1, 0, span.height - 1);
        const uint32_t* top = reinterpret_cast<const uint32_t*>(span.texels + y0 * span.pitch);
        const uint32_t* bottom = reinterpret_cast<const uint32_t*>(span.texels + y1 * span.pitch);
        const __m128i zero = _mm_setzero_si128();
        const __m128i wTop = _mm_set1_epi16(short(256 - fy)), wBottom = _mm_set1_epi16(short(fy)), half = _mm_set1_epi16(128);
        // Inside the picture four texels at a time; the repeated edges one by one.
        int64_t inFirst = std::max<int64_t>(first, 0), inLast = std::min<int64_t>(last, span.width - 1);
        for (int64_t x = first; x <= last; ++x) {
            if (x >= inFirst && x + 3 <= inLast) {
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x));
                __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wTop), _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wBottom)), half);
                __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wTop), _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wBottom)), half);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed.data() + (x - first)), _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
                x += 3;
                continue;
            }
            int64_t cx = std::clamp<int64_t>(x, 0, span.width - 1);
            mixed[size_t(x - first)] = Lerp(top[cx], bottom[cx], fy);
        }
        const __m128i colorWide = _mm_unpacklo_epi8(_mm_set1_epi32(int(span.color)), zero);
        // Reordered and modulated once per texel of the row, not per pixel.
        if (swapRB || span.modulate)
            for (size_t k = 0; k < mixed.size(); k += 4) {
                __m128i* at = reinterpret_cast<__m128i*>(mixed.data() + k);
                _mm_storeu_si128(at, Prepare4(_mm_loadu_si128(at), swapRB, span.modulate, colorWide));
            }
        int32_t s = int32_t(s0);
        const int32_t ds = int32_t(span.ds);
        const uint32_t* row = mixed.data();
        const int32_t origin = int32_t(first);
        // Two pixels: their left and right texels, mixed in 16 bits by the
        // right texel's weight `wr` (four lanes each).
        auto pair = [&](int32_t ia, int32_t ib, __m128i wr) {
            __m128i pa = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + ia)), zero);
            __m128i pb = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + ib)), zero);
            __m128i left = _mm_unpacklo_epi64(pa, pb), right = _mm_unpackhi_epi64(pa, pb);
            __m128i wl = _mm_sub_epi16(_mm_set1_epi16(256), wr);
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(left, wl), _mm_mullo_epi16(right, wr)), half), 8);
        };
        // Four pixels' positions side by side: texel indices and weights come out together.
        __m128i s4 = _mm_add_epi32(_mm_set1_epi32(s), _mm_setr_epi32(0, ds, 2 * ds, 3 * ds));
        const __m128i step4 = _mm_set1_epi32(4 * ds), byteMask = _mm_set1_epi32(0xFF), originVec = _mm_set1_epi32(origin);
        int i = 0;
        for (; i + 4 <= count; i += 4) {
            __m128i f = _mm_and_si128(_mm_srai_epi32(s4, 8), byteMask);
            f = _mm_packs_epi32(f, f);
            f = _mm_unpacklo_epi16(f, f);
            __m128i index = _mm_sub_epi32(_mm_srai_epi32(s4, 16), originVec);
            int32_t i0 = _mm_cvtsi128_si32(index), i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0x55));
            int32_t i2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0xAA)), i3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0xFF));
            __m128i v = _mm_packus_epi16(pair(i0, i1, _mm_unpacklo_epi32(f, f)), pair(i2, i3, _mm_unpackhi_epi32(f, f)));
            s4 = _mm_add_epi32(s4, step4);
            Put4(dst + i, v);
        }
        s += i * ds;
        if (i < count) {
            uint32_t texels[4];
            for (int k = 0; k < count - i; ++k, s += ds)
                texels[k] = Lerp(row[(s >> 16) - origin], row[(s >> 16) - origin + 1], uint32_t(s >> 8) & 0xFF);
            PutFew(dst + i, count - i, texels, false, false, colorWide);
        }
        return true;
    }

    // Narrows [lo, hi) to the pixels i where 0 <= v + i·dv < limit; false when none is left.
    bool InPicture(int64_t v, int64_t dv, int64_t limit, int& lo, int& hi)
    {
        int64_t first = v + lo * dv, last = v + (hi - 1) * dv;
        if (first >= 0 && first < limit && last >= 0 && last < limit)
            return lo < hi; // the usual case: no division
        if (dv == 0) {
            if (v < 0 || v >= limit)
                return false;
        } else if (dv > 0) {
            lo = int(std::max<int64_t>(lo, CeilDiv(-v, dv)));
            hi = int(std::min<int64_t>(hi, FloorDiv(limit - 1 - v, dv) + 1));
        } else {
            lo = int(std::max<int64_t>(lo, CeilDiv(v - (limit - 1), -dv)));
            hi = int(std::min<int64_t>(hi, FloorDiv(v, -dv) + 1));
        }
        return lo < hi;
    }

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define DS_RASTER_AVX2 1
    // The same sums eight pixels at a time, for processors with AVX2 (chosen
    // at run time). Each 128-bit half holds four pixels as the SSE2 loops do.
#define DS_AVX2 __attribute__((target("avx2")))
    DS_AVX2 inline __m256i Div255x16(__m256i x)
    {
        x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
        return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
    }
    DS_AVX2 inline __m256i BlendWide16(__m256i src, __m256i dst)
    {
        const __m256i alpha255 = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
        const __m256i rgb = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
        __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, 0xFF), 0xFF);
        __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
        __m256i s = _mm256_or_si256(_mm256_and_si256(src, rgb), alpha255);
        return Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(dst, ia)));
    }
    // Eight prepared texels over eight surface pixels.
    DS_AVX2 inline void Put8(uint32_t* dst, __m256i v)
    {
        const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
        __m256i a = _mm256_and_si256(v, alphaMask);
        if (uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alphaMask))) == 0xFFFFFFFFu) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
            return;
        }
        if (uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()))) == 0xFFFFFFFFu)
            return;
        const __m256i zero = _mm256_setzero_si256();
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
        __m256i lo = BlendWide16(_mm256_unpacklo_epi8(v, zero), _mm256_unpacklo_epi8(d, zero));
        __m256i hi = BlendWide16(_mm256_unpackhi_epi8(v, zero), _mm256_unpackhi_epi8(d, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_packus_epi16(lo, hi));
    }
    DS_AVX2 inline __m256i Prepare8(__m256i v, bool swapRB, bool modulate, __m256i colorWide)
    {
        if (swapRB) {
            const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13,
                12, 15);
            v = _mm256_shuffle_epi8(v, order);
        }
        if (modulate) {
            const __m256i zero = _mm256_setzero_si256();
            __m256i lo = Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), colorWide));
            __m256i hi = Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), colorWide));
            v = _mm256_packus_epi16(lo, hi);
        }
        return v;
    }
    DS_AVX2 inline bool AllClear8(__m256i v)
    {
        return _mm256_testz_si256(v, _mm256_set1_epi32(int(0xFF000000u))) != 0;
    }
    // TexturedSpan eight pixels at a time; the last few (under eight) by TexturedSpan.
    DS_AVX2 void TexturedSpanWide(uint32_t* dst, int count, const SoftwareRaster::Span& span, bool swapRB)
    {
        const __m256i colorWide = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(span.color)), _mm256_setzero_si256());
        const int32_t s = int32_t(span.s), t = int32_t(span.t);
        const int32_t ds = int32_t(span.ds), dt = int32_t(span.dt);
        const bool modulate = span.modulate;
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        __m256i sv = _mm256_add_epi32(_mm256_set1_epi32(s), _mm256_mullo_epi32(lane, _mm256_set1_epi32(ds)));
        const __m256i step = _mm256_set1_epi32(8 * ds);
        int i = 0;
        if (dt == 0) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(span.texels + int64_t(t >> 16) * span.pitch);
            if (ds == 65536) {
                const uint32_t* from = row + (s >> 16);
                for (; i + 8 <= count; i += 8) {
                    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
                    if (!AllClear8(v))
                        Put8(dst + i, Prepare8(v, swapRB, modulate, colorWide));
                }
            } else {
                for (; i + 8 <= count; i += 8) {
                    __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(row), _mm256_srai_epi32(sv, 16), 4);
                    sv = _mm256_add_epi32(sv, step);
                    if (!AllClear8(v))
                        Put8(dst + i, Prepare8(v, swapRB, modulate, colorWide));
                }
            }
        } else if (span.pitch % 4 == 0 && int64_t(span.height) * (span.pitch / 4) < (int64_t(1) << 31)) {
            // Texel index (t >> 16) · (pitch / 4) + (s >> 16), in 32 bits.
            __m256i tv = _mm256_add_epi32(_mm256_set1_epi32(t), _mm256_mullo_epi32(lane, _mm256_set1_epi32(dt)));
            const __m256i tstep = _mm256_set1_epi32(8 * dt), stride = _mm256_set1_epi32(span.pitch / 4);
            const int* base = reinterpret_cast<const int*>(span.texels);
            for (; i + 8 <= count; i += 8) {
                __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(tv, 16), stride), _mm256_srai_epi32(sv, 16));
                __m256i v = _mm256_i32gather_epi32(base, index, 4);
                sv = _mm256_add_epi32(sv, step);
                tv = _mm256_add_epi32(tv, tstep);
                if (!AllClear8(v))
                    Put8(dst + i, Prepare8(v, swapRB, modulate, colorWide));
            }
        }
        if (i < count) {
            SoftwareRaster::Span rest = span;
            rest.s = span.s + int64_t(i) * span.ds;
            rest.t = span.t + int64_t(i) * span.dt;
            TexturedSpan(dst + i, count - i, rest, swapRB);
        }
    }
#undef DS_AVX2
#endif
#endif
}

namespace {
// Blue in the first byte: ARGB8888 and a window's XRGB8888 (RGB888) alike.
bool BlueFirst(uint32_t format) { return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888; }
}

bool SoftwareRaster::Supports(const SDL_Surface* surface)
{
    return surface && surface->pixels && surface->format
        && (surface->format->format == SDL_PIXELFORMAT_RGBA32 || BlueFirst(surface->format->format));
}

SoftwareRaster::SoftwareRaster(SDL_Surface* surface, eRasterPath path)
    : mPixels(surface ? static_cast<uint8_t*>(surface->pixels) : nullptr)
    , mPitch(surface ? surface->pitch : 0)
    , mWidth(Supports(surface) ? surface->w : 0)
    , mHeight(Supports(surface) ? surface->h : 0)
    , mSwapRB(Supports(surface) && BlueFirst(surface->format->format))
    , mPath(path)
{
#ifdef DS_RASTER_AVX2
    mWide = path == eRasterPath::Fast && WideLoops();
#endif
    ResetClip();
}

bool SoftwareRaster::WideLoops()
{
#ifdef DS_RASTER_AVX2
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
#else
    return false;
#endif
}

void SoftwareRaster::SetClip(RasterRect clip)
{
    mClipX0 = std::clamp(clip.x, 0, mWidth);
    mClipY0 = std::clamp(clip.y, 0, mHeight);
    mClipX1 = std::clamp(int(std::min<int64_t>(int64_t(clip.x) + std::max(clip.w, 0), mWidth)), mClipX0, mWidth);
    mClipY1 = std::clamp(int(std::min<int64_t>(int64_t(clip.y) + std::max(clip.h, 0), mHeight)), mClipY0, mHeight);
}

void SoftwareRaster::ResetClip() { SetClip({ 0, 0, mWidth, mHeight }); }

void SoftwareRaster::Fill(RasterRect r, Color32 color)
{
    int x0 = std::max(r.x, mClipX0), y0 = std::max(r.y, mClipY0);
    int x1 = int(std::min<int64_t>(int64_t(r.x) + r.w, mClipX1)), y1 = int(std::min<int64_t>(int64_t(r.y) + r.h, mClipY1));
    if (x0 >= x1 || y0 >= y1)
        return;
    uint32_t packed = Pack(color, mSwapRB);
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(mPixels + int64_t(y) * mPitch) + x0;
        std::fill(row, row + (x1 - x0), packed);
    }
}

void SoftwareRaster::CopyFrom(const SDL_Surface* source, RasterRect r)
{
    if (!source || source->w != mWidth || source->h != mHeight || !source->format || !Supports(source)
        || BlueFirst(source->format->format) != mSwapRB)
        return;
    int x0 = std::max(r.x, mClipX0), y0 = std::max(r.y, mClipY0);
    int x1 = int(std::min<int64_t>(int64_t(r.x) + r.w, mClipX1)), y1 = int(std::min<int64_t>(int64_t(r.y) + r.h, mClipY1));
    if (x0 >= x1 || y0 >= y1)
        return;
    const auto* from = static_cast<const uint8_t*>(source->pixels);
    for (int y = y0; y < y1; ++y)
        std::memcpy(mPixels + int64_t(y) * mPitch + x0 * 4, from + int64_t(y) * source->pitch + x0 * 4, size_t(x1 - x0) * 4);
}

void SoftwareRaster::DrawTriangles(const RasterPicture* picture, std::span<const RasterVertex> vertices, std::span<const int> indices)
{
    if (!mPixels || mClipX0 >= mClipX1 || mClipY0 >= mClipY1)
        return;
    if (picture && (!picture->pixels || picture->width <= 0 || picture->height <= 0))
        return;
    const int n = int(vertices.size());
    auto valid = [n](const int* tri, int count) {
        for (int k = 0; k < count; ++k)
            if (tri[k] < 0 || tri[k] >= n)
                return false;
        return true;
    };
    size_t i = 0;
    while (i + 3 <= indices.size()) {
        const int* tri = indices.data() + i;
        if (i + 6 <= indices.size() && valid(tri, 6) && DrawUprightQuad(picture, vertices, tri)) {
            i += 6;
            continue;
        }
        if (valid(tri, 3))
            DrawTriangle(picture, vertices[size_t(tri[0])], vertices[size_t(tri[1])], vertices[size_t(tri[2])]);
        i += 3;
    }
}

void SoftwareRaster::DrawSpan(uint32_t* dst, int count, const Span& span) const
{
    if (count <= 0)
        return;
#ifdef DS_RASTER_SSE2
    const bool fast = mPath != eRasterPath::Reference;
    if (fast && span.shaded && ShadedSpan(dst, count, span, mSwapRB))
        return;
    if (fast && !span.shaded) {
        if (!span.texels) {
            FillSpan(dst, count, span.color);
            return;
        }
        if (span.modulate && (span.color >> 24) == 0)
            return; // modulated to nothing
        if (span.smooth) {
            if (SmoothSpan(dst, count, span, mSwapRB))
                return;
        } else {
            // The fast loops step in 32 bits without clamping: only over the
            // pixels that sample inside the picture (an edge pixel may land a
            // hair outside); the others are clamped.
            int lo = 0, hi = count;
            if (span.width < 32768 && span.height < 32768 && InPicture(span.s, span.ds, int64_t(span.width) << 16, lo, hi)
                && InPicture(span.t, span.dt, int64_t(span.height) << 16, lo, hi)) {
                if (lo > 0)
                    ClampedSpan(dst, lo, span, mSwapRB);
                Span middle = span;
                middle.s = span.s + int64_t(lo) * span.ds;
                middle.t = span.t + int64_t(lo) * span.dt;
#ifdef DS_RASTER_AVX2
                if (mWide)
                    TexturedSpanWide(dst + lo, hi - lo, middle, mSwapRB);
                else
#endif
                    TexturedSpan(dst + lo, hi - lo, middle, mSwapRB);
                if (hi < count) {
                    Span rest = span;
                    rest.s = span.s + int64_t(hi) * span.ds;
                    rest.t = span.t + int64_t(hi) * span.dt;
                    ClampedSpan(dst + hi, count - hi, rest, mSwapRB);
                }
                return;
            }
            ClampedSpan(dst, count, span, mSwapRB);
            return;
        }
    }
#endif
    ReferenceSpan(dst, count, span, mSwapRB);
}

namespace {
    // An attribute's plane over a triangle: its value at the centre of pixel
    // (x0, y0) and its change per pixel across and down.
    struct Plane {
        double at, dx, dy;
    };
    Plane MakePlane(const double (&x)[3], const double (&y)[3], const double (&q)[3], double det, int x0, int y0)
    {
        double dqdx = ((q[1] - q[0]) * (y[2] - y[0]) - (q[2] - q[0]) * (y[1] - y[0])) / det;
        double dqdy = ((q[2] - q[0]) * (x[1] - x[0]) - (q[1] - q[0]) * (x[2] - x[0])) / det;
        return { q[0] + dqdx * (x0 + 0.5 - x[0]) + dqdy * (y0 + 0.5 - y[0]), dqdx, dqdy };
    }
    bool SameColor(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
}

void SoftwareRaster::DrawTriangle(const RasterPicture* picture, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c)
{
    const RasterVertex* v[3] = { &a, &b, &c };
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(v[k]->position.x) || !std::isfinite(v[k]->position.y))
            return;
        X[k] = Snap(v[k]->position.x);
        Y[k] = Snap(v[k]->position.y);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return;
    // Edge functions, positive inside; a pixel centre on an edge belongs to
    // the triangle only on a left edge or a top edge.
    struct Edge {
        int64_t A, B, C;
    } edges[3];
    for (int k = 0; k < 3; ++k) {
        int i = k, j = (k + 1) % 3;
        Edge e { Y[i] - Y[j], X[j] - X[i], X[i] * Y[j] - X[j] * Y[i] };
        if (area < 0)
            e = { -e.A, -e.B, -e.C };
        bool topLeft = e.A > 0 || (e.A == 0 && e.B > 0);
        if (!topLeft)
            e.C -= 1; // E >= 1, i.e. strictly inside
        edges[k] = e;
    }
    int64_t xmin = std::min({ X[0], X[1], X[2] }), xmax = std::max({ X[0], X[1], X[2] });
    int64_t ymin = std::min({ Y[0], Y[1], Y[2] }), ymax = std::max({ Y[0], Y[1], Y[2] });
    // Pixels whose centres lie within the bounds; the plane origin is the
    // first of them, whatever the clip, so a region drawn alone matches.
    int64_t bx = CeilDiv(xmin - kHalf, kSub), by = CeilDiv(ymin - kHalf, kSub);
    int64_t px0 = std::max<int64_t>(bx, mClipX0), px1 = std::min<int64_t>(FloorDiv(xmax - kHalf, kSub), mClipX1 - 1);
    int64_t py0 = std::max<int64_t>(by, mClipY0), py1 = std::min<int64_t>(FloorDiv(ymax - kHalf, kSub), mClipY1 - 1);
    if (px0 > px1 || py0 > py1)
        return;

    Span span;
    double x[3], y[3];
    for (int k = 0; k < 3; ++k) {
        x[k] = double(X[k]) / double(kSub);
        y[k] = double(Y[k]) / double(kSub);
    }
    double det = double(area) / double(kSub * kSub);
    int64_t s00 = 0, sdx = 0, sdy = 0, t00 = 0, tdx = 0, tdy = 0;
    if (picture) {
        span.texels = picture->pixels;
        span.pitch = picture->pitch;
        span.width = picture->width;
        span.height = picture->height;
        double s[3], t[3];
        for (int k = 0; k < 3; ++k) {
            s[k] = double(v[k]->uv.x) * picture->width;
            t[k] = double(v[k]->uv.y) * picture->height;
        }
        Plane ps = MakePlane(x, y, s, det, int(bx), int(by)), pt = MakePlane(x, y, t, det, int(bx), int(by));
        s00 = ToFixed(ps.at), sdx = ToFixed(ps.dx), sdy = ToFixed(ps.dy);
        t00 = ToFixed(pt.at), tdx = ToFixed(pt.dx), tdy = ToFixed(pt.dy);
    }
    int64_t c00[4] = {}, cdx[4] = {}, cdy[4] = {};
    if (SameColor(a.color, b.color) && SameColor(b.color, c.color)) {
        span.color = Pack(a.color, mSwapRB);
        span.modulate = span.color != 0xFFFFFFFFu;
        if (!picture && (span.color >> 24) == 0)
            return;
    } else {
        span.shaded = true;
        for (int k = 0; k < 4; ++k) {
            double q[3];
            for (int m = 0; m < 3; ++m)
                q[m] = double((Pack(v[m]->color, mSwapRB) >> (8 * k)) & 0xFF);
            Plane p = MakePlane(x, y, q, det, int(bx), int(by));
            c00[k] = ToFixed(p.at + 0.5);
            cdx[k] = ToFixed(p.dx);
            cdy[k] = ToFixed(p.dy);
        }
    }
    // Colours that change only down the triangle (a vertical gradient) are
    // one colour along each span.
    const bool shadedDown = span.shaded && (cdx[0] | cdx[1] | cdx[2] | cdx[3]) == 0;
    if (shadedDown)
        span.shaded = false;
    // Each edge bounds a row's pixels where K·px + M >= 0, M growing by
    // B·kSub a row: a left bound ceil(−M / K) when K > 0, a right bound
    // floor(M / −K) when K < 0. The fast path steps each bound down the rows
    // exactly (quotient and remainder); the reference divides every row.
    struct Bound {
        int64_t q, r, Q, dq, dr; // q = ceil(P / Q), P = q·Q − r, 0 <= r < Q; P steps by dq·Q + dr
        int64_t M, dM;           // for an edge along the row (K = 0): inside while M >= 0
        int kind;                // 1 left, −1 right, 0 along the row
    } bounds[3];
    const bool stepBounds = mPath != eRasterPath::Reference;
    for (int k = 0; k < 3; ++k) {
        const Edge& e = edges[k];
        Bound& b = bounds[k];
        int64_t K = e.A * kSub, M = e.A * kHalf + e.B * (py0 * kSub + kHalf) + e.C;
        b.kind = K > 0 ? 1 : K < 0 ? -1 : 0;
        b.M = M;
        b.dM = e.B * kSub;
        if (b.kind == 0)
            continue;
        // Both bounds as ceil(P / Q) with P = −M: a right bound is its negation.
        b.Q = K > 0 ? K : -K;
        int64_t P = -M, D = -b.dM;
        b.q = CeilDiv(P, b.Q);
        b.r = b.q * b.Q - P;
        b.dq = FloorDiv(D, b.Q);
        b.dr = D - b.dq * b.Q;
    }
    for (int64_t py = py0; py <= py1; ++py) {
        int64_t yc = py * kSub + kHalf;
        int64_t left = px0, right = px1;
        for (int k = 0; k < 3; ++k) {
            Bound& b = bounds[k];
            if (stepBounds) {
                if (b.kind > 0)
                    left = std::max(left, b.q);
                else if (b.kind < 0)
                    right = std::min(right, -b.q);
                else if (b.M < 0)
                    right = left - 1;
                // On to the next row.
                b.M += b.dM;
                if (b.kind != 0) {
                    // Without a branch: `wrap` is −1 when the remainder went below 0.
                    b.r -= b.dr;
                    const int64_t wrap = b.r >> 63;
                    b.r += b.Q & wrap;
                    b.q += b.dq - wrap;
                }
                continue;
            }
            const Edge& e = edges[k];
            int64_t K = e.A * kSub, M = e.A * kHalf + e.B * yc + e.C;
            if (K > 0)
                left = std::max(left, QuickCeilDiv(-M, K));
            else if (K < 0)
                right = std::min(right, QuickFloorDiv(M, -K));
            else if (M < 0)
                right = left - 1;
        }
        if (left > right)
            continue;
        int64_t ox = left - bx, oy = py - by;
        span.s = s00 + ox * sdx + oy * sdy;
        span.t = t00 + ox * tdx + oy * tdy;
        span.ds = sdx;
        span.dt = tdx;
        if (span.shaded) {
            for (int k = 0; k < 4; ++k) {
                span.channel[k] = c00[k] + ox * cdx[k] + oy * cdy[k];
                span.channelStep[k] = cdx[k];
            }
        } else if (shadedDown) {
            span.color = 0;
            for (int k = 0; k < 4; ++k)
                span.color |= uint32_t(std::clamp<int64_t>((c00[k] + oy * cdy[k]) >> 16, 0, 255)) << (8 * k);
            span.modulate = span.color != 0xFFFFFFFFu;
        }
        DrawSpan(reinterpret_cast<uint32_t*>(mPixels + py * mPitch) + left, int(right - left + 1), span);
    }
}

bool SoftwareRaster::DrawUprightQuad(const RasterPicture* picture, std::span<const RasterVertex> vertices, const int* tri)
{
    // Four corners, two of them shared by both triangles on a diagonal.
    int corners[4], count = 0, shared[2], sharedCount = 0;
    for (int k = 0; k < 6; ++k) {
        bool seen = false;
        for (int m = 0; m < count; ++m)
            seen |= corners[m] == tri[k];
        if (!seen) {
            if (count == 4)
                return false;
            corners[count++] = tri[k];
        }
    }
    if (count != 4)
        return false;
    for (int k = 0; k < 3; ++k)
        for (int m = 3; m < 6; ++m)
            if (tri[k] == tri[m] && sharedCount < 2 && (sharedCount == 0 || shared[0] != tri[k]))
                shared[sharedCount++] = tri[k];
    if (sharedCount != 2)
        return false;
    const RasterVertex& first = vertices[size_t(corners[0])];
    int64_t X[4], Y[4];
    for (int k = 0; k < 4; ++k) {
        const RasterVertex& v = vertices[size_t(corners[k])];
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !SameColor(v.color, first.color))
            return false;
        X[k] = Snap(v.position.x);
        Y[k] = Snap(v.position.y);
    }
    int64_t x0 = std::min({ X[0], X[1], X[2], X[3] }), x1 = std::max({ X[0], X[1], X[2], X[3] });
    int64_t y0 = std::min({ Y[0], Y[1], Y[2], Y[3] }), y1 = std::max({ Y[0], Y[1], Y[2], Y[3] });
    if (x0 == x1 || y0 == y1)
        return false;
    // Every corner on a side, each combination once, the same texture
    // coordinate along each side, and the shared pair opposite each other.
    float uLeft = 0, uRight = 0, vTop = 0, vBottom = 0;
    int seenCorners = 0;
    bool uvSet[4] = {};
    for (int k = 0; k < 4; ++k) {
        bool left = X[k] == x0, top = Y[k] == y0;
        if ((!left && X[k] != x1) || (!top && Y[k] != y1))
            return false;
        seenCorners |= 1 << (int(left) * 2 + int(top));
        const RasterVertex& v = vertices[size_t(corners[k])];
        float& u = left ? uLeft : uRight;
        float& w = top ? vTop : vBottom;
        bool& uSet = uvSet[left ? 0 : 1];
        bool& wSet = uvSet[top ? 2 : 3];
        if ((uSet && u != v.uv.x) || (wSet && w != v.uv.y))
            return false;
        u = v.uv.x;
        w = v.uv.y;
        uSet = wSet = true;
    }
    if (seenCorners != 0xF)
        return false;
    auto indexOf = [&](int vertex) {
        for (int k = 0; k < 4; ++k)
            if (corners[k] == vertex)
                return k;
        return 0;
    };
    int sa = indexOf(shared[0]), sb = indexOf(shared[1]);
    if (X[sa] == X[sb] || Y[sa] == Y[sb])
        return false;

    Span span;
    span.color = Pack(first.color, mSwapRB);
    span.modulate = span.color != 0xFFFFFFFFu;
    if ((span.color >> 24) == 0)
        return true; // nothing to draw, and nothing to draw it as triangles either

    // A pixel is inside when its centre is in [x0, x1) × [y0, y1): the
    // coverage of the two triangles under the top-left rule.
    int64_t bx = CeilDiv(x0 - kHalf, kSub), ex = CeilDiv(x1 - kHalf, kSub);
    int64_t by = CeilDiv(y0 - kHalf, kSub), ey = CeilDiv(y1 - kHalf, kSub);
    int64_t px0 = std::max<int64_t>(bx, mClipX0), px1 = std::min<int64_t>(ex, mClipX1);
    int64_t py0 = std::max<int64_t>(by, mClipY0), py1 = std::min<int64_t>(ey, mClipY1);
    if (px0 >= px1 || py0 >= py1)
        return true;
    int64_t s00 = 0, sdx = 0, t00 = 0, tdy = 0;
    if (picture) {
        span.texels = picture->pixels;
        span.pitch = picture->pitch;
        span.width = picture->width;
        span.height = picture->height;
        double xl = double(x0) / kSub, xr = double(x1) / kSub, yt = double(y0) / kSub, yb = double(y1) / kSub;
        double sl = double(uLeft) * picture->width, sr = double(uRight) * picture->width;
        double tt = double(vTop) * picture->height, tb = double(vBottom) * picture->height;
        double dsdx = (sr - sl) / (xr - xl), dtdy = (tb - tt) / (yb - yt);
        s00 = ToFixed(sl + (double(bx) + 0.5 - xl) * dsdx);
        sdx = ToFixed(dsdx);
        t00 = ToFixed(tt + (double(by) + 0.5 - yt) * dtdy);
        tdy = ToFixed(dtdy);
        // Filtering changes nothing where every pixel falls on a texel's centre.
        bool onCentres = sdx == 65536 && tdy == 65536 && (s00 & 0xFFFF) == 0x8000 && (t00 & 0xFFFF) == 0x8000;
        span.smooth = picture->smooth && !onCentres;
    }
    span.ds = sdx;
    span.dt = 0;
    for (int64_t py = py0; py < py1; ++py) {
        span.s = s00 + (px0 - bx) * sdx;
        span.t = t00 + (py - by) * tdy;
        DrawSpan(reinterpret_cast<uint32_t*>(mPixels + py * mPitch) + px0, int(px1 - px0), span);
    }
    return true;
}

} // namespace engine
