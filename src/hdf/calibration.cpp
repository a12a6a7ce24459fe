// Calibration coefficients of the selected data set: attribute readers, the equation
// type a scaling text names, the per-layer arrays of the equation in use and the
// conversion of single values.
#include "hdf/hdf.h"

#include <hdf/mfhdf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include "app/app.h"
#include "app/hook.h"
#include "hdf/hooks.h"
#include "hdf/number_types.h"
#include "app/airs_planck.h"
#include "app/airs_records.h"

// Turns calibration attributes into per-layer coefficients and converts single values with them.
// Reading looks up names in the attribute text, falls back to SDgetcal when no scales are found,
// and fills CALIBR; build_arrays then derives one slope and intercept per layer, which comp_val
// and comp_inversval apply according to CALIBR.mode. The record must therefore be read before the
// arrays are built, and built before values are converted. AIRS radiances skip the arrays and use
// the Planck functions with the channel's wavenumber.
CalibrationState CALIBR = {0, 0, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
float HDFUNDEF = 3.4028235e38f;

const char *SDSNAMES[] = {
    "long_name",          "Data set name",   "Data type",          "units",
    "radiance_units",     "radiance_scales", "radiance_offsets",   "reflectance_units",
    "reflectance_scales", "reflectance_offsets", "scale_factor",   "add_offset",
    "band_names",         "_FillValue",      "Slope",              "Intercept",
    "Gain",               "Offset",          "*",
};

namespace gryvane {
namespace {

// Marks a missing number: get_float_from_ancil stops reading at this value, and
// read_calibration_text stores it as the fill value when the text has none.
constexpr float kNoNumber = -8421.0f;
// Numbers beyond this many on one line are not read; layers past the last number read repeat that
// number.
constexpr int kMaxNumbers = 128;

// Start of the value of the first occurrence of `name` at or after `from`: two
// characters past the name (its colon and tab), never past the end of the text.
char *find_value(char *from, const char *name, char **found) {
    // The match ignores case and may lie inside a longer word.
    char *p = strcasestr(from, name);
    *found = p;
    if (!p) return nullptr;
    char *value = p + strlen(name);
    for (int i = 0; i < 2 && *value; ++i) ++value;
    return value;
}

// A newline does not count as blank, so skipping blanks cannot carry a reader on to the next line.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

template <typename T>
void free_field(T *&field) {
    // Nulling the pointer matters as much as freeing it: null is how the rest of the code
    // recognises an absent coefficient, and it makes a second call harmless.
    free(field);
    field = nullptr;
}

// The text that names the equation: scale_type, else Scaling Equation.
char *scaling_text(const char *text) {
    // Returns a heap string that the caller frees, or null when neither name occurs. An empty
    // scale_type value still counts as found.
    char *scaling = nullptr;
    get_char_from_ancil(text, "scale_type", &scaling);
    if (!scaling) get_char_from_ancil(text, "Scaling Equation", &scaling);
    return scaling;
}

// The working copy of the mode that SET_UP_CALIBRATION_ARRAYS fills with.
int adapted_mode(int mode) {
    // The order decides. With both kinds of scales, mode 1 becomes 2 here and the next test no
    // longer applies, so reflectance wins. Mode 2 without reflectance scales ends as 1 even if
    // radiance scales exist, because the radiance test has already passed.
    if (mode == 1 && CALIBR.reflectance_scales) mode = 2;
    if (mode == 1 && CALIBR.radiance_scales) mode = 3;
    if (mode == 2 && !CALIBR.reflectance_scales) mode = 1;
    if (mode == 3 && !CALIBR.radiance_scales) mode = 1;
    return mode;
}

// A zero scale becomes 1, which keeps the divisions by the slope in comp_inversval away from zero
// for the modes that use this helper.
double nonzero(float scale) { return scale == 0.0f ? 1.0 : double(scale); }

// Slopes and intercepts of every layer for `mode`; identity unless calibration is asked for.
void build_arrays(int mode) {
    free_field(CALIBR.slopes);
    free_field(CALIBR.intercepts);
    int layers = CALIBR.layer_count < 0 ? 0 : CALIBR.layer_count;
    // One entry more than there are layers: with no layers there is still an element 0, and
    // clamp_layer may return layer_count itself as an index.
    size_t n = size_t(layers) + 1;
    CALIBR.slopes = static_cast<double *>(malloc(sizeof(double) * n));
    CALIBR.intercepts = static_cast<double *>(malloc(sizeof(double) * n));
    // The arrays exist as a pair or not at all; comp_val and comp_inversval return their input
    // when they are missing.
    if (!CALIBR.slopes || !CALIBR.intercepts) {
        free_field(CALIBR.slopes);
        free_field(CALIBR.intercepts);
        return;
    }
    // Slope 1 and intercept 0 are written first, so the early returns below leave complete arrays,
    // and the extra last entry keeps these values.
    for (size_t i = 0; i < n; ++i) {
        CALIBR.slopes[i] = 1.0;
        CALIBR.intercepts[i] = 0.0;
    }
    if (!CALIBR.apply) return;
    const float *scales = CALIBR.scales;
    const float *offsets = CALIBR.offsets;
    if (mode == 2) {
        scales = CALIBR.reflectance_scales;
        offsets = CALIBR.reflectance_offsets;
    } else if (mode == 3) {
        scales = CALIBR.radiance_scales;
        offsets = CALIBR.radiance_offsets;
    }
    if (!scales || mode < 1 || mode > 7) return;
    for (int k = 0; k < layers; ++k) {
        float offset = offsets ? offsets[k] : 0.0f;  // missing offsets count as zeros
        double &a = CALIBR.slopes[k];
        double &b = CALIBR.intercepts[k];
        // Mode 1 keeps the offset as read, since comp_val subtracts it before multiplying. Modes 2
        // and 3 rewrite scale * (x - offset) as a * x + b: scale 0.5 and offset 10 give a = 0.5
        // and b = -5, so x = 30 becomes 10. In mode 6 the scale is a divisor, so 4 gives a slope
        // of 0.25.
        switch (mode) {
            case 1:
            case 4: a = nonzero(scales[k]); b = offset; break;
            case 2:
            case 3: a = nonzero(scales[k]); b = -double(float(scales[k] * offset)); break;
            case 5: a = scales[k]; b = offset; break;
            case 6: a = 1.0 / double(scales[k]); b = offset; break;
            case 7: a = nonzero(scales[k]); b = 0.0; break;
        }
    }
}

// The upper bound is inclusive because the arrays have layer_count + 1 entries: with 3 layers,
// layer 7 becomes 3, the extra entry. A negative count gives 0.
int clamp_layer(int layer) {
    if (layer < 0) return 0;
    return layer > CALIBR.layer_count ? (CALIBR.layer_count < 0 ? 0 : CALIBR.layer_count)
                                      : layer;
}

// The slice selection's chosen index of its layer dimension less one, never below 0.
int current_layer() {
    int dim = INDEX.layerDim;
    // A layer dimension outside 0 to 15 selects layer 0, so the first coefficients apply.
    if (dim < 0 || dim >= 16) return 0;
    int layer = INDEX.dimIndex[dim] - 1;
    return layer < 0 ? 0 : layer;
}

bool entry_selected() { return HDFFILE.current >= 0; }

bool airs_radiance_shown() { return AIRS.is_airs && AIRS.radiance_calibration; }

// The wavenumber is written only when the result is true; on false the two callers hand their
// value back unchanged.
bool airs_channel(int layer, float *wavenumber) {
    if (layer < 0 || layer >= AIRS_CHANNEL_COUNT) return false;
    *wavenumber = AIRS_BANDS[layer];
    return true;
}

double airs_temperature(int layer, double x) {
    float wavenumber;
    if (!airs_channel(layer, &wavenumber)) return x;
    return ::airs_planck_temperature(wavenumber, float(x));
}

double airs_radiance(int layer, double y) {
    float wavenumber;
    if (!airs_channel(layer, &wavenumber)) return y;
    return airs_planck_radiance(wavenumber, float(y));
}

}  // namespace

// Has at least one element even for a count of 0 or less, so element 0 can be read whenever the
// result is not null. The caller frees it.
float *layer_array(int count, float value) {
    int n = count < 1 ? 1 : count;
    float *a = static_cast<float *>(malloc(sizeof(float) * size_t(n)));
    if (a)
        for (int i = 0; i < n; ++i) a[i] = value;
    return a;
}

// Slopes and intercepts are not released here but in build_arrays. Until that runs, the layer
// count of 0 makes clamp_layer choose entry 0 of the old arrays.
void clear_calibration_record() {
    free_field(CALIBR.units);
    free_field(CALIBR.radiance_units);
    free_field(CALIBR.radiance_scales);
    free_field(CALIBR.radiance_offsets);
    free_field(CALIBR.reflectance_units);
    free_field(CALIBR.reflectance_scales);
    free_field(CALIBR.reflectance_offsets);
    free_field(CALIBR.scales);
    free_field(CALIBR.offsets);
    free_field(CALIBR.fill_values);
    CALIBR.layer_count = 0;
    CALIBR.no_coefficients = 1;
    CALIBR.attribute_type = 0;
}

// Fills the targets and returns the equation type. Each target must hold null or a heap block on
// entry, because the getters free what they find there. The text is not const: reading numbers
// turns commas into blanks in it.
int read_coefficient_attributes(char *text, int n, const CoefficientTargets &t) {
    get_char_from_ancil(text, "units", t.units);
    get_char_from_ancil(text, "radiance_units", t.radiance_units);
    get_float_from_ancil(text, "radiance_scales", t.radiance_scales, n);
    get_float_from_ancil(text, "radiance_offsets", t.radiance_offsets, n);
    get_char_from_ancil(text, "reflectance_units", t.reflectance_units);
    get_float_from_ancil(text, "reflectance_scales", t.reflectance_scales, n);
    get_float_from_ancil(text, "reflectance_offsets", t.reflectance_offsets, n);
    get_float_from_ancil(text, "scale_factor", t.scales, n);
    get_float_from_ancil(text, "add_offset", t.offsets, n);

    char *scaling = scaling_text(text);
    // Slope and Intercept are consulted only without a scale_factor. Reading Intercept frees
    // whatever add_offset had supplied, so an offset is not paired with scales from another
    // attribute family. Gain and Offset follow by the same rule.
    if (!*t.scales) {
        get_float_from_ancil(text, "Slope", t.scales, n);
        get_float_from_ancil(text, "Intercept", t.offsets, n);
    }
    if (!*t.scales) {
        get_float_from_ancil(text, "Gain", t.scales, n);
        get_float_from_ancil(text, "Offset", t.offsets, n);
        if (*t.scales) {
            // Converts y = x / gain + offset to the form scale * (x - offset). Gain 4 and offset 2
            // become scale 0.25 and offset -8: x = 12 gives 5 either way. The gain is saved first
            // because its slot is overwritten.
            for (int k = 0; k < n; ++k) {
                float gain = (*t.scales)[k];
                if (*t.offsets) (*t.offsets)[k] = -(*t.offsets)[k] * gain;
                (*t.scales)[k] = 1.0f / gain;
            }
        }
    }
    bool zeroOffsets = false;
    // Missing offsets become zeros, and the flag remembers it, because the choice of type below
    // differs for offsets that were really read.
    if (*t.scales && !*t.offsets) {
        *t.offsets = layer_array(n, 0.0f);
        zeroOffsets = true;
    }
    int type = 0;
    anciliary_convert_scale(scaling, *t.scales, *t.offsets, n, &type);
    free(scaling);
    // Radiance or reflectance scales override whatever equation the text names. Otherwise a type
    // found from the text stands, and only type 0 is replaced: by 4 when the offsets were filled
    // with zeros, by 1 when scales and offsets were both read.
    if (*t.radiance_scales || *t.reflectance_scales)
        type = 2;
    else if (type == 0 && zeroOffsets)
        type = 4;
    else if (type == 0 && *t.scales)
        type = 1;
    return type;
}

// Compares whole names, ignoring case, unlike the substring search of find_value. Units and the
// fill value are not in the list.
bool is_coefficient_attribute(const char *name) {
    static const char *const kCoefficients[] = {
        "radiance_scales", "radiance_offsets", "reflectance_scales", "reflectance_offsets",
        "scale_factor",    "add_offset",       "Slope",              "Intercept",
        "Gain",            "Offset",           "scale_factor_err",   "add_offset_err",
        "calibrated_nt"};
    for (const char *c : kCoefficients)
        if (strcasecmp(name, c) == 0) return true;
    return false;
}

// Expects a cleared record, as GET_CALIBRATION_FILES leaves it: fill_values is assigned below
// without freeing an earlier block. At least one layer is assumed, even if fewer are passed.
void read_calibration_text(char *text, int layers, int32_t sds) {
    int n = layers < 1 ? 1 : layers;
    CALIBR.layer_count = n;
    CoefficientTargets targets{&CALIBR.units,
                               &CALIBR.radiance_units,
                               &CALIBR.radiance_scales,
                               &CALIBR.radiance_offsets,
                               &CALIBR.reflectance_units,
                               &CALIBR.reflectance_scales,
                               &CALIBR.reflectance_offsets,
                               &CALIBR.scales,
                               &CALIBR.offsets};
    CALIBR.attribute_type = read_coefficient_attributes(text, n, targets);

    float *fill = nullptr;
    get_float_from_ancil(text, "_FillValue", &fill, n);
    // Only the first number of _FillValue is used, and it is repeated for each layer.
    CALIBR.fill_values = layer_array(n, fill ? fill[0] : kNoNumber);
    free(fill);

    bool anyScales = CALIBR.radiance_scales || CALIBR.reflectance_scales || CALIBR.scales;
    // The library's own calibration record is asked only when the text gave no scales of any kind
    // and a data set is open; a negative identifier limits the work to the text.
    if (!anyScales && sds >= 0) {
        float64 cal = 0, calErr = 0, offset = 0, offsetErr = 0;
        int32 numberType = 0;
        if (SDgetcal(sds, &cal, &calErr, &offset, &offsetErr, &numberType) == SUCCEED) {
            CALIBR.scales = layer_array(n, float(cal));
            // The text may have supplied offsets without scales; they are dropped so that scale
            // and offset both come from SDgetcal.
            free_field(CALIBR.offsets);
            CALIBR.offsets = layer_array(n, float(offset));
            char *scaling = scaling_text(text);
            int type = 0;
            anciliary_convert_scale(scaling, CALIBR.scales, CALIBR.offsets, n, &type);
            free(scaling);
            CALIBR.attribute_type = type;
        }
    }

    anyScales = CALIBR.radiance_scales || CALIBR.reflectance_scales || CALIBR.scales;
    CALIBR.no_coefficients = anyScales ? 0 : 1;
    // Without scales the layer count returns to 0, so build_arrays makes a single identity entry.
    // Units and fill values that were read stay available.
    if (!anyScales) CALIBR.layer_count = 0;
}

}  // namespace gryvane

void get_char_from_ancil(const char *text, const char *name, char **value) {
    if (!name) return;
    // The old value goes before the search starts, so a name that is not found leaves null and not
    // a stale string. The pointer must be null or a heap block on entry; a null name leaves it
    // untouched.
    free(*value);
    *value = nullptr;
    if (!text) return;
    char *found = nullptr;
    char *start = gryvane::find_value(const_cast<char *>(text), name, &found);
    if (!start) return;
    while (gryvane::is_blank(*start)) ++start;
    size_t length = strcspn(start, "\n");
    *value = strndup(start, length);
}

void get_float_from_ancil(char *text, const char *name, float **values, int count) {
    if (!name) return;
    // As in get_char_from_ancil, the previous array is released first, and null afterwards means
    // that no number was found or memory ran out.
    free(*values);
    *values = nullptr;
    if (!text) return;
    int n = count < 1 ? 1 : count;
    char *from = text;
    // An occurrence that is not followed by a number is passed over and the search goes on, so the
    // name may also turn up in other text before the real entry.
    while (true) {
        char *found = nullptr;
        char *start = gryvane::find_value(from, name, &found);
        if (!start) return;
        char *end = start + strcspn(start, "\n");
        // Commas are replaced in the caller's text itself, since sscanf would stop at them;
        // "1,2,3" reads as three numbers.
        for (char *p = start; p < end; ++p)
            if (*p == ',') *p = ' ';
        // Copying the line keeps sscanf inside it: %g skips newlines as white space and could
        // otherwise pick up a number from the next attribute.
        std::string line(start, end);
        float numbers[gryvane::kMaxNumbers];
        int read = 0;
        const char *p = line.c_str();
        while (read < gryvane::kMaxNumbers) {
            while (gryvane::is_blank(*p)) ++p;
            if (!*p) break;
            float v;
            int used = 0;
            if (sscanf(p, "%g%n", &v, &used) != 1 || used == 0) break;
            if (v == gryvane::kNoNumber) break;
            numbers[read++] = v;
            p += used;
        }
        if (read > 0) {
            float *out = gryvane::layer_array(n, 0.0f);
            if (!out) return;
            // Layers beyond the numbers read repeat the last one: "0.1 0.2" for four layers gives
            // 0.1, 0.2, 0.2, 0.2.
            for (int i = 0; i < n; ++i) out[i] = numbers[i < read ? i : read - 1];
            *values = out;
            return;
        }
        // Resuming one character after the start of this match guarantees progress, so the loop
        // ends when no occurrence is left.
        from = found + 1;
    }
}

// Only the type is determined; the scales are merely tested for null and no coefficient changes.
// The text is modified: its blanks are removed.
void anciliary_convert_scale(char *text, float *scales, float *, int, int *type) {
    if (!type) return;
    if (!text || !scales) {
        *type = 0;
        return;
    }
    // The write position never overtakes the read position, so compacting works in place. "Y =
    // Slope * X + Intercept" becomes "Y=Slope*X+Intercept" and gives type 4.
    char *out = text;
    for (char *p = text; *p; ++p)
        if (!gryvane::is_blank(*p)) *out++ = *p;
    *out = '\0';
    static const char kLinear[] = "Y=SLOPE*X+INTERCEPT";
    static const char kPower[] = "Y=10**(SLOPE*X+INTERCEPT)";
    static const char kData[] = "=SLOPE*DATA+INTERCEPT";
    *type = 1;
    // The third form is compared from the first equals sign on, so any name may stand to its left.
    // Text that fits none of the forms keeps type 1.
    const char *equals = strchr(text, '=');
    if (strncasecmp(text, kLinear, strlen(kLinear)) == 0)
        *type = 4;
    else if (strncasecmp(text, kPower, strlen(kPower)) == 0)
        *type = 5;
    else if (equals && strncasecmp(equals, kData, strlen(kData)) == 0)
        *type = 4;
}

void GET_CALIBRATION_FILES(char *text, int sds_index) {
    // Clearing comes before anything that can fail, so after each early return the record is empty
    // and no_coefficients is 1, not left over from the previous data set.
    gryvane::clear_calibration_record();
    if (!text) return;
    int32_t sd = SDSTART(HDFFileName, 1);
    if (sd == -1) return;
    int32_t sds = SDselect(sd, sds_index);
    if (sds == -1) {
        SDEND(sd);
        return;
    }
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, numberType = 0, attributes = 0;
    int32 dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(sds, name, &rank, dims, &numberType, &attributes) == FAIL) {
        closesdf(sd, sds, nullptr);
        return;
    }
    int16_t layers = 1, layerDim = -1, widthDim = 1, heightDim = 0;
    get_slice_index_position(sds_index, rank, dims, &layers, &layerDim, &widthDim, &heightDim);
    gryvane::read_calibration_text(text, layers, sds);
    SDendaccess(sds);
    SDEND(sd);
}

