// Bilinear resampling of whole index-map rows: what stays the same from pixel to pixel of
// a band (member, number type, geolocation layout, projected corners, output positions)
// is resolved once, and each pixel runs the same arithmetic as triinterpol_sht/triinterpol.
#pragma once

#include <cstdint>
#include <vector>

#include "app/numeric.h"

namespace gryvane {

// The bilinear frame's store of one value of `triinterpol` at element `d` of a buffer of
// size code 1 to 4 (size code 0 stores the 16-bit value of `triinterpol_sht` as it is).
inline void store_bilinear_value(void *buffer, long d, int sizeCode, double v) {
    switch (sizeCode) {
    case 1: ((uint8_t *)buffer)[d] = (uint8_t)(float_to_int<int32_t>(v) & 0xFF); break;
    case 2: ((uint32_t *)buffer)[d] = float_to_int<uint32_t>(v); break;
    case 3: ((double *)buffer)[d] = v; break;
    default: ((float *)buffer)[d] = (float)v; break;
    }
}

// Most lanes of the direct estimate of 16-bit values: 8 (AVX-512, the default) or 4 (AVX2)
// where the processor has them; 0 estimates them through the queued copies as other types.
void set_bilinear_lanes(int most);

class BilinearRows {
public:
    // Resolves the band for the current maps and BILINPIXEL (row and column limits set);
    // false when it has to go pixel by pixel through the dispatchers.
    bool prepare(const void *source, int sizeCode, int numberType);
    // Map row r: every non-empty cell j in [first, last) is stored at element j + shift of
    // `out`. Reads shared state only; safe on worker threads.
    void row(long r, const uint16_t *refi, const uint16_t *refj, long first, long last,
             long shift, void *out) const;

    struct Plan {
        const void *data = nullptr;
        int sizeCode = 0, numberType = 0, element = 0;  // element: reader kind
        bool use250 = false, inverseDistance = false, cached = false;
        int lanes = 0;  // 16-bit values loaded straight into 4 or 8 vector lanes
        long firstRow = 0, firstCol = 0, rowMax = 0, colMax = 0, wcols = 0;
        const float *lat = nullptr, *lon = nullptr;  // corners as stored (not cached)
        long geoCols = 0;
        const double *xy = nullptr;  // projected corners, x and y interleaved
        const uint8_t *status = nullptr;
        long cacheCols = 0, cacheCount = 0;
        std::vector<double> xs, ys;  // output positions of the map columns and rows
    };

private:
    Plan plan_;
};

}  // namespace gryvane
