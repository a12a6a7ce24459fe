// Per-pixel level-1B extras of the pixel report (viewing geometry from the geolocation
// companion, corrected reflectances, brightness temperatures) and the thermal physics
// shared with the thermal products and the export.
#include <hdf/mfhdf.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/numeric.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "modis/l1b.h"

// Turns the stored counts and angles of one pixel into physical values: viewing geometry from the
// companion file, reflectances corrected for the atmosphere, and temperatures by the inverse
// Planck law. extract_more_parameters fills a six-slot geometry array; set_one_pixel_atm_cor calls
// it first, replaces the two zenith angles by their cosines and corrects the layers it knows. The
// thermal side needs no geometry until calc_albedo, which goes from temperatures back to
// radiances. ATMCOR.productType selects the colour bands and must be 0, 1 or 2 for the correction
// to run.
const float THERMALCENTRALWAVE[16] = {3.75f,  3.959f, 3.959f, 4.05f,   4.465f,  4.515f,
                                      6.715f, 7.325f, 8.55f,  9.73f,   11.03f,  12.02f,
                                      13.335f, 13.635f, 13.935f, 14.235f};

namespace {

using gryvane::as_float;

// Both constants go with wavelengths in microns, as the band table holds them, so that kC2 /
// lambda comes out in kelvin.
constexpr float kC1 = 1.19107e8f, kC2 = 14388.3f;
constexpr double kRad = M_PI / 180.0;

// `length` must equal the number of characters in `name`, because the match is a case-insensitive
// prefix test; `slot` is the place of the value in the geometry array.
struct PixelItem {
    const char *name;
    size_t length;
    int slot;
    const char *format;  // with v, then v x factor
    float factor;
};
// No name here is a prefix of another, so at most one row matches a data set. A stored 4523 with
// factor 0.01 becomes 45.23 and prints as 45.230 degrees.
const PixelItem kItems[6] = {
    {"Height", 6, 0, "         Height:%5d     meters\n", 1.0f},
    {"SensorZenith", 12, 1, "   SensorZenith:%5d     %9.3f degrees\n", 0.01f},
    {"SensorAzimuth", 13, 2, "  SensorAzimuth:%5d     %9.3f degrees\n", 0.01f},
    {"SolarZenith", 11, 3, "    SolarZenith:%5d     %9.3f degrees\n", 0.01f},
    {"SolarAzimuth", 12, 4, "   SolarAzimuth:%5d     %9.3f degrees\n", 0.01f},
    {"Range", 5, 5, "          Range:%5d     %9.0f meters\n", 25.0f},
};

// One stored value of the data set at (row, column) as an integer; false when unread.
bool read_one(int32 sds, int32 type, int32 rank, int row, int column, int *v) {
    if (rank != 2) return false;
    int32 start[2] = {row, column}, stride[2] = {1, 1}, edges[2] = {1, 1};
    // The eight bytes hold the widest type handled, and the switch below reads them back through
    // the member of the stored type. The int8 cast keeps the sign: byte 0xFF gives -1.
    union {
        int16_t s16;
        uint16_t u16;
        int32_t s32;
        float f32;
        double f64;
        unsigned char bytes[8];
    } value;
    std::memset(&value, 0, sizeof value);
    if (hdf_sd::calls.readdata(sds, start, stride, edges, value.bytes) == FAIL) return false;
    switch (type) {
    case DFNT_INT16: *v = value.s16; return true;
    case DFNT_UINT16: *v = value.u16; return true;
    case DFNT_INT8: *v = (int8_t)value.bytes[0]; return true;
    case DFNT_UINT8: *v = value.bytes[0]; return true;
    case DFNT_INT32: *v = value.s32; return true;
    case DFNT_FLOAT32: *v = gryvane::float_to_int<int>(value.f32); return true;
    case DFNT_FLOAT64: *v = gryvane::float_to_int<int>(value.f64); return true;
    default: return false;
    }
}

float corrected_reflectance(int32_t count, float scale, float offset, float mus, float muv,
                            float f, float tau, float ozoneCoefficient, float phi,
                            float latitude) {
    const float T = gryvane::two_way_transmittance(muv, mus, tau);
    float rhoR = 0, ozone = 0;
    chand(phi, muv, mus, tau, &rhoR);
    calcuoz(16, latitude, &ozone);
    const float M = ozone * (1.0f / muv + 1.0f / mus);
    const float A = mus * f * as_float(std::exp(-(double)(ozoneCoefficient * M))) * T;
    return scale * ((float)count - offset) / A - rhoR / T;
}

}  // namespace