void get_calibration_files(char *text, int entry) {
    int sdsIndex = (entry >= 0 && entry < CONTENT_SLOTS) ? HDFFILE.index[entry] : -1;
    GET_CALIBRATION_FILES(text, sdsIndex);
    // This hook runs between reading and building, so changes it makes to the coefficients or the
    // mode still reach the arrays.
    gryvane::call_hook(gryvane::HDF_HOOKS.calibration_read);
    set_up_calibration_arrays();
    gryvane::call_hook(gryvane::HDF_HOOKS.calibration_arrays_built);
}

// Builds for the mode exactly as set; SET_UP_CALIBRATION_ARRAYS first adapts a copy of it to the
// scales present.
void set_up_calibration_arrays() { gryvane::build_arrays(CALIBR.mode); }

int DO_CALIBRATION() {
    if (!CALIBR.apply) return 0;
    if (!CALIBR.no_coefficients) return 1;
    // AIRS radiances convert to brightness temperatures without scale attributes.
    return (AIRS.is_airs && AIRS.radiance_calibration) ? 1 : 0;
}

void SET_UP_CALIBRATION_ARRAYS() { gryvane::build_arrays(gryvane::adapted_mode(CALIBR.mode)); }

double comp_val(int layer, double x) {
    if (!CALIBR.slopes || !CALIBR.intercepts) return x;
    int k = gryvane::clamp_layer(layer);
    double a = CALIBR.slopes[k], b = CALIBR.intercepts[k];
    // With slope 0.1, intercept 50 and x = 150, mode 1 gives 0.1 * (150 - 50) = 10, while the
    // default line gives 0.1 * 150 + 50 = 65.
    switch (CALIBR.mode) {
        case 1: return a * (x - b);
        case 5: return pow(10.0, a * x + b);
        default: return a * x + b;
    }
}

