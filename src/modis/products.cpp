// Thermal anomalies, thermal-band, ice/water and vegetation composites of level-1B
// granules, each in four forms: reprojected, on the swath grid, added to a reprojected
// mosaic and written as a swath-grid mosaic.
#include <fcntl.h>
#include <hdf/mfhdf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/journal.h"
#include "app/staged_update.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "modis/composites.h"
#include "modis/export_rebuild.h"
#include "modis/hooks.h"
#include "modis/l1b.h"
#include "modis/l1b_read.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "modis/product_frame.h"
#include "modis/product_physics.h"
#include "proj/proj.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

// Builds red, green and blue planes for four product families and returns them in memory or writes
// them to mosaics. The forms open the granule, size TOWOMOD from its data set, prepare the band
// constants and then handle one channel at a time. Reprojected forms compute on compact planes
// along the reading plan and resample them; swath forms sample the granule directly. Channels
// travel as 16-bit planes with 8421 for missing and become bytes in output_byte. TOWOMOD, ATMCOR
// and RAW are shared global state, so the order of the steps matters and builds must not overlap.
int XMUWARNING = 0;

// The resampler leaves its result in TOWOMOD.outputBuffer; this function detaches that buffer and
// passes it on, to be released with free.
int16_t *gryvane::products::resample_compact(const int16_t *compact) {
    ReprojectionState &t = TOWOMOD;
    // Negative sizes count as 0, and the product is taken in size_t so that large grids do not
    // overflow int.
    const size_t cells = size_t(std::max(t.requestedWidth, 0)) * size_t(std::max(t.requestedHeight, 0));
    if (!compact || cells == 0) return nullptr;
    samereprojectioncrop_nearpix(0, compact, 1, DFNT_INT16);
    int16_t *out = static_cast<int16_t *>(t.outputBuffer);
    // A buffer shorter than the grid would be read past its end by callers that loop over the
    // pixels. A 100 x 50 grid needs 10000 bytes.
    const bool whole = t.outputBytes >= cells * sizeof(int16_t);
    // The state must let go of the buffer before the caller owns it, or two owners would hold the
    // same memory.
    t.outputBuffer = nullptr;
    t.outputBytes = 0;
    if (whole) return out;
    std::free(out);
    return nullptr;
}

bool gryvane::products::build_product_index_maps(int productType) {
    if (paramsTO.code == 30) return false;
    // Code 28 has its own map builder, the remaining codes share the standard one; a zero return
    // from either becomes false.
    return (paramsTO.code == 28 ? coarselinearprojection(0, productType)
                                : coarsestdprojection(0, productType)) != 0;
}

namespace {

using namespace gryvane::products;

// The switches below treat Vegetation as their default case, so a family added here falls into the
// vegetation settings until it gets its own cases.
enum class Family { Anomalies, Thermal, IceWater, Vegetation };

const char *family_name(Family f) {
    switch (f) {
    case Family::Anomalies: return "thermal_anomalieslevel1b";
    case Family::Thermal: return "thermal_level1b";
    case Family::IceWater: return "icewater_level1b";
    default: return "ndvi_level1b";
    }
}

// Points at six floats, the minimum and maximum of red, green and blue in turn, as prepare reads
// them.
const float *range_group(Family f) {
    switch (f) {
    case Family::Anomalies: return RGBSHIFT.thermal_anomalies;
    case Family::Thermal: return RGBSHIFT.thermal_bands;
    case Family::IceWater: return RGBSHIFT.ice_water;
    default: return RGBSHIFT.vegetation;
    }
}

// The data set whose bands make the composite (for the anomalies the one that sizes it).
const char *family_set(Family f) {
    if (f == Family::Thermal) return L1BDATASETTHERMALNAMES[2];
    if (f == Family::Anomalies) return L1BDATASETTHERMALNAMES[0];
    // Product type 1 keeps the reflective bands under entry 3 of the name table, the other types
    // under entry 0.
    return L1BDATASETTHERMALNAMES[ATMCOR.productType == 1 ? 3 : 0];
}

// Red, green, blue: bands 31, 29, 20 of the emissive set, or bands 4, 6, 7.
int family_position(Family f, int channel) {
    static const int emissive[3] = {2, 1, 0};
    static const int reflective[3] = {2, 4, 5};
    // Both kinds of position count from 1; prepare subtracts 1 from the thermal ones where a
    // zero-based index is needed.
    return f == Family::Thermal ? THERMALBANDSPOS[emissive[channel]] : reflective[channel];
}

// Cosine grid of the granule and the swath-to-grid ratios of one build.
struct CosineGrid {
    // Borrowed from ATMCOR and not freed here. Null means there is no usable grid, and at() then
    // returns null.
    const float *values = nullptr;
    int gw = 0, gh = 0;
    float rx = 1, ry = 1;
    // Clears values first, so a failed call leaves the grid switched off instead of keeping an
    // earlier pointer.
    bool set(const float *grid, int sw, int sh) {
        values = nullptr;
        gw = ATMCOR.ATMW, gh = ATMCOR.ATMH;
        if (!grid || gw < 1 || gh < 1 || sw < 1 || sh < 1) return false;
        // Swath pixels per grid cell: 1350 columns over 270 cells give 5, so column 12 with shift
        // 0 falls in cell 2.
        rx = float(sw) / float(gw), ry = float(sh) / float(gh);
        values = grid;
        return true;
    }
    const float *at(int row, int column, int shift) const {
        if (!values) return nullptr;
        // The cap makes pixels beyond the last cell reuse the border cell, which keeps the
        // returned pointer inside the grid.
        const int r = grid_cell(row, shift, ry, gh, true);
        const int c = grid_cell(column, shift, rx, gw, true);
        return values + size_t(r) * size_t(gw) + size_t(c);
    }
};

// One build: the family, the open file, the swath and what turns values into bytes.
struct Build {
    Family family;
    // -1 means not open; the destructor relies on it to decide whether there is a file to close.
    int32_t sd = -1;
    int32_t sw = 0, sh = 0;
    float min[3] = {0, 0, 0}, factor[3] = {0, 0, 0};
    int thermalIndex[3] = {0, 0, 0};
    float thermalScale[3] = {1, 1, 1}, thermalOffset[3] = {0, 0, 0};
    AnomalyBands anomaly{};
    CosineGrid sun, view;
    uint8_t background = 0;
    bool swathMosaic = false;  // values below the range give 0, not missing

