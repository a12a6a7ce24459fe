// Mask values found in the data: runs of equal neighbours, the declared fill value, and
// the share of the image that each mask value covers.
#include "imageview/conversion.h"

#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"

#include <cstdint>
#include <vector>

namespace {

// Finds values that repeat in long runs, takes them as mask values and measures how much of the
// image each one covers. HDF_mask_create picks the detector for the number type, then adds the
// declared fill value and computes the shares, in that order, so that the fill value gets a share
// too. The steps share the fourteen slots of CONVERT, where the first slot that is off ends the
// list.
constexpr float kNoFillValue = 3.4028235e38f;
constexpr int kCandidates = 256;

long sampling_step(long count) {
    // About 400000 samples are enough: 1000000 values give step 2, and anything below 800000 is
    // read in full.
    const long step = count / 400000;
    return step < 1 ? 1 : step;
}

// One detection run over values of type T, candidates held as Held.
template <typename T, typename Held>
void detect_runs(const void *data, long count) {
    // Set after an earlier run; HDF_mask_create clears it first unless the user chose the masks.
    if (CONVERT.masks_done) return;
    const T *v = static_cast<const T *>(data);
    std::vector<Held> value(kCandidates, Held(0));
    std::vector<int32_t> credit(kCandidates, 0);

    auto give = [&](T x, int32_t c) {
        const Held held = static_cast<Held>(x);
        for (int e = 0; e < kCandidates; ++e) {
            // Entries fill from the front and a credit of 0 marks the first free one. Once all 256
            // are taken, a new value is dropped.
            if (credit[e] == 0) {
                value[e] = held;
                credit[e] = c;
                return;
            }
            if (value[e] == held) {
                credit[e] += c;
                return;
            }
        }
    };

    const long step = sampling_step(count);
    // Keeps the run length in data values roughly constant: step 2 needs more than 5 equal pairs,
    // step 4 more than 2, and steps above 10 more than 1.
    long threshold = 10 / step;
    if (threshold < 1) threshold = 1;
    int32_t run = 0;
    if (step == 1) {
        for (long i = 1; i < count; ++i) {
            run = (v[i] == v[i - 1]) ? run + 1 : 0;
            // Eleven equal pairs, that is twelve equal values, earn a credit of 11 and the count
            // restarts. Thirty equal values earn 22; the last 7 pairs are not credited. NaN never
            // equals itself and so forms no run.
            if (run > 10) {
                give(v[i], run);
                run = 0;
            }
        }
    } else {
        for (long i = step; i < count; i += step) {
            run = (v[i] == v[i - step]) ? run + 1 : 0;
            if (run > threshold) {
                // Scaled back to data values: 3 equal pairs at step 4 give a credit of 12.
                give(v[i], run * static_cast<int32_t>(step));
                run = 0;
            }
        }
    }
    if (credit[0] == 0) return;

    // Heaviest first, by exchange.
    for (int j = 0; j < kCandidates - 1 && credit[j]; ++j)
        for (int k = j + 1; k < kCandidates && credit[k]; ++k)
            if (credit[j] < credit[k]) {
                std::swap(credit[j], credit[k]);
                std::swap(value[j], value[k]);
            }
    for (int i = 0; i < 14; ++i) {
        CONVERT.mask_on[i] = 0;
        CONVERT.mask_color[i] = i;
    }
    // The fourteen heaviest in ascending value; the credits stay where they are.
    for (int j = 0; j < 13 && credit[j]; ++j)
        for (int k = j + 1; k < 14 && credit[k]; ++k)
            if (value[k] < value[j]) std::swap(value[j], value[k]);
    // Credits serve only as presence marks now, as the last sort moved values without them. They
    // are packed at the front, so the slots switched on are too.
    for (int j = 0; j < 14 && credit[j]; ++j) {
        CONVERT.mask_value[j] = static_cast<double>(value[j]);
        CONVERT.mask_on[j] = 1;
    }
}

// Mask value in the data's own type: integers truncate to 32 bits, then narrow.
template <typename T>
T typed_mask(double v) {
    // The narrowing wraps, so a mask value of -1 is compared as 65535 with uint16_t data.
    return static_cast<T>(gryvane::float_to_int<int32_t>(v));
}
// Has its own conversion because values above 2147483647 do not fit in int32_t.
template <>
uint32_t typed_mask<uint32_t>(double v) { return gryvane::float_to_int<uint32_t>(v); }
template <>
float typed_mask<float>(double v) { return static_cast<float>(v); }
template <>
double typed_mask<double>(double v) { return v; }

template <typename T>
void count_shares(const void *data, long count) {
    const T *v = static_cast<const T *>(data);
    const long step = sampling_step(count);
    const float weight = static_cast<float>(step);
    for (int slot = 0; slot < 14 && CONVERT.mask_on[slot]; ++slot) {
        const T m = typed_mask<T>(CONVERT.mask_value[slot]);
        for (long k = 0; k < count; k += step)
            if (v[k] == m) CONVERT.mask_share[slot] += weight;
    }
}

}  // namespace

