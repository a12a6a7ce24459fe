// Pixel reports of the MODIS window: the window "HDF_MODIS_pixel_value", the per-event
// check that starts a report, the level-1B print lists and the text of one report.
#include "modis/pixel_report.h"

#include <hdf/mfhdf.h>

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>
#include "app/display.h"
#include "app/form_menus.h"
#include "app/journal.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/pixel_reads.h"
#include "imageview/pixel_value_report.h"
#include "modis/ceres.h"
#include "modis/composites.h"
#include "modis/l1b.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "app/airs_planck.h"
#include "app/airs_records.h"


// Builds the text of a pixel report and shows it in its own window. A button release in the image
// goes through Zel_pixelvaluecheckMODIS to print_modis_pixel, which turns the cursor into a
// position; modis_pixel_report then finds the row and column, loads the values of the known data
// sets into the GLOBAL records, and formats them in the order of a print list. That list is filled
// once by set_PRINTARRAY for level-1B products and is GLOBAL_PRINT otherwise. PRINTSTATUS must be
// cleared when the file changes, and GLOBAL must be built before a report is asked for.
int STD_ONEKMPRINT[18] = {2, 4, 6, 9, 12, 13, 14, 16, 17, 15, 18, 3, 5, 7, 10, 8, 11, -1};
// The print lists hold data-set numbers in print order: -1 ends a list and 8421 marks a slot whose
// data set was not found.
int STD_HALFKMPRINT[6] = {2, 4, 3, 5, 6, -1};
int STD_QUARTERKMPRINT[3] = {2, 3, -1};
// Raised while print_modis_pixel runs, so that an event arriving meanwhile does not start a second
// report.
int RUNPIX = 0;
int PRINTSTATUS = 0;

