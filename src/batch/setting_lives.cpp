// How long each kept setting of a command file lives. A setting belongs to the file (it
// stays until a line gives it again, or CLEAR_DATA resets it), to the input (it ends at the
// next SET_INPUT_HDF_FILE), to the data-set selection (it ends each time a data set is
// chosen) or to the line (it ends before the next line runs). Each boundary puts back
// every setting whose life it ends, from this one table; nothing else resets them.
#include "batch/batch.h"

#include <cstring>
#include <optional>
#include <strings.h>

#include "app/file_records.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/pixel_dump.h"

namespace gryvane {
namespace {

// The options as they stood before the line of a product command, put back after it.
struct LineOptions {
    double words[kCommandWordCount];
    CommandStringsRecord strings;
};
std::optional<LineOptions> g_beforeProductLine;

void restore_product_line_options() {
    if (!g_beforeProductLine) return;
    const LineOptions &before = *g_beforeProductLine;
    for (int k = 0; k < kCommandWordCount; ++k)
        if (!product_line_keeps(WORDS[k].key)) WORDS[k].value = before.words[k];
    CommandStringsRecord kept = STRINGS;
    STRINGS = before.strings;
    STRINGS.Index = kept.Index;
    STRINGS.SDSName = kept.SDSName;
    STRINGS.SDSNameR = kept.SDSNameR;
    STRINGS.SDSNameG = kept.SDSNameG;
    STRINGS.SDSNameB = kept.SDSNameB;
    STRINGS.Command = kept.Command;
    g_beforeProductLine.reset();
}

void forget_slice_selection() { INDEX = SliceSelection{}; }
// The entry a run starts at.
void forget_current_entry() { HDFFILE.current = 0; }
void forget_dump_input() { PIXEL_DUMP.input_file.clear(); }
void forget_sds_image_flag() { create_MODIS_SDS_JPEG_image = 0; }

// The commands that make a product (a file, a page, a dump or a print-out).
const char *const kProductCommands[] = {
    "EXPORT_MODIS_RAW_SDS_TO_HDF", "EXPORT_MODIS_RAW_SDS",         "EXPORT_RAW_SDS_TO_HDF",
    "EXPORT_RAW_SDS",              "EXPORT_MODIS_PROJECTED_SDS_TO_HDF", "EXPORT_MODIS_PROJECTED_SDS",
    "CREATE_MODIS_HDF_IMAGE",      "CREATE_MODIS_SDS_HDF_IMAGE",   "CREATE_MODIS_JPEG_IMAGE",
    "CREATE_MODIS_GEOTIFF_IMAGE",  "CREATE_MODIS_SDS_JPEG_IMAGE",  "CREATE_MODIS_SDS_GEOTIFF_IMAGE",
    "EXPORT_MODIS_GEOTIFF_SDS",    "CREATE_MODIS_RGB_IMAGE",       "CREATE_MODIS_RGB_MOSAIC",
    "CREATE_MODIS_RGB_HDF_MOSAIC", "CREATE_MODIS_SDS_MOSAIC",      "CREATE_MODIS_SDS_HDF_MOSAIC",
    "EXPORT_PROJECTION",           "PIXEL_DUMP",                   "SEND_TO_PRINTER",
    "SEND_TO_PS_FILE",             "MODIS_GEOMETRY_PRINT",         "ANCILIARY_PRINT",
};

}  // namespace

const SettingLifeEntry SETTING_LIVES[] = {
    // What a product command's line writes serves that product only: after the line every
    // option is back where the file's setting commands left it (those below excepted).
    {"the options of a product command's line", SettingLife::Line, restore_product_line_options},
    // The slice expressions stay in force from line to line, across data sets and inputs;
    // each data set takes from them only a slice it has.
    {"Index=", SettingLife::File, nullptr},
    {"IndexR=", SettingLife::File, nullptr},
    {"IndexG=", SettingLife::File, nullptr},
    {"IndexB=", SettingLife::File, nullptr},
    // The data set chosen by name or number serves every input until the next SELECT_SDS;
    // an export line's choice is the next line's, the export's own being made before it.
    {"SDSName=", SettingLife::File, nullptr},
    {"SDSno=", SettingLife::File, nullptr},
    // A mosaic's picture requests carry to the next mosaic line, which may continue the same
    // output; a printer's command to the next print-out.
    {"CreateJPEG=", SettingLife::File, nullptr},
    {"CreateGEOTIFF=", SettingLife::File, nullptr},
    {"Command=", SettingLife::File, nullptr},
    // The slice of the data set chosen: worked out for each chosen data set from the
    // slice expression in force, so that no data set is read through another's slice.
    {"INDEX", SettingLife::Selection, forget_slice_selection},
    // The content entry chosen last: an entry of the input before is no entry of this one
    // (its data set, its grid and its size would be taken for another's).
    {"HDFFILE.current", SettingLife::Input, forget_current_entry},
    // Pixel dumps prepare the geometry of their input afresh and count their boxes from 1
    // again, even when the same file is named again.
    {"PIXEL_DUMP.input_file", SettingLife::Input, forget_dump_input},
    // The sub-area of a data export is its own line's box or steps.
    {"EXPORT_SELECT", SettingLife::Line, clear_EXPORT_SELECT},
    // The stretch of CREATE_MODIS_SDS_JPEG_IMAGE serves its own line only.
    {"create_MODIS_SDS_JPEG_image", SettingLife::Line, forget_sds_image_flag},
};
const size_t SETTING_LIFE_COUNT = sizeof SETTING_LIVES / sizeof SETTING_LIVES[0];

SettingLife setting_life(const char *setting) {
    for (const SettingLifeEntry &e : SETTING_LIVES)
        if (strcasecmp(e.setting, setting) == 0) return e.life;
    return SettingLife::File;
}

bool product_command(const char *keyword) {
    for (const char *k : kProductCommands)
        if (strcasecmp(k, keyword) == 0) return true;
    return false;
}

bool product_line_keeps(const char *key) {
    for (const SettingLifeEntry &e : SETTING_LIVES)
        if (e.life == SettingLife::File && strcasecmp(e.setting, key) == 0) return true;
    return false;
}

void end_setting_lives(SettingLife boundary) {
    // A new input ends the selection made in the input before; a selection may be made in
    // the middle of a line, whose own settings stay.
    for (const SettingLifeEntry &e : SETTING_LIVES)
        if (e.reset && (e.life == boundary || (boundary == SettingLife::Input && e.life == SettingLife::Selection)))
            e.reset();
}

void begin_command_line(const char *keyword) {
    if (!product_command(keyword)) return;
    LineOptions before;
    for (int k = 0; k < kCommandWordCount; ++k) before.words[k] = WORDS[k].value;
    before.strings = STRINGS;
    g_beforeProductLine = std::move(before);
}

void forget_line_settings() { g_beforeProductLine.reset(); }

}  // namespace gryvane