// Returns -1 when the companion cannot be opened, 1 when six matching data sets were met and 0
// otherwise. Either output may be null; the geometry slots start at zero, with the height in slot
// 0 and angles in degrees.
int extract_more_parameters(const char *fileName, int row, int column, std::string *text,
                            float geometry[6]) {
    const int32_t sd = gryvane::open_angle_companion(fileName);
    if (sd == -1) return -1;
    if (text) *text += "\n";
    if (geometry)
        for (int i = 0; i < 6; i++) geometry[i] = 0;
    int32_t gw = 0, gh = 0;
    double px = 0, py = 0;
    set_onekm_geometry(&gw, &gh, &px, &py);
    int found = 0;
    const int32_t count = hdf_sd::dataset_count(sd);
    for (int32_t k = 0; k < count && found < 6; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) {
            SDEND(sd);
            return 0;
        }
        const PixelItem *item = nullptr;
        for (const PixelItem &it : kItems)
            if (strncasecmp(d.name, it.name, it.length) == 0) item = &it;
        if (!item) {
            hdf_sd::calls.endaccess(sds);
            continue;
        }
        found++;
        const int32_t rows = d.rank >= 1 ? d.dims[0] : 0;
        // Whole-number ratio between the 1 km rows and the rows stored: 2030 over 406 gives 5. It
        // serves the columns too, and falls back to 1 when the data set has more rows than the
        // geometry, which also avoids a division by zero.
        int r = rows > 0 ? gh / rows : 0;
        if (r == 0) r = 1;
        const int sr = gryvane::float_to_int<int>((double)row / r + 0.5);
        const int sc = gryvane::float_to_int<int>((double)column / r + 0.5);
        int v = 0;
        if (read_one(sds, d.type, d.rank, sr, sc, &v)) {
            const float value = (float)v * item->factor;
            if (geometry) geometry[item->slot] = item->slot == 0 ? (float)v : value;
            if (text) {
                char line[128];
                // The height format takes one argument and the others take two, so the calls must
                // stay apart.
                if (item->slot == 0)
                    std::snprintf(line, sizeof line, item->format, v);
                else
                    std::snprintf(line, sizeof line, item->format, v, (double)value);
                *text += line;
            }
        }
        hdf_sd::calls.endaccess(sds);
    }
    SDEND(sd);
    return found == 6 ? 1 : 0;
}

int is_atm_data_cor(const char *name) {
    const int type = ATMCOR.productType;
    if (!name) return 0;
    if (std::strcmp(name, "EV_1KM_RefSB") == 0) return 1;
    if (type < 0 || type > 2) return 0;
    return std::strcmp(name, RedData[type].name) == 0 ||
                   std::strcmp(name, GreenData[type].name) == 0 ||
                   std::strcmp(name, BlueData[type].name) == 0
               ? 1
               : 0;
}

int is_thermal_data_cor(const char *name) {
    return name && std::strcmp(name, "EV_1KM_Emissive") == 0 ? 1 : 0;
}

void test_thermal_mode() { CALIBR.thermal_mode = 0; }