namespace {

// The working geolocation built as the corners of the data's pixels or of the geolocation's
// own pixels.
bool lattice_of_corners(const float *lat, int32_t w, int32_t h) {
    // Comparing the pointer with workLat tells the working lattice from any other array; the sizes
    // then tell corners from centres. For data 1354 pixels wide, a lattice of corners is 1355
    // wide.
    const SatelliteFileState &a = ATMCOR;
    const GranuleGeometry &g = GEOMETRY;
    if (!lat || lat != a.workLat || w < 2 || h < 2) return false;
    return (w == g.sdsWidth + 1 && h == g.sdsHeight + 1) ||
           (a.srcGeoWidth > 0 && w == a.srcGeoWidth + 1 && h == a.srcGeoHeight + 1);
}

// Marks an unfilled print-list slot. The same number serves the formatters below as "nothing to
// print" for corrected values and temperatures, and as the stand-by fill value where a data set
// has none.
constexpr int kNone = 8421;
// Compared with the text length before each item, so a report can pass this size by the length of
// the last item added.
constexpr size_t kCutOff = 240000;
// Upper bound on the elements printed for one data set.
constexpr int kMaxElements = 4096;

struct HDF_MODIS_pixel_valueContextRec {
    Widget UxHDF_MODIS_pixel_value;
    Widget UxpushButton32;
    Widget UxscrolledWindow11;
    Widget UxscrolledText8;
};
HDF_MODIS_pixel_valueContextRec *UxHDF_MODIS_pixel_valueContext = nullptr;
// Looked up by first_time and reset to null when the window goes away; its users test it for null.
Widget horizontalBar = nullptr;  // of "scrolledWindow11"

HDF_MODIS_pixel_valueContextRec *context() {
    return gryvane::form_record<HDF_MODIS_pixel_valueContextRec, &UxHDF_MODIS_pixel_valueContext>(
        SLOT_MODIS_VALUES);
}

const gryvane::ContextBinder on(
    gryvane::context_slot<HDF_MODIS_pixel_valueContextRec, &UxHDF_MODIS_pixel_valueContext>());

// Names of the print-list slots, by resolution; uncertainty and sample sets first.
const char *const kOneKmFirst[6] = {"EV_1KM_RefSB_Uncert_Indexes", "EV_1KM_Emissive_Uncert_Indexes",
                                    "EV_250_Aggr1km_RefSB_Uncert_Indexes",
                                    "EV_500_Aggr1km_RefSB_Uncert_Indexes",
                                    "EV_250_Aggr1km_RefSB_Samples_Used",
                                    "EV_500_Aggr1km_RefSB_Samples_Used"};
// The order matters beyond printing: level1b_block recognises slots 0, 1 and 3 by position when it
// gathers the thermal inputs. Moving those names would feed it the wrong bands.
const char *const kOneKm[11] = {"EV_1KM_RefSB", "EV_1KM_Emissive", "EV_250_Aggr1km_RefSB",
                                "EV_500_Aggr1km_RefSB", "Height", "SensorZenith",
                                "SensorAzimuth", "SolarZenith", "SolarAzimuth", "Range",
                                "gflags"};
const char *const kHalfKmFirst[3] = {"EV_500_RefSB_Uncert_Indexes",
                                     "EV_250_Aggr500_RefSB_Uncert_Indexes",
                                     "EV_250_Aggr500_RefSB_Samples_Used"};
const char *const kHalfKm[2] = {"EV_500_RefSB", "EV_250_Aggr500_RefSB"};
const char *const kQuarterKmFirst[1] = {"EV_250_RefSB_Uncert_Indexes"};
const char *const kQuarterKm[1] = {"EV_250_RefSB"};

struct FlagText {
    int bit;
    const char *text;
};
// Bit numbers count from 0 at the low end. The loop that prints them stops at the first bit that
// is not positive, so the closing -1 row is required and a row for bit 0 would end the list.
const FlagText STD_ONEKM_GFLAGS[] = {{7, "invalid input data"},
                                    {6, "no ellipsoid intersection"},
                                    {5, "no valid terrain data"},
                                    {4, "DEM missing or of inferior quality"},
                                    {3, "invalid sensor range"},
                                    {-1, "*"}};

// Name compared as a case-insensitive prefix of its own length.
bool names(const char *name, const char *slot) { return strncasecmp(name, slot, strlen(slot)) == 0; }

void appendf(std::string &text, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a small buffer first and falls back to a second pass of exact size for longer
// results. A formatting error adds nothing.
void appendf(std::string &text, const char *format, ...) {
    char buffer[256];
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up `args`, so the second pass needs its own copy.
    va_copy(again, args);
    const int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // The count returned leaves out the closing zero: a result of 256 characters no longer fits in
    // 256 bytes.
    if (n >= int(sizeof buffer)) {
        // Titles and band names have no fixed length.
        const size_t at = text.size();
        // One extra character gives vsnprintf room for its closing zero, which the second resize
        // cuts off again.
        text.resize(at + size_t(n) + 1);
        vsnprintf(&text[at], size_t(n) + 1, format, again);
        text.resize(at + size_t(n));
    } else if (n > 0) {
        text.append(buffer, size_t(n));
    }
    va_end(again);
}

double value_of(const SdsPixelRecord &e, int k) {
    // The values buffer is declared as float but holds doubles for a FLOAT64 data set; read it
    // through this function, not by direct indexing.
    if (e.number_type == DFNT_FLOAT64) return reinterpret_cast<const double *>(e.values)[k];
    return e.values[k];
}

bool is_float(const SdsPixelRecord &e) {
    return e.number_type == DFNT_FLOAT32 || e.number_type == DFNT_FLOAT64;
}

// Attribute entry k of an array of `layers` entries: within the array, by the inner index.
float attribute(const float *values, int k, int layers) {
    // With 3 layers, element 7 uses entry 1, the remainder of 7 / 3. A layer count of 0 falls back
    // to the first entry.
    return values[layers > 0 ? k % layers : 0];
}

SdsPixelRecord *entry_of(int sdsIndex) {
    // The list ends at a null pointer or at a nameless record labelled "*", whichever comes first.
    // With GLOBAL not built the search finds nothing.
    for (int i = 0; GLOBAL && GLOBAL[i]; ++i) {
        SdsPixelRecord *e = GLOBAL[i];
        if (e->label && strcmp(e->label, "*") == 0 && !e->name) break;
        if (e->sds_index == sdsIndex) return e;
    }
    return nullptr;
}

// The calibration parts of element k: radiance, reflectance and scaled value.
void calibration_parts(std::string &text, const SdsPixelRecord &e, int k, long x, int layers,
                       const char *form) {
    const int a = layers;
    if (e.radiance_scales)
        appendf(text, form, double(attribute(e.radiance_scales, k, a)) *
                                (double(x) - (e.radiance_offsets ? attribute(e.radiance_offsets, k, a) : 0)));
    if (e.reflectance_scales)
        appendf(text, form, double(attribute(e.reflectance_scales, k, a)) *
                                (double(x) - (e.reflectance_offsets ? attribute(e.reflectance_offsets, k, a) : 0)));
    // A scale of exactly 1 counts as no scaling, so the scaled part is left out.
    if (!e.scales || attribute(e.scales, k, a) == 1.0f) return;
    const double s = attribute(e.scales, k, a), b = e.offsets ? attribute(e.offsets, k, a) : 0.0;
    // The attribute type picks the formula. For x = 300, a = 0.01 and b = -1, type 1 prints 3.01,
    // type 4 prints 2 and type 5 prints 100. The label drops b when the offset is zero; other
    // types add nothing.
    switch (e.attribute_type) {
        case 1:
            appendf(text, b == 0 ? "   ax  %9.3f" : "   a(x-b)  %9.3f", s * (double(x) - b));
            break;
        case 4: appendf(text, b == 0 ? "   ax  %9.3f" : "   ax+b  %9.3f", s * double(x) + b); break;
        case 5:
            appendf(text, b == 0 ? "   10**(ax)  %9.5f" : "   10**(ax+b)  %9.5f",
                    std::pow(10.0, s * double(x) + b));
            break;
        default: break;
    }
}

// Value part of a list or two-index item: the element numbers, then one of six forms.
void value_part(std::string &text, const SdsPixelRecord &e, const char *lead, double v, long x,
                const char *name) {
    // Very large magnitudes, as some fill values have, switch to %g; %.4f would write out their
    // full run of digits and spoil the columns.
    const bool big = std::fabs(v) > 1e15;
    text += lead;
    if (name) {
        if (is_float(e)) appendf(text, big ? ":%5s: %g" : ":%5s: %.4f", name, v);
        else appendf(text, ":%5s: %7d", name, int(x));
    } else {
        if (is_float(e)) appendf(text, big ? ": %g" : ": %.4f", v);
        else appendf(text, ": %5d", int(x));
    }
}

// Item k of a list or two-index block: a bit string for a quality set (false), else the
// value part (true: the calibration parts may follow).
bool item(std::string &text, const SdsPixelRecord &e, const char *lead, int k,
          const std::vector<long> &ints) {
    // Flag words have no scale to apply, so the false result tells the callers to skip their
    // calibration columns.
    if (e.is_quality) {
        std::string bits;
        convert_binary(ints[size_t(k)], bits, e.value_size);
        appendf(text, "%s: %s", lead, bits.c_str());
        return false;
    }
    value_part(text, e, lead, value_of(e, k), ints[size_t(k)],
               e.band_names ? get_bandname(k, e.band_names) : nullptr);
    return true;
}

// Formats one level-1B data set, a line per layer. `geometry` and `thermal` belong to the report
// and carry results from one call to the next: the blocks at positions 0 and 1 must come before
// the one at position 3, which prints the thermal summary.
void level1b_block(std::string &text, const SdsPixelRecord &e, int n, const std::vector<long> &ints,
                   int position, int row, int column, double lat, double lon, const char *fileName,
                   float geometry[6], float thermal[7], float ratios[2]) {
    set_header1(text, e);
    // Layers left at 8421 print no corrected reflectance and no temperature; the two setters below
    // overwrite just the layers they handle.
    std::vector<float> corrected(size_t(n), 8421.0f), temperature(size_t(n), 8421.0f);
    std::vector<int32_t> counts(ints.begin(), ints.end());
    const char *name = e.name ? e.name : "";
    if (is_atm_data_cor(name))
        set_one_pixel_atm_cor(fileName, n, geometry, counts.data(), name, row, column, float(lon),
                              float(lat), corrected.data(), e.reflectance_scales, e.reflectance_offsets);
    if (is_thermal_data_cor(name)) {
        // Completes the heading begun by set_header1, which is why that function ends without a
        // line break.
        text += "    Degree K";
        set_one_pixel_thermal(std::min(n, 16), counts.data(), temperature.data(), e.radiance_scales,
                              e.radiance_offsets);
    }
    // Gathers the inputs of the thermal summary. Emissive layers 0, 10 and 11 are the 3.75, 11.03
    // and 12.02 micron bands, and the size tests keep the indexes inside this data set's layers.
    if (ATMCOR.productType == 0) {
        if (position == 0 && n > 13) thermal[0] = corrected[12], thermal[1] = corrected[13];
        if (position == 1 && n > 11)
            thermal[2] = temperature[0], thermal[3] = temperature[10], thermal[4] = temperature[11];
        if (position == 3 && n > 4 && e.reflectance_scales && e.reflectance_offsets) {
            thermal[5] = e.reflectance_scales[3] * (float(ints[3]) - e.reflectance_offsets[3]);
            thermal[6] = e.reflectance_scales[4] * (float(ints[4]) - e.reflectance_offsets[4]);
        }
    }
    // Stored values above 32767 are not treated as measurements: their derived columns are put
    // back to the marker, and the radiance and reflectance columns below use the same limit.
    for (int k = 0; k < n; ++k)
        if (value_of(e, k) > 32767.0) corrected[size_t(k)] = temperature[size_t(k)] = 8421.0f;
    text += "\n";
    for (int k = 0; k < n; ++k) {
        const double v = value_of(e, k);
        if (e.band_names)
            appendf(text, "%2d:%5s: %7d", k + 1, get_bandname(k, e.band_names), int(ints[size_t(k)]));
        else if (e.number_type == DFNT_FLOAT32)
            appendf(text, v > 1e15 ? "%2d: %g" : "%2d: %.4f", k + 1, v);
        else
            appendf(text, "%2d: %5d", k + 1, int(ints[size_t(k)]));
        if (e.radiance_scales && v < 32768.0)
            appendf(text, "     %9.3f", double(attribute(e.radiance_scales, k, n)) *
                                            (double(ints[size_t(k)]) - double(e.radiance_offsets ? attribute(e.radiance_offsets, k, n) : 0)));
        if (e.reflectance_scales && v < 32768.0)
            appendf(text, " %9.3f", double(attribute(e.reflectance_scales, k, n)) *
                                        (double(ints[size_t(k)]) - double(e.reflectance_offsets ? attribute(e.reflectance_offsets, k, n) : 0)));
        if (corrected[size_t(k)] != 8421.0f)
            appendf(text, "    %9.3f Corrected Reflectance", double(corrected[size_t(k)]));
        if (temperature[size_t(k)] != 8421.0f) appendf(text, "    %9.2f", double(temperature[size_t(k)]));
        text += "\n";
    }
    // Slot 3 of the 1 km list is the last to supply an input, so the summary waits for it.
    if (ATMCOR.productType == 0 && position == 3) {
        text += "\n============ Thermal anomalies algorithm =========\n";
        text += "Input data\n";
        appendf(text, "Band 18 corrected reflectances              : %f\n", double(thermal[0]));
        appendf(text, "Band 19                                     : %f\n", double(thermal[1]));
        appendf(text, "Band 20 brightness temperature, 3.75  micron: %f\n", double(thermal[2]));
        appendf(text, "Band 31 brightness temperature, 11.03 micron: %f\n", double(thermal[3]));
        appendf(text, "Band 32 brightness temperature, 12.02 micron: %f\n", double(thermal[4]));
        float albedo = 0, water = 0;
        compute_all_for_thermal(ratios[0], ratios[1], row, column, geometry, thermal, &albedo, &water);
        text += "Results:\n";
        appendf(text, "Water vapor content                         : %f\n", double(water));
        appendf(text, "Red   plane 3.75 micron albedo              : %f\n", double(albedo));
        appendf(text, "Green Band 6 reflectance_cos(teta)          : %f\n", double(thermal[5]));
        appendf(text, "Blue  band 7 reflectance_cos(teta)          : %f\n", double(thermal[6]));
        text += "==================================================\n\n";
    }
}

void airs_block(std::string &text, const SdsPixelRecord &e, int v, int n) {
    appendf(text, "%3d) %15s and (temperature) \n", v + 1, e.label ? e.label : "");
    std::string scratch;
    for (int k = 0; k < n; ++k) {
        const double x = value_of(e, k);
        // A fill of -9999, or a channel past the end of the frequency table, prints dots for the
        // temperature; the test also keeps AIRS_BANDS from being read out of range.
        if (x == -9999.0 || k >= AIRS_CHANNEL_COUNT)
            appendf(scratch, "   %2d: %.1f (......)", k + 1, x);
        else
            appendf(scratch, "   %2d: %.4f (%.2f)", k + 1, x,
                    double(airs_planck_temperature(AIRS_BANDS[k], float(x))));
        if ((k + 1) % 5 == 0) scratch += "\n";
    }
    if (scratch.empty() || scratch.back() != '\n') scratch += "\n";
    // redraw_data takes the address of the pointer, so it gets a heap copy, and whatever the
    // pointer holds afterwards is released here.
    char *aligned = strdup(scratch.c_str());
    if (aligned) {
        redraw_data(&aligned, ':');
        text += aligned;
        free(aligned);
    }
}

void list_block(std::string &text, const SdsPixelRecord &e, int v, int n, const std::vector<long> &ints) {
    appendf(text, "%3d) %15s\n", v + 1, e.label ? e.label : "");
    const int layers = std::max<int>(e.layer_count, 1);
    for (int k = 0; k < n; ++k) {
        char lead[32];
        snprintf(lead, sizeof lead, "     %2d", k + 1);
        if (item(text, e, lead, k, ints)) {
            // A value equal to the fill prints raw, with no calibrated parts after it.
            const float fill = e.fill_values ? attribute(e.fill_values, k, layers) : 8421.0f;
            if (value_of(e, k) != double(fill))
                calibration_parts(text, e, k, ints[size_t(k)], layers, "     %9.3f");
        }
        // Five elements to a line; the check after the loop closes a line left part full.
        if ((k + 1) % 5 == 0) text += "\n";
    }
    if (text.empty() || text.back() != '\n') text += "\n";
}

void two_index_block(std::string &text, const SdsPixelRecord &e, int v, int n,
                     const std::vector<long> &ints) {
    appendf(text, "%3d) %15s\n", v + 1, e.label ? e.label : "");
    // Elements are stored with the inner index running fastest. With inner = 3, element 7 is outer
    // 2 and inner 1, printed from 1 as "3 2".
    const int inner = std::max<int>(e.layer_dim, 1);
    for (int k = 0; k < n; ++k) {
        const int outer = k / inner, in = k % inner;
        // A new outer index begins on its own line. The look at the last character avoids an empty
        // line when the wrap after 11 elements has just ended one.
        if (k > 0 && in == 0 && text.back() != '\n') text += "\n";
        char lead[32];
        snprintf(lead, sizeof lead, "     %2d %2d", outer + 1, in + 1);
        if (item(text, e, lead, k, ints)) {
            // The attribute arrays have one entry per inner index.
            const float fill = e.fill_values ? attribute(e.fill_values, k, inner) : 8421.0f;
            if (value_of(e, k) != double(fill)) {
                if (e.radiance_scales)
                    appendf(text, "     %9.3f", double(attribute(e.radiance_scales, k, inner)) * double(ints[size_t(k)]));
                if (e.reflectance_scales)
                    appendf(text, "     %9.3f",
                            double(attribute(e.reflectance_scales, k, inner)) * double(ints[size_t(k)]));
                if (e.scales && e.scales[0] != 1.0f) {
                    SdsPixelRecord first = e;
                    first.radiance_scales = first.reflectance_scales = nullptr;
                    calibration_parts(text, first, 0, ints[0], 1, "     %9.3f");
                }
            }
        }
        if ((in + 1) % 11 == 0 && text.back() != '\n') text += "\n";
    }
    if (text.empty() || text.back() != '\n') text += "\n";
}

void one_value_line(std::string &text, const SdsPixelRecord &e, int v, long x) {
    const char *title = e.label ? e.label : "";
    appendf(text, "%3d) %15s: ", v + 1, title);
    // Pads after the title's colon so that the values of successive lines start in the same
    // column.
    add_maxtitle(15, PIXEL_LABEL_WIDTH, int(strlen(title)), text);
    const double value = value_of(e, 0);
    // CERES stores this value as a date in one number, so it prints as month, day, year and hour,
    // without calibration or units.
    if (is_CERESFORMAT() && strcasecmp(title, "Time of observation") == 0) {
        int year = 0, month = 0, day = 0;
        float hour = 0;
        CERES_date(value, &year, &month, &day, &hour);
        appendf(text, "month %d day %d year %d hour %.2f\n", month, day, year, double(hour));
        return;
    }
    if (e.is_quality) {
        std::string bits;
        convert_binary(x, bits, e.value_size);
        appendf(text, "%s\n", bits.c_str());
        return;
    }
    if (is_float(e)) appendf(text, std::fabs(value) > 1e15 ? "%g" : "%.4f", value);
    else appendf(text, "%5d", int(x));
    // Fill values print bare: neither the calibrated parts nor the units follow.
    if (!e.fill_values || value != double(e.fill_values[0])) {
        calibration_parts(text, e, 0, x, 1, " %9.3f");
        if (e.units) appendf(text, "  %s", e.units);
    }
    text += "\n";
}

// Run when the window is first shown: makes the text read-only and scrollable, then fetches the
// scroll bar whose position show_modis_pixel_report keeps between reports.
void first_time(Widget) {
    HDF_MODIS_pixel_valueContextRec *ctx = context();
    if (!ctx) return;
    XtVaSetValues(ctx->UxscrolledText8, XmNeditable, False, XmNscrollVertical, True,
                  XmNscrollHorizontal, True, XmNwordWrap, True, XmNeditMode, XmMULTI_LINE_EDIT,
                  XmNautoShowCursorPosition, True, nullptr);
    horizontalBar = nullptr;
    XtVaGetValues(XtParent(ctx->UxscrolledText8), XmNhorizontalScrollBar, &horizontalBar, nullptr);
}

Widget create_form() { return create_HDF_MODIS_pixel_value(nullptr); }

}  // namespace

// The column titles follow the same tests as the columns of level1b_block, so a change to one
// calls for a change to the other.
void set_header1(std::string &text, const SdsPixelRecord &e) {
    text += "\n";
    text += e.label ? e.label : "";
    text += "\n";
    text += "          Raw_data";
    if (e.radiance_scales) text += "      Radiance  ";
    if (e.reflectance_scales) text += "Reflectance_cos(teta)";
}

// Takes name k, counted from 0, out of a comma-separated list: k = 1 in "8,9,10" gives "9", and a
// k past the end gives an empty string. The result lives in a static buffer, so use or copy it
// before the next call.
const char *get_bandname(int k, const char *bandNames) {
    static std::string name;
    name.clear();
    const char *p = bandNames ? bandNames : "";
    for (int i = 0; i < k && *p; ++i) {
        p = strchr(p, ',');
        if (!p) return "";
        ++p;
    }
    if (k > 0 && !*p) return "";
    name.assign(p, strcspn(p, ","));
    return name.c_str();
}

void convert_binary(long value, std::string &out, int bytesPerValue) {
    out.clear();
    // Widths other than 1, 2 or 4 bytes leave the output empty.
    if (bytesPerValue != 1 && bytesPerValue != 2 && bytesPerValue != 4) return;
    const int bits = 8 * bytesPerValue;
    // Works from the high bit down with a dot after each group of four: 5 in one byte gives
    // "0000.0101". The unsigned cast keeps the bit pattern of negative values, so -1 prints as
    // ones throughout.
    for (int b = bits - 1; b >= 0; --b) {
        out += (static_cast<unsigned long>(value) >> b) & 1 ? '1' : '0';
        if (b > 0 && b % 4 == 0) out += '.';
    }
}

void add_maxtitle(int minimum, int titleWidth, int titleLength, std::string &text) {
    if (titleWidth <= 4 || titleLength >= titleWidth) return;
    // Callers print the title with %15s, which already widens short titles to `minimum`. With a
    // width of 30 and a minimum of 15, a title of 8 gets 15 more spaces and a title of 20 gets 10.
    const int spaces = titleWidth - std::max(titleLength, minimum);
    if (spaces > 0) text.append(size_t(spaces), ' ');
}

// Recorded in the journal too: it marks a granule set-up.
void clear_PRINTSTATUS() {
    // Lets the next set_PRINTARRAY fill its list again; otherwise the data-set numbers of the
    // previous file would stay in use.
    PRINTSTATUS = 0;
    gryvane::note_call("clear_PRINTSTATUS");
}

// Matches the file's data sets by name and writes their numbers into the list of the current
// product type. Other product types leave the lists alone.
void set_PRINTARRAY(const char *fileName) {
    const int type = ATMCOR.productType;
    if ((type != 0 && type != 1 && type != 2) || PRINTSTATUS == 1) return;
    // Raised before the file is opened, so a file that cannot be opened is not tried again until
    // the flag is cleared, and the list keeps its earlier contents.
    PRINTSTATUS = 1;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return;
    int *list = type == 0 ? STD_ONEKMPRINT : type == 1 ? STD_HALFKMPRINT : STD_QUARTERKMPRINT;
    const int size = type == 0 ? 18 : type == 1 ? 6 : 3;
    const char *const *first = type == 0 ? kOneKmFirst : type == 1 ? kHalfKmFirst : kQuarterKmFirst;
    const int firstCount = type == 0 ? 6 : type == 1 ? 3 : 1;
    const char *const *rest = type == 0 ? kOneKm : type == 1 ? kHalfKm : kQuarterKm;
    const int restCount = type == 0 ? 11 : type == 1 ? 2 : 1;
    // Slots without a matching data set stay at 8421 and are skipped in printing. The size fits
    // both name tables plus the end mark: 11 + 6 + 1 = 18 for 1 km, 2 + 3 + 1 = 6 for 500 m.
    std::fill(list, list + size - 1, kNone);
    list[size - 1] = -1;
    int32 nsets = 0, globals = 0;
    SDfileinfo(sd, &nsets, &globals);
    for (int32 j = 0; j < nsets; ++j) {
        const int32_t sds = SDselect(sd, j);
        char name[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, dims[H4_MAX_VAR_DIMS], type2 = 0, attributes = 0;
        const bool ok = sds != FAIL && SDgetinfo(sds, name, &rank, dims, &type2, &attributes) != FAIL;
        if (sds != FAIL) SDendaccess(sds);
        if (!ok) break;
        bool matched = false;
        // These names are tested first although their slots come after the main ones, in the tail
        // of the list.
        for (int s = 0; s < firstCount; ++s)
            if (names(name, first[s])) list[restCount + s] = j, matched = true;
        // Names match as prefixes, so "EV_1KM_RefSB_Uncert_Indexes" would also match
        // "EV_1KM_RefSB" and take over the slot of the measurements.
        if (matched) continue;
        for (int s = 0; s < restCount; ++s)
            if (names(name, rest[s])) list[s] = j;
    }
    SDEND(sd);
}

// Works in two passes: the first loads the pixel's values from each data set that has a GLOBAL
// record, the second prints the records in list order. Returns nothing when the file or one of its
// data sets cannot be read, and just the position line when the cursor lies on no pixel. The
// values in GLOBAL are replaced along the way.
std::optional<std::string> gryvane::modis_pixel_report(int x, int y, double lat, double lon,
                                                       const char *fileName) {
    set_PRINTARRAY(fileName);
    const int type = ATMCOR.productType;
    const bool level1b = type >= 0 && type <= 2;
    const int *list = type == 0 ? STD_ONEKMPRINT
                      : type == 1 ? STD_HALFKMPRINT
                      : type == 2 ? STD_QUARTERKMPRINT
                                  : GLOBAL_PRINT;
    // For types 1 and 2 the viewing geometry follows the list entry with data-set number 3. The -1
    // of other types matches no entry, as -1 ends the list.
    const int geometryIndex = type == 1 || type == 2 ? 3 : -1;
    int32_t gw = 0, gh = 0;
    float *geoLat = nullptr, *geoLon = nullptr;
    set_geometry_arrays(&gw, &gh, &geoLat, &geoLon);
    // The search names a cell of the geolocation lattice: a working lattice of pixel corners
    // has one node more each way than the pixels its cells stand for.
    if (lattice_of_corners(geoLat, gw, gh)) gw--, gh--;
    const IndexMapCacheSlot &maps = CHECK_FULL() ? IMAINDEX.full : IMAINDEX.zoom;
    // Factor from index-map rows to data rows: 2030 over 406 gives 5. Without maps it is 1.
    const float scale = maps.sourceHeight > 0 ? float(TOWOMOD.dataHeight) / float(maps.sourceHeight) : 1.0f;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return std::nullopt;
    int row = 0, column = 0, fromMaps = 0;
    std::string text;
    // On a grid the cell is the one that holds the cursor's position, as a batch dump of
    // that position finds it: the index maps may index a coarser copy of the grid.
    const bool grid = GEOMETRY.gridParams.code != -1 && GEOMETRY.gridParams.code != 77 &&
                      GEOMETRY.gridForward && GEOMETRY.gridWidth > 0 && GEOMETRY.gridHeight > 0;
    if (grid) gw = GEOMETRY.gridWidth, gh = GEOMETRY.gridHeight;
    // The index search for swaths also reports through fromMaps whether row and column count cells
    // of the index maps or of the geolocation, which decides the conversion in the loop below.
    if (grid ? !get_MODIS_indexNS(lat, lon, &row, &column)
             : !get_MODIS_indexNS2(y, x, lat, lon, &row, &column, &fromMaps)) {
        appendf(text, "Latitude: %.4f Longitude %.4f (cursor: %d,%d)\n", lat, lon, x, y);
        return text;
    }
    const bool ceres = is_CERESFORMAT() != 0;
    const bool binned = GEOMETRY.gridParams.code == 77;
    float ratios[2] = {1, 1};
    int32 nsets = 0, globals = 0;
    SDfileinfo(sd, &nsets, &globals);
    for (int32 j = 0; j < nsets; ++j) {
        const int32_t sds = SDselect(sd, j);
        char name[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, dims[H4_MAX_VAR_DIMS] = {0}, numberType = 0, attributes = 0;
        if (sds == FAIL || SDgetinfo(sds, name, &rank, dims, &numberType, &attributes) == FAIL) {
            if (sds != FAIL) SDendaccess(sds);
            return std::nullopt;
        }
        SdsPixelRecord *e = entry_of(j);
        // The name must agree as well as the number, so a record left from a differently laid out
        // file is not filled.
        if (!e || !e->name || strcasecmp(e->name, name) != 0) {
            SDendaccess(sds);
            continue;
        }
        // Keeps the dimension numbers inside the rank, since they index `dims` directly below.
        const int hd = std::clamp<int>(e->height_dim, 0, std::max(rank - 1, 0));
        const int wd = std::clamp<int>(e->width_dim, 0, std::max(rank - 1, 0));
        int r = row, q = column;
        bool inside = true;
        // These data sets are addressed by row alone.
        if (rank == 1 || ceres) {
            q = 0;
            inside = row < dims[0];
        } else if (binned) {
            inside = true;
        } else if (grid) {
            // A tile's grid of another resolution: the cell of that grid at the position.
            inside = (dims[hd] == gh && dims[wd] == gw) ||
                     get_MODIS_grid_cell(lat, lon, dims[hd], dims[wd], &r, &q) != 0;
        } else if (!fromMaps) {
            // Scales the cell in proportion to the data set's size: row 100 of 406 becomes row 500
            // of 2030. The products are taken as long to keep them from overflowing an int. A
            // geolocation one column wide leaves row and column as they are.
            if (gw > 1) {
                r = int(long(dims[hd]) * row / std::max(gh, 1));
                q = int(long(dims[wd]) * column / gw);
                inside = r < dims[hd] && q < dims[wd];
            }
        } else {
            // Here row and column belong to the index maps' source, so the scaling uses its size
            // instead of the geolocation's.
            r = gryvane::float_to_int<int>(double(row) * dims[hd] / std::max(maps.sourceHeight, 1) + 0.5);
            q = gryvane::float_to_int<int>(double(column) * dims[wd] / std::max(maps.sourceWidth, 1) + 0.5);
            inside = r < dims[hd] && q < dims[wd];
        }
        if (ATMCOR.ATMW > 0 && ATMCOR.ATMH > 0) {
            ratios[0] = float(dims[wd]) / float(ATMCOR.ATMW);
            ratios[1] = float(dims[hd]) / float(ATMCOR.ATMH);
        }
        // The record owns this buffer. It is cleared before the range check takes effect, so a
        // data set that does not cover the pixel ends with no values and is left out of the report
        // rather than showing the last pixel's.
        free(e->values);
        e->values = nullptr;
        if (inside) {
            const int32_t size = e->value_size;
            // The loader depends on the rank. For rank 4 it also sets the record's layer count and
            // layer dimension, which the print pass needs to split the elements into two indexes.
            if (rank == 1) direct_load_data0(sds, numberType, size, r, q, dims, &e->values);
            else if (rank == 2) direct_load_data1(sds, numberType, size, r, q, dims, &e->values);
            else if (rank == 3)
                direct_load_data3(sds, numberType, size, r, q, dims, e->layer_dim, e->width_dim,
                                  e->height_dim, &e->values);
            else if (rank == 4)
                direct_load_data4(sds, numberType, size, r, q, dims, rank, e->width_dim,
                                  e->height_dim, &e->layer_count, &e->layer_dim, &e->values);
        }
        SDendaccess(sds);
    }
    // Must follow the loading loop, which still needs row and column in map units; from here on
    // they count data rows and columns.
    if (fromMaps) {
        row = gryvane::float_to_int<int>(float(row) * scale + 0.5f);
        column = gryvane::float_to_int<int>(float(column) * scale + 0.5f);
    }
    appendf(text, "Latitude: %.4f Longitude %.4f (row %d column %d)\n", lat, lon, row, column);
    float geometry[6] = {0}, thermal[7] = {0};
    const bool airs = AIRS.is_airs && AIRS.cube_kind == 1;
    for (int p = 0; list && list[p] != -1; ++p) {
        const int v = list[p];
        if (v == kNone) continue;
        if (text.size() > kCutOff) {
            text += "\n *****  OUT OF SPACE *****\n";
            break;
        }
        const SdsPixelRecord *e = entry_of(v);
        if (e && e->values) {
            // The count is at least 1, so ints[0] exists for the single-value line.
            const int n = std::clamp<int>(e->layer_count, 1, kMaxElements);
            std::vector<long> ints(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) ints[size_t(k)] = gryvane::float_to_int<long>(value_of(*e, k));
            // Rank 2 counts as a list of elements for CERES, because its rows alone select the
            // observation.
            const bool multi = e->rank > 2 || (e->rank == 2 && ceres);
            if (multi) {
                if (airs && n > 2000) airs_block(text, *e, v, n);
                else if (level1b)
                    level1b_block(text, *e, n, ints, p, row, column, lat, lon, fileName, geometry,
                                  thermal, ratios);
                else if (e->rank == 3 || e->rank == 2) list_block(text, *e, v, n, ints);
                else if (e->rank == 4) two_index_block(text, *e, v, n, ints);
            } else {
                one_value_line(text, *e, v, ints[0]);
                // The geolocation flags spelt out under their own line.
                if (type == 0 && e->name && names(e->name, "gflags"))
                    for (const FlagText *f = STD_ONEKM_GFLAGS; f->bit > 0; ++f)
                        if ((ints[0] >> f->bit) & 1) appendf(text, "                       %s\n", f->text);
            }
        }
        if (level1b && v == geometryIndex) extract_more_parameters(fileName, row, column, &text, geometry);
    }
    return text;
}

namespace {

// Widens the window (never narrower, at most to the screen's right edge) so that the
// longest line of the report shows whole.
void widen_for_report(HDF_MODIS_pixel_valueContextRec *ctx, const std::string &report) {
    Widget text = ctx->UxscrolledText8, shell = XtParent(ctx->UxHDF_MODIS_pixel_value);
    // Before the window is realized there is nothing on screen to widen.
    if (!XtIsRealized(shell)) return;
    XmRenderTable fonts = nullptr;
    XtVaGetValues(text, XmNrenderTable, &fonts, nullptr);
    if (!fonts) return;
    Dimension widest = 0;
    for (size_t at = 0; at < report.size();) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(at, end - at);
        XmString s = XmStringCreateLocalized(const_cast<char *>(line.c_str()));
        // Measures with the text's own fonts, since the width in pixels of a line does not follow
        // from its number of characters.
        widest = std::max(widest, XmStringWidth(fonts, s));
        XmStringFree(s);
        at = end + 1;
    }
    Dimension shown = 0, shellWidth = 0, margin = 0, shadow = 0;
    Position x = 0;
    XtVaGetValues(text, XmNwidth, &shown, XmNmarginWidth, &margin, XmNshadowThickness, &shadow,
                  nullptr);
    XtVaGetValues(shell, XmNwidth, &shellWidth, XmNx, &x, nullptr);
    // Room left for characters inside margins and shadows. A text 400 wide with margin 5 and no
    // shadow has 386; a line of 500 in a window of 400 then asks for 400 + 500 - 386 = 514.
    const int room = int(shown) - 2 * (margin + shadow) - 4;
    if (widest <= room) return;
    const int screenWidth = DisplayWidth(XtDisplay(shell), DefaultScreen(XtDisplay(shell)));
    const int wanted = int(shellWidth) + widest - room;
    const int width = std::min(wanted, screenWidth);
    if (width <= int(shellWidth)) return;
    XtVaSetValues(shell, XmNwidth, Dimension(width), nullptr);
    // The wider window would run past the right edge of the screen, so it moves left until it ends
    // there.
    if (x + width > screenWidth) XtVaSetValues(shell, XmNx, Position(screenWidth - width), nullptr);
}

}  // namespace

void load_data_to_print(int x, int y, double lat, double lon, const char *fileName) {
    const std::optional<std::string> report = gryvane::modis_pixel_report(x, y, lat, lon, fileName);
    // With no report the window keeps the text it had.
    if (report) gryvane::show_modis_pixel_report(*report);
}

// Replaces the text but keeps the reader's place, so that successive pixels can be compared at the
// same lines.
void gryvane::show_modis_pixel_report(const std::string &report) {
    HDF_MODIS_pixel_valueContextRec *ctx = context();
    if (!ctx) return;
    Widget t = ctx->UxscrolledText8;
    int barValue = 0, slider = 0;
    // Read before the new text is set, because setting it can move both the bar and the top line.
    if (horizontalBar) XtVaGetValues(horizontalBar, XmNvalue, &barValue, XmNsliderSize, &slider, nullptr);
    const XmTextPosition top = XmTextGetTopCharacter(t);
    XmTextSetString(t, const_cast<char *>(report.c_str()));
    widen_for_report(ctx, report);
    XmTextSetTopCharacter(t, top);
    // The two zeros leave the bar's step sizes alone; True makes the bar notify the text, which
    // then scrolls with it.
    if (horizontalBar && barValue != 0) XmScrollBarSetValues(horizontalBar, barValue, slider, 0, 0, True);
    // If the top line did not land where asked, the request is repeated, shifted the other way by
    // the same distance: asked 200 and got 210, so ask 190.
    const XmTextPosition now = XmTextGetTopCharacter(t);
    if (now != top) XmTextSetTopCharacter(t, top - (now - top));
}

void print_modis_pixel() {
    RUNPIX = 1;
    // The records are built on first need, since the report has nothing to fill without them.
    if (!GLOBAL) BUILD_GLOBAL_PIXEL(HDFFileName);
    double lat = 0, lon = 0;
    screen_to_image_latlon(CURX, CURY, &lon, &lat);
    load_data_to_print(CURX, CURY, lat, lon, HDFFileName);
    RUNPIX = 0;
}

void Zel_pixelvaluecheckMODIS(XEvent *event) {
    // Releases are ignored while the window is not shown or a report is still being made.
    if (!event || !Drawing_window[SLOT_MODIS_VALUES].shown || RUNPIX) return;
    const Window window = event->xany.window;
    if (is_the_cursor_in_a_drawing(window) != 2 || event->type != ButtonRelease) return;
    Window root, child;
    int rx, ry;
    unsigned state;
    // Stores the pointer position in CURX and CURY, which print_modis_pixel reads next.
    QUERYPointer(window, &root, &child, &rx, &ry, &CURX, &CURY, &state, 0);
    print_modis_pixel();
}

void Values_drawingM() {
    gryvane::show_slot(SLOT_MODIS_VALUES, create_form, first_time);
    if (!GLOBAL) BUILD_GLOBAL_PIXEL(HDFFileName);
}

void Ze_pixelvalMODexit() {
    if (Drawing_window[SLOT_MODIS_VALUES].shown) gryvane::close_slot(SLOT_MODIS_VALUES);
}

void Ze_pixelMODvaldestroy() {
    gryvane::forget_slot(SLOT_MODIS_VALUES);
    // The bar is destroyed with the window; a pointer left behind would be used by the next
    // report.
    horizontalBar = nullptr;
}

Widget create_HDF_MODIS_pixel_value(Widget) {
    using namespace gryvane;
    auto *ctx = new_context_record<HDF_MODIS_pixel_valueContextRec>();
    // Set while the form is being built and put back to null at the end.
    UxHDF_MODIS_pixel_valueContext = ctx;
    ctx->UxHDF_MODIS_pixel_value = create_form_top("HDF_MODIS_pixel_value", xmFormWidgetClass, 638,
                                                   226, 400, 262, (XtPointer)ctx);
    Widget form = ctx->UxHDF_MODIS_pixel_value;
    XtVaSetValues(form, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    // Created before the text, whose lower edge is attached to this button.
    ctx->UxpushButton32 = create_push_button(
        "pushButton32", form, 1, 228, 387, 25, "Close",
        {colour(XmNforeground, "black"), {XmNleftAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_FORM}, {XmNbottomAttachment, XmATTACH_FORM}});
    on.activate(ctx->UxpushButton32, act(Ze_pixelvalMODexit));
    ctx->UxscrolledText8 = create_scrolled_text(
        "scrolledWindow11", "scrolledText8", form, 0, 3, UNPLACED, UNPLACED, 414, 117,
        {{XmNtopAttachment, XmATTACH_FORM}, {XmNleftAttachment, XmATTACH_FORM},
         {XmNrightAttachment, XmATTACH_FORM}, {XmNbottomAttachment, XmATTACH_WIDGET},
         {XmNbottomWidget, ctx->UxpushButton32}, {XmNshadowThickness, 0}});
    // The scrolled window is the parent of the text, so it is recorded from there.
    ctx->UxscrolledWindow11 = XtParent(ctx->UxscrolledText8);
    for (Widget w : {ctx->UxpushButton32, ctx->UxscrolledWindow11, ctx->UxscrolledText8})
        UxPutContext(w, (XtPointer)ctx);
    on.destroy(form, ctx, act(Ze_pixelMODvaldestroy));
    UxHDF_MODIS_pixel_valueContext = nullptr;
    return form;
}

// Returns null when the window has no record.
Widget gryvane::modis_pixel_value_text() {
    HDF_MODIS_pixel_valueContextRec *ctx = context();
    return ctx ? ctx->UxscrolledText8 : nullptr;
}