    explicit Build(Family f) : family(f) {}
    // Closes the file on the early returns of the four forms too, so they need no cleanup of their
    // own for it.
    ~Build() {
        if (sd != -1) SDEND(sd);
    }
    // A copy would end the same file handle a second time.
    Build(const Build &) = delete;
    Build &operator=(const Build &) = delete;

    // Must follow find_swath: the cosine grids take their ratios from sw and sh, and with both
    // still 0 they would stay off and the counts uncorrected.
    void prepare() {
        const float *r = range_group(family);
        for (int c = 0; c < 3; c++) {
            min[c] = r[2 * c];
            factor[c] = channel_factor(r[2 * c], r[2 * c + 1]);
        }
        // Pixels are bytes, so only the low 8 bits of the background take part.
        background = uint8_t(TOWOMOD.background & 0xff);
        // Radiance slots of bands 31, 29 and 20.
        static const int slot[3] = {5, 7, 4};
        static const int emissive[3] = {2, 1, 0};
        for (int c = 0; c < 3; c++) {
            // The band readers take the one-based position, while brightness_temperature is given
            // this zero-based one.
            thermalIndex[c] = THERMALBANDSPOS[emissive[c]] - 1;
            thermalScale[c] = ATMCOR.bandScale[slot[c]];
            thermalOffset[c] = ATMCOR.bandOffset[slot[c]];
        }
        // The slots of bandScale and bandOffset hold bands 6, 7, 18, 19, 20, 31, 32 and 29 in this
        // order; slots 2 and 3 are used directly by the channel readers.
        AnomalyBands &a = anomaly;
        a.scale6 = ATMCOR.bandScale[0], a.offset6 = ATMCOR.bandOffset[0];
        a.scale7 = ATMCOR.bandScale[1], a.offset7 = ATMCOR.bandOffset[1];
        a.scale20 = ATMCOR.bandScale[4], a.offset20 = ATMCOR.bandOffset[4];
        a.scale31 = ATMCOR.bandScale[5], a.offset31 = ATMCOR.bandOffset[5];
        a.scale32 = ATMCOR.bandScale[6], a.offset32 = ATMCOR.bandOffset[6];
        a.index20 = THERMALBANDSPOS[0] - 1;
        a.index31 = THERMALBANDSPOS[2] - 1;
        a.index32 = THERMALBANDSPOS[3] - 1;
        vidvarsol(ATMCOR.l1bDayOfYear, 0, 0, &a.sunFactor);
        // A missing grid is no error here: at() returns null later and the value functions skip
        // the cosine.
        sun.set(ATMCOR.solarZenith, sw, sh);
        view.set(ATMCOR.viewZenith, sw, sh);
    }

    // Byte of a composite count (-1 missing); cosine of the solar zenith when corrected.
    int composite_byte(int channel, int16_t count, const float *cosine) const {
        float x;
        // Anomalies do not come this way, because plan_channel and swath_channel branch off before
        // calling it.
        switch (family) {
        case Family::Thermal:
            x = brightness_temperature(thermalIndex[channel], count, thermalScale[channel],
                                       thermalOffset[channel]);
            break;
        case Family::IceWater: x = icewater_value(count, cosine); break;
        default: x = vegetation_value(count, cosine); break;
        }
        // Thermal bytes are inverted so that cold is bright: with a range of 200 to 300, a
        // temperature of 250 gives 128 and then 127.
        return channel_byte(x, min[channel], factor[channel], family == Family::Thermal,
                            swathMosaic);
    }

