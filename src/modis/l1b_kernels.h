// Runs of the level-1B per-pixel rule with no pixel mask in force: the same single-precision
// steps as the one-pixel forms of l1b_walk.h, four pixels at a time where SSE2 exists.
#pragma once

#include <cstdint>

#include "modis/l1b_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gryvane::l1b {

#if defined(__SSE2__)
namespace simd {
// Clamp to -32700..32700, NaN to 0, truncate.
inline __m128i store4(__m128 v) {
    const __m128 ordered = _mm_cmpord_ps(v, v);
    v = _mm_max_ps(v, _mm_set1_ps(-kLimit));
    v = _mm_min_ps(v, _mm_set1_ps(kLimit));
    v = _mm_and_ps(v, ordered);
    return _mm_cvttps_epi32(v);
}
inline __m128 reflectance4(__m128 dn, __m128 scale, __m128 offset, __m128 a, __m128 b) {
    __m128 v = _mm_mul_ps(_mm_sub_ps(dn, offset), scale);
    v = _mm_div_ps(v, a);
    return _mm_sub_ps(v, b);
}
// Eight digital numbers as two float vectors, and the mask of those not above `fillAbove`.
inline void load8(const uint16_t *p, uint16_t fillAbove, __m128 *lo, __m128 *hi,
                  __m128i *keep) {
    const __m128i d = _mm_loadu_si128((const __m128i *)p);
    const __m128i zero = _mm_setzero_si128();
    *lo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(d, zero));
    *hi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(d, zero));
    *keep = _mm_cmpeq_epi16(_mm_subs_epu16(d, _mm_set1_epi16((short)fillAbove)), zero);
}
inline void put8(int16_t *out, __m128i lo, __m128i hi, __m128i keep) {
    const __m128i v = _mm_packs_epi32(lo, hi);
    const __m128i r = _mm_or_si128(_mm_and_si128(keep, v),
                                   _mm_andnot_si128(keep, _mm_set1_epi16(kNoData)));
    _mm_storeu_si128((__m128i *)out, r);
}
}  // namespace simd
#endif

// out[i] = 8421 for dn[i] > fillAbove, else the corrected value with terms a[i], b[i].
inline void correct_run(const uint16_t *dn, const float *a, const float *b, int n, float scale,
                        float offset, uint16_t fillAbove, int16_t *out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 s = _mm_set1_ps(scale), o = _mm_set1_ps(offset), t = _mm_set1_ps(10000.0f);
    for (; i + 8 <= n; i += 8) {
        __m128 lo, hi;
        __m128i keep;
        simd::load8(dn + i, fillAbove, &lo, &hi, &keep);
        lo = _mm_mul_ps(simd::reflectance4(lo, s, o, _mm_loadu_ps(a + i), _mm_loadu_ps(b + i)), t);
        hi = _mm_mul_ps(
            simd::reflectance4(hi, s, o, _mm_loadu_ps(a + i + 4), _mm_loadu_ps(b + i + 4)), t);
        simd::put8(out + i, simd::store4(lo), simd::store4(hi), keep);
    }
#endif
    for (; i < n; i++)
        out[i] = dn[i] > fillAbove ? kNoData : corrected_value(dn[i], scale, offset, a[i], b[i]);
}

// Sharpened run: out[i] = 8421 for b250[i] > fillAbove, else
// X / (R500 / R250) x 10000 from agg[i], b250[i], colour[i] with band 1's terms a1, b1 and
// the colour band's ax, bx.
inline void sharpen_run(const uint16_t *agg, const uint16_t *b250, const uint16_t *colour,
                        const float *a1, const float *b1, const float *ax, const float *bx,
                        int n, float s1, float o1, float sx, float ox, uint16_t fillAbove,
                        int16_t *out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 vs1 = _mm_set1_ps(s1), vo1 = _mm_set1_ps(o1), vsx = _mm_set1_ps(sx),
                 vox = _mm_set1_ps(ox), t = _mm_set1_ps(10000.0f);
    const __m128i zero = _mm_setzero_si128();
    auto half = [&](__m128 g, __m128 q, __m128 c, int j) {
        const __m128 A1 = _mm_loadu_ps(a1 + j), B1 = _mm_loadu_ps(b1 + j);
        const __m128 r500 = simd::reflectance4(g, vs1, vo1, A1, B1);
        const __m128 r250 = simd::reflectance4(q, vs1, vo1, A1, B1);
        __m128 x = _mm_mul_ps(vsx, _mm_sub_ps(c, vox));
        x = _mm_sub_ps(_mm_div_ps(x, _mm_loadu_ps(ax + j)), _mm_loadu_ps(bx + j));
        return simd::store4(_mm_mul_ps(_mm_div_ps(x, _mm_div_ps(r500, r250)), t));
    };
    for (; i + 8 <= n; i += 8) {
        __m128 qlo, qhi;
        __m128i keep;
        simd::load8(b250 + i, fillAbove, &qlo, &qhi, &keep);
        const __m128i g = _mm_loadu_si128((const __m128i *)(agg + i));
        const __m128i c = _mm_loadu_si128((const __m128i *)(colour + i));
        const __m128 glo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(g, zero));
        const __m128 ghi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(g, zero));
        const __m128 clo = _mm_cvtepi32_ps(_mm_unpacklo_epi16(c, zero));
        const __m128 chi = _mm_cvtepi32_ps(_mm_unpackhi_epi16(c, zero));
        simd::put8(out + i, half(glo, qlo, clo, i), half(ghi, qhi, chi, i + 4), keep);
    }
#endif
    for (; i < n; i++)
        out[i] = b250[i] > fillAbove ? kNoData
                                     : sharpened(agg[i], b250[i], colour[i], s1, o1, sx, ox,
                                                 a1[i], b1[i], ax[i], bx[i]);
}

}  // namespace gryvane::l1b