double comp_inversval(int layer, double y) {
    if (!CALIBR.slopes || !CALIBR.intercepts) return y;
    int k = gryvane::clamp_layer(layer);
    double a = CALIBR.slopes[k], b = CALIBR.intercepts[k];
    // Undoes comp_val case by case: in mode 1, 10 / 0.1 + 50 returns 150. Mode 5 needs y above 0;
    // the logarithm gives minus infinity for 0 and NaN below it.
    switch (CALIBR.mode) {
        case 1: return y / a + b;
        case 5: return (log10(y) - b) / a;
        default: return (y - b) / a;
    }
}

double apply_calibration2(double x) {
    if (!DO_CALIBRATION()) return x;
    int layer = gryvane::current_layer();
    // AIRS is tested before the selection, so radiances are converted even when no entry is
    // selected.
    if (gryvane::airs_radiance_shown()) return gryvane::airs_temperature(layer, x);
    return gryvane::entry_selected() ? comp_val(layer, x) : x;
}

namespace {

// A negative layer means "not given": AIRS then takes the layer of the current slice, other data
// layer 0. The flag lets coefficients apply without a selected entry, which is how the NT variant
// differs.
double simple_calibration(int layer, double x, bool evenUnselected) {
    if (!DO_CALIBRATION()) return x;
    if (gryvane::airs_radiance_shown()) {
        if (layer < 0) layer = gryvane::current_layer();
        if (layer < 0) return x;
        return gryvane::airs_temperature(layer, x);
    }
    if (layer < 0) layer = 0;
    return (evenUnselected || gryvane::entry_selected()) ? comp_val(layer, x) : x;
}

double inverse_calibration(double y) {
    // Here the selection is required for AIRS too, so without an entry y comes back unchanged.
    if (!DO_CALIBRATION() || !gryvane::entry_selected()) return y;
    int layer = gryvane::current_layer();
    if (gryvane::airs_radiance_shown()) return gryvane::airs_radiance(layer, y);
    return comp_inversval(layer, y);
}

}  // namespace