    // Output byte of a (resampled) channel value.
    uint8_t output_byte(int channel, int16_t v) const {
        // Anomaly planes still carry reflectance x 10000 after resampling and are scaled here; the
        // other families hold finished bytes already.
        if (family == Family::Anomalies)
            return anomaly_byte(v, min[channel], factor[channel], background);
        return v == kMissing ? background : uint8_t(v & 0xff);
    }
};

void warn_uncorrected(Family f) {
    if (f != Family::IceWater && f != Family::Vegetation) return;
    // Silent when the correction is possible or the message has been shown before.
    if (ATMCOR.solarZenith || XMUWARNING) return;
    // Latched in a global, so a run over many granules does not repeat the message.
    XMUWARNING = 1;
    hdf_message("No Solar zenith angle correction (Adjust RGB enhance values)!!");
}

bool open_input(const char *fileName, Build &b) {
    // A null name skips the open call and takes the failure path. On success the Build owns the
    // handle.
    b.sd = fileName ? SDSTART(fileName, DFACC_READ) : -1;
    if (b.sd != -1) return true;
    std::printf("Error on open file_id data %d ) %s\n", -1, fileName ? fileName : "");
    std::fflush(stdout);
    hdf_message("Geometry files unknown!!");
    return false;
}

// The family's data set and its size as the slice and data size of TOWOMOD; false when
// the granule does not hold it.
bool find_swath(Build &b) {
    int32_t w = 0, h = 0;
    // Fails before anything is stored, so neither the Build nor TOWOMOD changes when the data set
    // is absent.
    if (get_sdsslicesize(b.sd, family_set(b.family), &w, &h) != 1 || w < 1 || h < 1)
        return false;
    b.sw = w, b.sh = h;
    ReprojectionState &t = TOWOMOD;
    t.dataWidth = t.fullDataWidth = w;
    // walk_plan limits its rows by this dataHeight.
    t.dataHeight = t.fullDataHeight = h;
    return true;
}

bool build_index_maps() { return build_product_index_maps(ATMCOR.productType); }

// A malloc'd plane that frees itself unless released.
struct Plane16 {
    int16_t *p = nullptr;
    Plane16() = default;
    explicit Plane16(int16_t *q) : p(q) {}
    ~Plane16() { std::free(p); }
    Plane16(const Plane16 &) = delete;
    Plane16 &operator=(const Plane16 &) = delete;
    // Passes ownership to the caller and leaves null behind, so the destructor frees nothing.
    int16_t *release() {
        int16_t *q = p;
        p = nullptr;
        return q;
    }
};

// ---- values along the reading plan (reprojected and mosaic forms)

int16_t *read_plan_band(const Build &b, const char *set, int position) {
    int16_t *plane = nullptr;
    int32_t w = 0, h = 0;
    if (!get_slice16bcrop_nearpix(b.sd, set, position, &plane, &w, &h, 1, 0, 1, 0)) {
        // The reader may have allocated the plane before it failed; free accepts null if it had
        // not.
        std::free(plane);
        return nullptr;
    }
    return plane;
}

// Corrected reflectance x 10000 of band 18 (pair 4) or 19 (pair 5) along the plan.
int16_t *read_plan_reflectance(const Build &b, int pair, int position, float scale,
                               float offset) {
    float *A = nullptr, *B = nullptr;
    // The two coefficient tables belong to this function. If either is missing the band is not
    // read, and both are freed whichever way the read went.
    get_atmcorfile(pair, &A, &B);
    int16_t *plane = nullptr;
    int32_t w = 0, h = 0, nt = 0;
    const int ok = A && B
                       ? get_szacorslice16bcrop_nearpix(99, b.sd, L1BDATASETTHERMALNAMES[1],
                                                        position, &plane, &w, &h, scale,
                                                        offset, A, B, &nt)
                       : 0;
    std::free(A);
    std::free(B);
    if (!ok) {
        std::free(plane);
        return nullptr;
    }
    return plane;
}

// Compact plane of one channel: composite bytes (8421 missing) or anomaly values.
int16_t *plan_channel(const Build &b, int channel) {
    if (b.family != Family::Anomalies) {
        // The band is converted in place, so the plane that was read is also the one returned.
        Plane16 band(read_plan_band(b, family_set(b.family), family_position(b.family, channel)));
        if (!band.p) return nullptr;
        // Brightness temperatures come from emitted radiance, so the sun's angle has no part in
        // them.
        const bool corrected = b.family != Family::Thermal;
        walk_plan(b.sh, [&](size_t i, int r, int c) {
            const int16_t v = band.p[i];
            if (v == kMissing) return;
            const int byte = b.composite_byte(channel, v, corrected ? b.sun.at(r, c, 0) : nullptr);
            // Finished bytes lie in 0..255 and cannot collide with 8421, so missing pixels stay
            // recognisable through the resampling.
            band.p[i] = byte < 0 ? kMissing : int16_t(byte);
        });
        return band.release();
    }
    const AnomalyBands &a = b.anomaly;
    // Red combines five bands. If one of them cannot be read the channel fails, and the planes
    // read so far free themselves.
    if (channel == 0) {
        Plane16 r18(read_plan_reflectance(b, 4, 13, ATMCOR.bandScale[2], ATMCOR.bandOffset[2]));
        if (!r18.p) return nullptr;
        Plane16 r19(read_plan_reflectance(b, 5, 14, ATMCOR.bandScale[3], ATMCOR.bandOffset[3]));
        if (!r19.p) return nullptr;
        const char *emissive = L1BDATASETTHERMALNAMES[2];
        Plane16 c20(read_plan_band(b, emissive, THERMALBANDSPOS[0]));
        if (!c20.p) return nullptr;
        Plane16 c31(read_plan_band(b, emissive, THERMALBANDSPOS[2]));
        if (!c31.p) return nullptr;
        Plane16 c32(read_plan_band(b, emissive, THERMALBANDSPOS[3]));
        if (!c32.p) return nullptr;
        // At least one element is requested because calloc of zero elements may return null, which
        // would look like a lack of memory.
        Plane16 red(static_cast<int16_t *>(std::calloc(size_t(std::max(TOWOMOD.plan_total, 1)),
                                                       sizeof(int16_t))));
        if (!red.p) return nullptr;
        walk_plan(b.sh, [&](size_t i, int r, int c) {
            // Without an angle grid the cosine is passed as 0, which makes its reciprocal infinite
            // in the water vapour formula.
            const float *mu0 = b.sun.at(r, c, 0), *mu = b.view.at(r, c, 0);
            red.p[i] = anomaly_red(r18.p[i], r19.p[i], c20.p[i], c31.p[i], c32.p[i],
                                   mu0 ? *mu0 : 0.0f, mu ? *mu : 0.0f, a);
        });
        return red.release();
    }
    const char *set = L1BDATASETTHERMALNAMES[0];
    Plane16 c6(read_plan_band(b, set, 4));
    if (!c6.p) return nullptr;
    Plane16 c7(read_plan_band(b, set, 5));
    if (!c7.p) return nullptr;
    // No geometry is needed here, so the loop runs straight over the compact plane without
    // walk_plan.
    for (int64_t i = 0; i < TOWOMOD.plan_total; i++) {
        int16_t g = 0, bl = 0;
        // Both colours are computed even though one is returned, because a missing count in either
        // band makes both missing.
        anomaly_green_blue(c6.p[i], c7.p[i], a, &g, &bl);
        c6.p[i] = g, c7.p[i] = bl;
    }
    return channel == 1 ? c6.release() : c7.release();
}

// The channel resampled onto the output grid (requestedWidth x requestedHeight).
int16_t *resampled_channel(const Build &b, int channel) {
    // Resampling happens on 16-bit values; bytes are made afterwards, when missing pixels can take
    // the background.
    Plane16 compact(plan_channel(b, channel));
    if (!compact.p) return nullptr;
    return resample_compact(compact.p);
}

// ---- values on the swath grid (swath forms)

// Output row and column of the swath grid to swath row and column (-1 past the swath),
// as the swath-grid readers sample them.
struct SwathSamples {
    std::vector<int> rows, cols;
    void set(int W, int H, int sw, int sh) {
        const ReprojectionState &t = TOWOMOD;
        int x0 = 0, y0 = 0;
        shift_zoom_index(&x0, &y0, nullptr, nullptr);
        auto sample = [](double origin, int i, double f, int limit) {
            // The negated comparison rejects zero, negative and NaN scales before the division.
            if (!(f > 0)) return -1;
            // With origin 100 and scale 2, output index 5 gives 102.5 and samples position 102.
            const double p = std::trunc(origin + i / f);
            return p >= 0 && p < limit ? int(p) : -1;
        };
        rows.resize(size_t(H)), cols.resize(size_t(W));
        for (int i = 0; i < H; i++) rows[size_t(i)] = sample(y0, i, t.yScale, sh);
        for (int j = 0; j < W; j++) cols[size_t(j)] = sample(x0, j, t.xScale, sw);
    }
};

// Takes the plane the swath readers leave in RAW. Pointer and capacity are reset together, so RAW
// no longer describes memory that now belongs to the caller.
int16_t *take_raw() {
    int16_t *p = RAW.plane;
    RAW.plane = nullptr;
    RAW.capacity = 0;
    return p;
}

int16_t *read_swath_band(const Build &b, const char *set, int position, int W, int H) {
    if (!get_RAW16b(b.sd, set, position, W, H)) {
        // Frees whatever the failed read left in RAW, so nothing is carried into the next read.
        std::free(take_raw());
        return nullptr;
    }
    return take_raw();
}

int16_t *read_swath_reflectance(const Build &b, int pair, int position, float scale,
                                float offset, int W, int H) {
    float *A = nullptr, *B = nullptr;
    get_atmcorfile(pair, &A, &B);
    const int ok = A && B ? get_szacorsliceRAW16b(99, b.sd, L1BDATASETTHERMALNAMES[1], position,
                                                  scale, offset, A, B, W, H)
                          : 0;
    std::free(A);
    std::free(B);
    if (!ok) {
        std::free(take_raw());
        return nullptr;
    }
    return take_raw();
}

// Calls f(index, swath row, swath column) for every output pixel inside the swath.
template <typename F>
void walk_swath(const SwathSamples &s, F f) {
    // The index is row-major over the whole output, so skipped pixels leave gaps and do not shift
    // the later ones.
    const size_t W = s.cols.size();
    for (size_t y = 0; y < s.rows.size(); y++) {
        if (s.rows[y] < 0) continue;
        for (size_t x = 0; x < W; x++)
            if (s.cols[x] >= 0) f(y * W + x, s.rows[y], s.cols[x]);
    }
}

// One channel at W x H on the swath grid: composite bytes (8421 missing) or anomaly
// values. The first read sets the sampling of TOWOMOD that `s` is taken from.
int16_t *swath_channel(const Build &b, int channel, int W, int H, SwathSamples &s) {
    const size_t n = size_t(W) * size_t(H);
    if (b.family != Family::Anomalies) {
        Plane16 band(read_swath_band(b, family_set(b.family), family_position(b.family, channel),
                                     W, H));
        if (!band.p) return nullptr;
        // Has to come after the read, which sets the origin and scales that the sampling is
        // computed from.
        s.set(W, H, b.sw, b.sh);
        const bool corrected = b.family != Family::Thermal && b.sun.values;
        // Covers the whole output and not just the swath, because each element must be turned from
        // a count into a byte or 8421.
        for (size_t y = 0; y < size_t(H); y++)
            for (size_t x = 0; x < size_t(W); x++) {
                const size_t i = y * size_t(W) + x;
                const int r = s.rows[y], c = s.cols[x];
                // Positions outside the swath have no angle cell and are converted without a
                // cosine.
                const float *cosine = corrected && r >= 0 && c >= 0 ? b.sun.at(r, c, 0) : nullptr;
                const int byte = b.composite_byte(channel, band.p[i], cosine);
                band.p[i] = byte < 0 ? kMissing : int16_t(byte);
            }
        return band.release();
    }
    if (channel == 0) {
        Plane16 r18(read_swath_reflectance(b, 4, 13, ATMCOR.bandScale[2], ATMCOR.bandOffset[2], W, H));
        if (!r18.p) return nullptr;
        Plane16 r19(read_swath_reflectance(b, 5, 14, ATMCOR.bandScale[3], ATMCOR.bandOffset[3], W, H));
        if (!r19.p) return nullptr;
        const char *emissive = L1BDATASETTHERMALNAMES[2];
        Plane16 c20(read_swath_band(b, emissive, THERMALBANDSPOS[0], W, H));
        if (!c20.p) return nullptr;
        Plane16 c31(read_swath_band(b, emissive, THERMALBANDSPOS[2], W, H));
        if (!c31.p) return nullptr;
        Plane16 c32(read_swath_band(b, emissive, THERMALBANDSPOS[3], W, H));
        if (!c32.p) return nullptr;
        // Taken after the five reads, so it reflects the sampling they used; walk_swath and the
        // angle lookups depend on it.
        s.set(W, H, b.sw, b.sh);
        Plane16 red(static_cast<int16_t *>(std::calloc(std::max<size_t>(n, 1), sizeof(int16_t))));
        if (!red.p) return nullptr;
        // The angle cells of the swath forms sit 3 pixels back.
        walk_swath(s, [&](size_t i, int r, int c) {
            // With 5 pixels per cell, columns 0 to 7 use cell 0 and column 8 is the first in cell
            // 1.
            const float *mu0 = b.sun.at(r, c, 3), *mu = b.view.at(r, c, 3);
            red.p[i] = anomaly_red(r18.p[i], r19.p[i], c20.p[i], c31.p[i], c32.p[i],
                                   mu0 ? *mu0 : 0.0f, mu ? *mu : 0.0f, b.anomaly);
        });
        return red.release();
    }
    const char *set = L1BDATASETTHERMALNAMES[0];
    Plane16 c6(read_swath_band(b, set, 4, W, H));
    if (!c6.p) return nullptr;
    Plane16 c7(read_swath_band(b, set, 5, W, H));
    if (!c7.p) return nullptr;
    for (size_t i = 0; i < n; i++) {
        int16_t g = 0, bl = 0;
        anomaly_green_blue(c6.p[i], c7.p[i], b.anomaly, &g, &bl);
        c6.p[i] = g, c7.p[i] = bl;
    }
    return channel == 1 ? c6.release() : c7.release();
}

// ---- output of the memory forms

// Three planes, or one interleaved buffer when the green slot is null; freed unless
// handed over.
struct Output {
    // The caller's pointers, written only in hand_over. When green is given, blue must be given
    // too.
    unsigned char **slots[3];
    unsigned char *planes[3] = {nullptr, nullptr, nullptr};
    bool interleaved;
    // Counts pixels, not bytes; the interleaved buffer holds 3 x n bytes.
    size_t n = 0;
    Output(unsigned char **r, unsigned char **g, unsigned char **b)
        : slots{r, g, b}, interleaved(g == nullptr) {}
    ~Output() {
        for (unsigned char *p : planes) std::free(p);
    }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    bool allocate(int W, int H) {
        // The red slot is required in both layouts, since it also receives the interleaved buffer.
        if (!slots[0] || W < 1 || H < 1) return false;
        n = size_t(W) * size_t(H);
        for (int c = 0; c < (interleaved ? 1 : 3); c++) {
            planes[c] = static_cast<unsigned char *>(std::malloc(interleaved ? 3 * n : n));
            // Planes allocated before the failure stay in the array and are freed by the
            // destructor.
            if (!planes[c]) {
                hdf_message("No memory space!!");
                return false;
            }
        }
        return true;
    }
    void put(int channel, size_t i, uint8_t v) {
        // Channel c of pixel i sits at 3i + c, so blue of pixel 2 is byte 8.
        if (interleaved) planes[0][3 * i + size_t(channel)] = v;
        else planes[channel][i] = v;
    }
    void hand_over() {
        for (int c = 0; c < (interleaved ? 1 : 3); c++) {
            *slots[c] = planes[c];
            // Clearing the entry keeps the destructor from freeing memory the caller now owns.
            planes[c] = nullptr;
        }
    }
};

// ---- the four forms

int reprojected_form(Family f, const char *fileName, unsigned char **red, unsigned char **green,
                     unsigned char **blue, int *width, int *height, int askedWidth,
                     int askedHeight) {
    gryvane::note_call(family_name(f), gryvane::product_call_args(fileName, red, green, blue,
                                                                  askedWidth, askedHeight));
    Build b(f);
    if (!open_input(fileName, b)) return 0;
    // Sets the requested output size in TOWOMOD. Once it has succeeded, the later exits call
    // clear_IMAREFI.
    if (!compute_image_dimension_set_towomod(1, fileName, askedWidth, askedHeight, nullptr,
                                             nullptr))
        return 0;
    if (!find_swath(b) || !build_index_maps()) {
        clear_IMAREFI();
        return 0;
    }
    b.prepare();
    warn_uncorrected(f);
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    Output out(red, green, blue);
    bool ok = out.allocate(W, H);
    for (int c = 0; ok && c < 3; c++) {
        Plane16 plane(resampled_channel(b, c));
        // The resampled plane is sized by TOWOMOD, so a size that changed during the channel would
        // no longer match out.n; the check stops the build before the copy loop.
        ok = plane.p && TOWOMOD.requestedWidth == W && TOWOMOD.requestedHeight == H;
        for (size_t i = 0; ok && i < out.n; i++) out.put(c, i, b.output_byte(c, plane.p[i]));
    }
    clear_IMAREFI();
    if (!ok) return 0;
    // Reached only with all three channels complete, so a failed build leaves the caller's
    // pointers and sizes as they were.
    out.hand_over();
    if (width) *width = W;
    if (height) *height = H;
    return 1;
}

int swath_form(Family f, const char *fileName, unsigned char **red, unsigned char **green,
               unsigned char **blue, int *width, int *height, int askedWidth, int askedHeight) {
    const std::string name = std::string(family_name(f)) + "RAW";
    gryvane::note_call(name.c_str(), gryvane::product_call_args(fileName, red, green, blue,
                                                                askedWidth, askedHeight));
    Build b(f);
    if (!open_input(fileName, b) || !find_swath(b)) return 0;
    const int W = askedWidth > 0 ? askedWidth : b.sw;
    // The asked height counts only together with an asked width: 0 x 500 gives the full swath, 677
    // x 0 gives 677 columns by all rows.
    const int H = askedWidth > 0 && askedHeight > 0 ? askedHeight : b.sh;
    ReprojectionState &t = TOWOMOD;
    t.requestedWidth = W, t.requestedHeight = H;
    // Reported before any band is read, so the sizes are set even if the build fails later.
    if (width) *width = W;
    if (height) *height = H;
    b.prepare();
    warn_uncorrected(f);
    Output out(red, green, blue);
    bool ok = out.allocate(W, H);
    SwathSamples samples;
    for (int c = 0; ok && c < 3; c++) {
        Plane16 plane(swath_channel(b, c, W, H, samples));
        ok = plane.p != nullptr;
        for (size_t i = 0; ok && i < out.n; i++) out.put(c, i, b.output_byte(c, plane.p[i]));
    }
    if (!ok) return 0;
    out.hand_over();
    return 1;
}

constexpr const char *kPlaneSuffix[3] = {".R", ".G", ".B"};

void draw_icon_into_planes(const std::string &base, int W, int H) {
    std::vector<char> name(base.begin(), base.end());
    // The icon routine takes a modifiable name, so it gets a copy with 8 zero bytes behind the
    // base; the length passed excludes them.
    name.resize(base.size() + 8, '\0');
    insert_hearth_iconfile(name.data(), int(base.size()), W, H);
}

// Where a mosaic goes: plane files, an HDF file or workspace planes.
struct MosaicTarget {
    std::string base;
    // Not constant during a build: write_mosaic_channel can switch it on while handling red.
    int clear;
    int plane, x, y;
    bool hdf;
    const char *label;
    const char *fileName;
    // A workspace plane number of 1 or more wins over the HDF flag; plain plane files are the
    // fallback.
    int kind() const { return plane >= 1 ? 2 : hdf ? 1 : 0; }
};

// One channel of the full area (u.W x u.H) merged into the mosaic; false when a plane
// file could not be written.
bool write_mosaic_channel(MosaicTarget &m, int channel, const std::vector<uint8_t> &full,
                          const MosaicUpdate &u, uint8_t bg) {
    // True when the update covers the entire mosaic area, so a workspace plane can be sent
    // directly without creating or merging anything.
    const bool whole = u.w == u.W && u.h == u.H;
    if (m.kind() == 2 && whole) {
        call_hook(MODIS_HOOKS.send_plane, DFNT_UINT8, m.plane + channel, m.x, m.y, full.data(), u.W,
                  u.H, HDFFileName);
        return true;
    }
    // From here on only the u.w x u.h part is passed on, and the writers place it inside the u.W x
    // u.H mosaic.
    const std::vector<uint8_t> update = gryvane::crop_update(full.data(), u);
    if (m.kind() == 2) {
        // The plane has to exist before the update is merged into it, so this call comes first.
        call_hook(MODIS_HOOKS.create_mosaic_plane, m.plane + channel, DFNT_UINT8, m.x, m.y, u.W,
                  u.H, m.clear, bg);
        call_hook(MODIS_HOOKS.send_mosaic_image, DFNT_UINT8, m.plane + channel, update.data(),
                  m.clear, u.w, u.h, u.W, u.H, bg, u.bottomUp, u.ry, u.cx);
        return true;
    }
    if (m.kind() == 1)
        return write_on_hdf_file(m.base.c_str(), channel, m.label, update.data(), m.clear, bg,
                                 u) != 0;
    const std::string path = m.base + kPlaneSuffix[channel];
    // Without a red plane to merge into, the three planes start afresh.
    if (channel == 0 && !m.clear && access(path.c_str(), R_OK) != 0) m.clear = 1;
    return write_on_fileSTD(path.c_str(), update.data(), m.clear, bg, u, nullptr) != 0;
}

int mosaic_form(Family f, const char *fileName, const char *baseName, int clearFile, int plane,
                int x, int y, int hdfMode, const char *label) {
    const std::string name = std::string(family_name(f)) + "_FILE";
    gryvane::note_call(name.c_str(), gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                               plane, x, y, hdfMode, label));
    MosaicTarget m{baseName ? baseName : "", clearFile, plane, x, y, hdfMode != 0, label,
                   fileName};
    ReprojectionState &t = TOWOMOD;
    // Set before the dimensions are computed, so that the setting is in place for them.
    t.squarePixel = 0;
    Build b(f);
    if (!open_input(fileName, b)) return 0;
    if (!compute_image_dimension_set_towomod(1, fileName, USERGEOMETRY.width,
                                             USERGEOMETRY.height, nullptr, nullptr))
        return 0;
    if (!find_swath(b) || !build_index_maps()) {
        clear_IMAREFI();
        return 0;
    }
    b.prepare();
    // Read after the dimensions and index maps are set; the buffer and the size checks below rely
    // on these numbers.
    const MosaicUpdate u = gryvane::current_update();
    const uint8_t bg = b.background;
    // One buffer serves the three channels in turn. Invalid sizes leave it empty, which fails the
    // build.
    std::vector<uint8_t> full(size_t(std::max(u.W, 0)) * size_t(std::max(u.H, 0)));
    bool ok = !full.empty();
    for (int c = 0; ok && c < 3; c++) {
        Plane16 values(resampled_channel(b, c));
        ok = values.p && t.requestedWidth == u.W && t.requestedHeight == u.H;
        if (!ok) break;
        for (size_t i = 0; i < full.size(); i++) full[i] = b.output_byte(c, values.p[i]);
        // Channels are written as they are finished, so a failure in a later one comes after the
        // earlier ones have been passed on.
        ok = write_mosaic_channel(m, c, full, u, bg);
    }
    clear_IMAREFI();
    if (!ok) return 0;
    // Log, comments, icon and the RGB grouping follow only when all three channels were written.
    switch (m.kind()) {
    case 0:
        append_mosaic_log(m.base, mosaic_log_block(fileName, (m.base + ".B").c_str(), u.W,
                                                       u.H, u.w, u.h));
        if (addings) draw_icon_into_planes(m.base, u.W, u.H);
        break;
    case 1:
        insert_hdf_file_comments(m.base.c_str(), label, 1);
        if (addings) insert_hearth_hdf_iconfile(m.base.c_str(), label, int(m.base.size()), u.W, u.H);
        break;
    default: call_hook(MODIS_HOOKS.send_rgb_project, plane, plane + 2, x, y, u.W, u.H); break;
    }
    return 1;
}

