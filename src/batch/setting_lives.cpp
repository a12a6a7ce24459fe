// How long each kept setting of a command file lives. A setting belongs to the file (it
// stays until a line gives it again, or CLEAR_DATA resets it), to the input (it ends at the
// next SET_INPUT_HDF_FILE), to the data-set selection (it ends each time a data set is
// chosen) or to the line (it ends before the next line runs). Each boundary puts back
// every setting whose life it ends, from this one table; nothing else resets them.
#include "batch/batch.h"

#include <cstring>
#include <optional>
#include <string>
#include <strings.h>

#include "app/display_records.h"
#include "app/file_records.h"
#include "batch/option_table.h"
#include "content/modis_window_records.h"
#include "imageview/modis_window_records.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/pixel_dump.h"

namespace gryvane {
namespace {

// What stood before the line of a product command, put back after it: the options, and
// what the command sets from them for its own product (the window's content type, the
// composite's stretch).
struct LineState {
    std::string command;
    double words[kCommandWordCount];
    CommandStringsRecord strings;
    int windowType;
    RgbEnhancement enhancement;
    int automaticStretch;
};
std::optional<LineState> g_beforeProductLine;

void restore_product_line_options() {
    if (!g_beforeProductLine) return;
    const LineState &before = *g_beforeProductLine;
    const char *command = before.command.c_str();
    for (int k = 0; k < kCommandWordCount; ++k)
        if (!product_line_keeps(command, WORDS[k].key)) WORDS[k].value = before.words[k];
    CommandStringsRecord written = STRINGS;
    STRINGS = before.strings;
    if (const CommandSpec *spec = command_spec(command))
        for (const OptionSpec &o : spec->options)
            if (StringSlot *slot = string_slot(STRINGS, o.key); slot && o.life != OptionLife::Line)
                *slot = *string_slot(written, o.key);
}

// An RGB product sets the window's content type while it is built; the next command
// finds the type the file's settings gave (a data-set mosaic tests day and night by it).
void restore_window_type() {
    if (g_beforeProductLine) MAINWINDOWTYPE = g_beforeProductLine->windowType;
}

// The stretch mode and ranges an RGB product's RGBMode=, minR= ... set serve that product.
void restore_rgb_stretch() {
    if (!g_beforeProductLine) return;
    RGBSHIFT = g_beforeProductLine->enhancement;
    AUTOCOLORSTR.automatic = g_beforeProductLine->automaticStretch;
}

void forget_product_line() { g_beforeProductLine.reset(); }

void forget_slice_selection() { INDEX = SliceSelection{}; }
// The entry a run starts at.
void forget_current_entry() { HDFFILE.current = 0; }
void forget_dump_input() { PIXEL_DUMP.input_file.clear(); }
void forget_sds_image_flag() { create_MODIS_SDS_JPEG_image = 0; }

}  // namespace

const SettingLifeEntry SETTING_LIVES[] = {
    // What a product command's line writes serves that product only: after the line every
    // option is back where the file's setting commands left it, but for the options whose
    // life in the command's option table is longer (the data set and slice chosen, a
    // mosaic's picture requests, a printer's command).
    {"the options of a product command's line", SettingLife::Line, restore_product_line_options},
    {"MAINWINDOWTYPE", SettingLife::Line, restore_window_type},
    {"RGBSHIFT", SettingLife::Line, restore_rgb_stretch},
    // After the three above, which put back what it kept.
    {"the line before", SettingLife::Line, forget_product_line},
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
    const CommandSpec *spec = command_spec(keyword);
    return spec && spec->makesProduct;
}

bool product_line_keeps(const char *keyword, const char *key) {
    const CommandSpec *spec = command_spec(keyword);
    const OptionSpec *option = spec ? command_option(*spec, key) : nullptr;
    return option && option->life != OptionLife::Line;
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
    LineState before;
    before.command = keyword;
    for (int k = 0; k < kCommandWordCount; ++k) before.words[k] = WORDS[k].value;
    before.strings = STRINGS;
    before.windowType = MAINWINDOWTYPE;
    before.enhancement = RGBSHIFT;
    before.automaticStretch = AUTOCOLORSTR.automatic;
    g_beforeProductLine = std::move(before);
}

void forget_line_settings() { g_beforeProductLine.reset(); }

}  // namespace gryvane