double apply_calibration_simple(int layer, double x) { return simple_calibration(layer, x, false); }

double apply_calibration_simpleNT(int layer, double x) { return simple_calibration(layer, x, true); }

double apply_calibration_simple2(int layer, double x) {
    if (!DO_CALIBRATION()) return x;
    // Unlike simple_calibration, a negative layer is not replaced by the current one for AIRS;
    // airs_temperature finds no channel for it and returns x.
    if (gryvane::airs_radiance_shown()) return gryvane::airs_temperature(layer, x);
    if (layer < 0) layer = 0;
    return gryvane::entry_selected() ? comp_val(layer, x) : x;
}

double apply_calibration_invers(double y) { return inverse_calibration(y); }

double apply_calibration_invers2(double y) { return inverse_calibration(y); }

// Replaces *text, which must be null or a heap block on entry. The result is 0 only when memory
// runs out; a failed SDgetinfo or a text of 10 characters or fewer returns 1 with *text null, so
// callers must test the pointer as well.
int READ_FAST_ANCILIARY(int32_t sds, char **text) {
    free(*text);
    *text = nullptr;
    size_t size = 100000;
    char *buffer = static_cast<char *>(malloc(size));
    if (!buffer) {
        hdf_message("Unable to open memory to store the ancilliary data\n");
        return 0;
    }
    // The append functions add to an existing string, so the buffer has to be terminated before
    // the first call. They may also move it, which is why its address is passed.
    buffer[0] = '\0';
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, numberType = 0, attributes = 0;
    int32 dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(sds, name, &rank, dims, &numberType, &attributes) != FAIL) {
        char typeName[64] = "";
        add_data_type_to_buf(typeName, numberType == hdf_nt::CHAR8 ? hdf_nt::UINT8 : numberType);
        gryvane::append_format(&buffer, &size, "\tData type: %s\n", typeName);
        gryvane::append_attributes(sds, attributes, 2, &buffer, &size);
    }
    int result = 1;
    if (strlen(buffer) > 10) {
        *text = strdup(buffer);
        if (!*text) result = 0;
    }
    free(buffer);
    return result;
}