int swath_mosaic_form(Family f, const char *fileName, const char *baseName, int clearFile,
                      int plane, int x, int y, int hdfMode, const char *label) {
    const std::string name = std::string(family_name(f)) + "RAW_FILE";
    // The clear flag, HDF mode and label are just recorded in this form; the output goes to
    // workspace planes or plane files.
    gryvane::note_call(name.c_str(), gryvane::mosaic_call_args(fileName, baseName, clearFile, -1,
                                                               plane, x, y, hdfMode, label));
    const std::string base = baseName ? baseName : "";
    Build b(f);
    // Composite values below the range count as 0 here; on the inverted thermal scale that 0
    // becomes 255.
    b.swathMosaic = true;
    if (!open_input(fileName, b)) return 0;
    if (!compute_image_dimension_set_towomod(1, fileName, USERGEOMETRY.width,
                                             USERGEOMETRY.height, nullptr, nullptr))
        return 0;
    if (!find_swath(b)) return 0;
    // Comes before the requested size is read, because the user geometry is applied to the swath
    // just found.
    set_user_geometry(b.sw, b.sh);
    ReprojectionState &t = TOWOMOD;
    const int W = t.requestedWidth, H = t.requestedHeight;
    if (W < 1 || H < 1) return 0;
    b.prepare();
    const size_t n = size_t(W) * size_t(H);
    std::vector<uint8_t> bytes(n);
    SwathSamples samples;
    bool ok = true;
    for (int c = 0; ok && c < 3; c++) {
        Plane16 values(swath_channel(b, c, W, H, samples));
        ok = values.p != nullptr;
        if (!ok) break;
        for (size_t i = 0; i < n; i++) bytes[i] = b.output_byte(c, values.p[i]);
        if (plane >= 1) {
            call_hook(MODIS_HOOKS.send_plane, 0, plane + c, x, y, bytes.data(), W, H, HDFFileName);
            continue;
        }
        // The plane file is overwritten from its first byte, whatever the clear flag.
        const std::string path = base + kPlaneSuffix[c];
        // Opened without truncation: an existing longer file keeps its bytes beyond the n written
        // here.
        const int fd = open(gryvane::staged_name(path).c_str(), O_RDWR | O_CREAT, 0666);
        // A short write counts as a failure, just like an error return.
        ok = fd >= 0 && pwrite(fd, bytes.data(), n, 0) == ssize_t(n);
        // Close can report a write error that was delayed, so its result also decides success.
        if (fd >= 0 && close(fd) != 0) ok = false;
        if (!ok) hdf_message(("Unable to write the mosaic file " + path).c_str());
    }
    if (!ok) return 0;
    if (plane >= 1) {
        call_hook(MODIS_HOOKS.send_rgb_project, plane, plane + 2, x, y, W, H);
    } else {
        append_mosaic_log(base, mosaic_log_block(nullptr, (base + ".met").c_str(), W, H,
                                                     t.requestedWidth, t.requestedHeight));
        if (addings) draw_icon_into_planes(base, W, H);
    }
    return 1;
}

}  // namespace