// Writes just the layers it corrects, so the caller presets `corrected` with a marker for the
// rest. On success geometry slots 1 and 3 come back as cosines, not degrees, and the caller's
// later thermal step receives them that way.
void set_one_pixel_atm_cor(const char *fileName, int layerCount, float geometry[6],
                           const int32_t *counts, const char *name, int row, int column,
                           float, float latitude, float *corrected, const float *scales,
                           const float *offsets) {
    const int type = ATMCOR.productType;
    if (type < 0 || type > 2 || !name || !geometry) return;
    if (extract_more_parameters(fileName, row, column, nullptr, geometry) != 1) return;
    geometry[1] = as_float(std::cos(geometry[1] * kRad));
    geometry[3] = as_float(std::cos(geometry[3] * kRad));
    const float muv = geometry[1], mus = geometry[3];
    float f = 1;
    vidvarsol(ATMCOR.l1bDayOfYear, 0, 0, &f);
    // Thins the optical depths with altitude: 1 at sea level, about 0.37 at 8000 meters.
    const float k = as_float(std::exp(-(double)(geometry[0] / 8000.0f)));
    // Brings the azimuth difference into 0 to 360: sun at 10 and sensor at 350 give -340, then 20.
    float phi = geometry[4] - geometry[2];
    if (phi < 0) phi += 360.0f;
    if (phi > 360.0f) phi -= 360.0f;
    // Layers beyond the caller's arrays are never touched.
    auto correct = [&](int b, float tau0, float ozoneCoefficient) {
        if (b < 0 || (layerCount > 0 && b >= layerCount)) return;
        corrected[b] = corrected_reflectance(counts[b], scales[b], offsets[b], mus, muv, f,
                                             tau0 * k, ozoneCoefficient, phi, latitude);
    };
    // Bands in these tables count from 1 and 0 means none, hence the test before `band - 1`.
    const ChannelBand *rows[3] = {&RedData[type], &GreenData[type], &BlueData[type]};
    const float taus[3] = {TRR, TRG, TRB}, ozones[3] = {TOZR, TOZG, TOZB};
    for (int c = 0; c < 3; c++)
        if (std::strcmp(name, rows[c]->name) == 0 && rows[c]->band != 0)
            correct(rows[c]->band - 1, taus[c], ozones[c]);
    // Layers 12 and 13, counted from 0, are the ones level1b_block picks up as bands 18 and 19.
    if (std::strcmp(name, "EV_1KM_RefSB") == 0) {
        correct(12, TR18, TOZ18);
        correct(13, TR19, TOZ19);
    }
}

// Solves Planck's law for temperature; `band` is an index from 0 to 15, not a band number. Index
// 10 (11.03 microns) with radiance 9 gives about 296 K. The negated comparison also sends NaN to
// the 0 result.
float brightness_temperature2(int band, float radiance) {
    if (band < 0 || band > 15 || !(radiance > 0)) return 0;
    const float lambda = THERMALCENTRALWAVE[band];
    const float lambda5 = (lambda * lambda) * (lambda * lambda) * lambda;
    const float x = lambda5 * radiance;
    return as_float((double)(kC2 / lambda) / std::log((double)(kC1 / x) + 1.0));
}

float brightness_temperature(int band, int32_t count, float scale, float offset) {
    return brightness_temperature2(band, scale * ((float)count - offset));
}

// Stops at 16 layers, the size of the wavelength table; later temperatures keep the caller's
// values.
void set_one_pixel_thermal(int count, const int32_t *counts, float *temperatures,
                           const float *scales, const float *offsets) {
    for (int i = 0; i < count && i < 16; i++)
        temperatures[i] = brightness_temperature(i, counts[i], scales[i], offsets[i]);
}

// The caller has already folded the wavelength into `a` and `b`, unlike brightness_temperature2,
// which looks it up by band.
float PlanckFunction(double a, double b, float T) {
    return as_float(a / (std::exp(b / (double)T) - 1.0));
}

float calc_albedo(float T20, float T31, float T32, float mus, float muv, float f, float w,
                  double a, double b) {
    // A cosine of 0.2588 is a sun 75 degrees from the zenith; for a lower sun the reflected part
    // is not computed and the albedo is 0.
    if (mus < 0.2588f) return 0;
    // Estimates the surface temperature from the two long-wave bands: 300 and 299 give about
    // 303.07. Its radiance is the emitted part, which is subtracted from the band 20 radiance to
    // leave the reflected sunlight.
    const float Ts = T31 + 3.07345f * (T31 - T32);
    const float Lth = PlanckFunction(a, b, Ts);
    const float L20 = PlanckFunction(a, b, T20);
    const float m = 1.0f / mus + 1.0f / muv;
    const double mw = (double)(m * w);
    const float tg = as_float(std::exp(-0.04065 * m)) *
                     as_float(std::exp(-0.0572967 * std::pow(mw, 0.745438))) *
                     as_float(std::exp(-0.00174718 * std::pow(mw, 1.26441)));
    return as_float((L20 - Lth) * M_PI / (tg * 16.68f * f * mus) * 100.0);
}