// Opens and closes the file itself for one data set; the text returned is the caller's to free. If
// opening or selecting fails, *text is left as it was.
int READ_FAST_ANCILIARY_TAG(int sds_index, char **text) {
    int32_t sd = SDSTART(HDFFileName, 1);
    if (sd == -1) return 0;
    int32_t sds = SDselect(sd, sds_index);
    if (sds == -1) {
        SDEND(sd);
        return 0;
    }
    int result = READ_FAST_ANCILIARY(sds, text);
    SDendaccess(sds);
    SDEND(sd);
    return result;
}

void fast_extract_calibration(int32_t sds, float *scale, float *offset) {
    *scale = 1.0f;
    *offset = 0.0f;
    char *text = nullptr;
    READ_FAST_ANCILIARY(sds, &text);
    if (!text) return;
    float *a = nullptr, *b = nullptr;
    // Slope is tried first here, then scale_factor, then Gain, whereas read_coefficient_attributes
    // starts with scale_factor. An offset is read only from the partner of the scale that was
    // found; without any scale the defaults 1 and 0 remain.
    get_float_from_ancil(text, "Slope", &a, 1);
    if (a) {
        get_float_from_ancil(text, "Intercept", &b, 1);
    } else {
        get_float_from_ancil(text, "scale_factor", &a, 1);
        if (a) {
            get_float_from_ancil(text, "add_offset", &b, 1);
        } else {
            get_float_from_ancil(text, "Gain", &a, 1);
            if (a) {
                get_float_from_ancil(text, "Offset", &b, 1);
                // The same conversion as in read_coefficient_attributes, for one value; the gain
                // is kept because a[0] is overwritten before the offset needs it.
                float gain = a[0];
                a[0] = 1.0f / gain;
                if (b) b[0] = -b[0] * gain;
            }
        }
    }
    if (a) *scale = a[0];
    if (b) *offset = b[0];
    free(a);
    free(b);
    free(text);
}