// Generates the four public entry points of a family, which differ in suffix and in the form they
// forward to.
#define GRYVANE_PRODUCT_FAMILY(prefix, family)                                                 \
    int prefix(const char *fileName, unsigned char **red, unsigned char **green,              \
               unsigned char **blue, int *width, int *height, int askedWidth,                  \
               int askedHeight) {                                                              \
        return reprojected_form(family, fileName, red, green, blue, width, height, askedWidth, \
                                askedHeight);                                                  \
    }                                                                                          \
    int prefix##RAW(const char *fileName, unsigned char **red, unsigned char **green,          \
                    unsigned char **blue, int *width, int *height, int askedWidth,             \
                    int askedHeight) {                                                         \
        return swath_form(family, fileName, red, green, blue, width, height, askedWidth,       \
                          askedHeight);                                                        \
    }                                                                                          \
    int prefix##_FILE(const char *fileName, const char *baseName, int clearFile, int plane,    \
                      int x, int y, int hdfMode, const char *label) {                          \
        return mosaic_form(family, fileName, baseName, clearFile, plane, x, y, hdfMode, label); \
    }                                                                                          \
    int prefix##RAW_FILE(const char *fileName, const char *baseName, int clearFile, int plane, \
                         int x, int y, int hdfMode, const char *label) {                       \
        return swath_mosaic_form(family, fileName, baseName, clearFile, plane, x, y, hdfMode,  \
                                 label);                                                       \
    }