void Compute_mask8bs(const void *data, long count) { detect_runs<int8_t, float>(data, count); }
void Compute_mask8b(const void *data, long count) { detect_runs<uint8_t, float>(data, count); }
void Compute_masks(const void *data, long count) { detect_runs<int16_t, float>(data, count); }
void Compute_maskus(const void *data, long count) { detect_runs<uint16_t, float>(data, count); }
void Compute_mask32b(const void *data, long count) { detect_runs<int32_t, float>(data, count); }
void Compute_masku32b(const void *data, long count) { detect_runs<uint32_t, float>(data, count); }
void Compute_maskfl(const void *data, long count) { detect_runs<float, float>(data, count); }
void Compute_maskfd(const void *data, long count) { detect_runs<double, double>(data, count); }

void AddFillMask() {
    if (HDFUNDEF == kNoFillValue) return;
    const double fill = static_cast<double>(HDFUNDEF);
    for (int i = 0; i < 14 && CONVERT.mask_on[i]; ++i) {
        if (CONVERT.mask_value[i] == fill) {
            // Only the values change places: -999, 0, 255 with fill 255 becomes 255, 0, -999. Both
            // slots are already on, and the colours stay with their slots.
            std::swap(CONVERT.mask_value[0], CONVERT.mask_value[i]);
            return;
        }
    }
    // Runs from the end so that no slot is overwritten before it is copied; a value in the
    // fourteenth slot drops out.
    for (int i = 13; i > 0; --i) {
        CONVERT.mask_on[i] = CONVERT.mask_on[i - 1];
        CONVERT.mask_value[i] = CONVERT.mask_value[i - 1];
    }
    CONVERT.mask_on[0] = 1;
    CONVERT.mask_value[0] = fill;
}

void Compute_stats(const void *data, long count, int type) {
    // Cleared first because count_shares adds to what is there.
    for (float &share : CONVERT.mask_share) share = 0.0f;
    if (!data || count <= 0) return;
    switch (type) {
    case hdf_nt::INT8: count_shares<int8_t>(data, count); break;
    case hdf_nt::UINT8: count_shares<uint8_t>(data, count); break;
    case hdf_nt::INT16: count_shares<int16_t>(data, count); break;
    case hdf_nt::UINT16: count_shares<uint16_t>(data, count); break;
    case hdf_nt::INT32: count_shares<int32_t>(data, count); break;
    case hdf_nt::UINT32: count_shares<uint32_t>(data, count); break;
    case hdf_nt::FLOAT32: count_shares<float>(data, count); break;
    case hdf_nt::FLOAT64: count_shares<double>(data, count); break;
    default: return;
    }
    // With 1000000 values and step 2, 100000 hits weigh 200000, which gives 20 percent.
    for (float &share : CONVERT.mask_share)
        share = static_cast<float>(static_cast<double>(share) * 100.0 / static_cast<double>(count));
}

void HDF_mask_create(const void *data, int type, int width, int height) {
    void (*detect)(const void *, long) = nullptr;
    switch (type) {
    case hdf_nt::INT8: detect = Compute_mask8bs; break;
    case hdf_nt::UINT8: detect = Compute_mask8b; break;
    case hdf_nt::INT16: detect = Compute_masks; break;
    case hdf_nt::UINT16: detect = Compute_maskus; break;
    case hdf_nt::INT32: detect = Compute_mask32b; break;
    case hdf_nt::UINT32: detect = Compute_masku32b; break;
    case hdf_nt::FLOAT32: detect = Compute_maskfl; break;
    case hdf_nt::FLOAT64: detect = Compute_maskfd; break;
    default: return;  // not a type the image window draws
    }
    if (!data || width <= 0 || height <= 0) return;
    const long count = static_cast<long>(width) * height;
    // With user masks the flag keeps its value; if it is already set, detect returns at once and
    // only the fill value and the shares are renewed.
    if (!CONVERT.user_masks) CONVERT.masks_done = 0;
    detect(data, count);
    AddFillMask();
    Compute_stats(data, count, type);
    CONVERT.masks_done = 1;
}