// Four expansions give sixteen functions; the first argument becomes the stem of their names.
GRYVANE_PRODUCT_FAMILY(thermal_anomalieslevel1b, Family::Anomalies)
GRYVANE_PRODUCT_FAMILY(thermal_level1b, Family::Thermal)
GRYVANE_PRODUCT_FAMILY(icewater_level1b, Family::IceWater)
GRYVANE_PRODUCT_FAMILY(ndvi_level1b, Family::Vegetation)

#undef GRYVANE_PRODUCT_FAMILY

void compute_all_for_thermal(float columnRatio, float rowRatio, int row, int column,
                             const float *, const float *inputs, float *albedo, float *water) {
    *albedo = *water = 9999.0f;
    // Without both angle grids the outputs keep 9999; later exits leave 0 instead, so a caller can
    // tell the two cases apart.
    if (!ATMCOR.solarZenith || !ATMCOR.viewZenith) return;
    *albedo = *water = 0.0f;
    float sunFactor = 1;
    vidvarsol(ATMCOR.l1bDayOfYear, 0, 0, &sunFactor);
    const int gw = ATMCOR.ATMW, gh = ATMCOR.ATMH;
    // The negated comparisons also reject NaN ratios before grid_cell divides by them.
    if (!inputs || gw < 1 || gh < 1 || !(rowRatio > 0) || !(columnRatio > 0)) return;
    // Uses the 3-pixel shift of the anomaly swath form but no cap: a position past the grid gives
    // -1 and leaves both results at 0.
    const int r = grid_cell(row, 3, rowRatio, gh, false);
    const int c = grid_cell(column, 3, columnRatio, gw, false);
    if (r < 0 || c < 0) return;
    const size_t cell = size_t(r) * size_t(gw) + size_t(c);
    // One cell index serves both grids, which share the size ATMW x ATMH. The inputs are the band
    // 18 and 19 reflectance factors, then the temperatures of bands 20, 31 and 32.
    const float mu0 = ATMCOR.solarZenith[cell], mu = ATMCOR.viewZenith[cell];
    *water = anomaly_water_vapour(inputs[0], inputs[1], mu0, mu);
    *albedo = anomaly_reflectance(inputs[2], inputs[3], inputs[4], mu0, mu, sunFactor, *water);
}
