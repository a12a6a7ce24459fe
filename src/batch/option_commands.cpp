// Display and processing option commands: the composite of later images (with the user RGB
// composite of three data sets), the one-data-set range and colour table, the processing
// switches, mosaic brightness harmonisation and the end of a workspace-driven run.
#include "batch/batch.h"
#include "batch/handler_text.h"
#include "batch/option_table.h"

#include "app/app.h"
#include "app/display_logic.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "imageview/colour_tables.h"
#include "modis/harmonisation.h"
#include "modis/modis.h"
#include "modis/rgb.h"
#include "userrgb/userrgb.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

using gryvane::handler::default_text;
using gryvane::handler::has_text;
using gryvane::handler::text_of;
using gryvane::handler::word;

namespace gryvane {
namespace {

// Channel keys of the user RGB composite, red, green, blue.
struct ChannelKeys {
    const char *name;
    // Pointers to members let one table name the text options of each channel; they are applied to
    // STRINGS when the values are needed.
    StringSlot CommandStringsRecord::*nameSlot;
    StringSlot CommandStringsRecord::*indexSlot;
    // The remaining fields are option keys, spelled with their equals sign as Set_Word and
    // Get_Word take them.
    const char *number;
    const char *complement;
    const char *min;
    const char *max;
};
// Position 0, 1, 2 is also the channel index c in the arrays of a user RGB slot.
const ChannelKeys kChannels[3] = {
    {"R", &CommandStringsRecord::SDSNameR, &CommandStringsRecord::IndexR, "SDSNoR=", "ComplementR=",
     "minR=", "maxR="},
    {"G", &CommandStringsRecord::SDSNameG, &CommandStringsRecord::IndexG, "SDSNoG=", "ComplementG=",
     "minG=", "maxG="},
    {"B", &CommandStringsRecord::SDSNameB, &CommandStringsRecord::IndexB, "SDSNoB=", "ComplementB=",
     "minB=", "maxB="},
};

constexpr int kUserRgbRank = 6;  // dimensions a user RGB slot records

// The pointer must be null or come from malloc, and the slot owns the new copy. The text must not
// point into the old string, which is freed before the copy is made; a null text leaves the
// pointer null.
void replace(char *&owned, const char *text) {
    std::free(owned);
    owned = text ? strdup(text) : nullptr;
}

void echo_user_rgb() {
    printf("set_image_RGB_composite  USERRGB \\\n");
    for (int c = 0; c < 3; ++c) {
        const ChannelKeys &k = kChannels[c];
        // Both formats take the same arguments; they differ in that the first two channels end
        // with a continuation and the last one does not.
        const char *format =
            c < 2 ? "                         SDSName%s=\"%s\" SDSNo%s=%d  Index%s=%s Complement%s=%s "
                    "min%s=%f max%s =%f \\ \n"
                  : "                         SDSName%s=\"%s\" SDSNo%s=%d  Index%s=%s  Complement%s=%s "
                    "min%s=%f max%s =%f\n";
        printf(format, k.name, text_of(STRINGS.*k.nameSlot), k.name, word(k.number), k.name,
               text_of(STRINGS.*k.indexSlot), k.name, get_TF(word(k.complement)), k.name,
               Get_Word(k.min), k.name, Get_Word(k.max));
    }
}

// Fills the current user RGB slot from the channel options of the line.
void fill_user_rgb_slot(const char *rest) {
    // Channel options left out of the line must not inherit values from an earlier one, so they
    // are reset before parsing; -1 stands for no data set number given.
    for (const ChannelKeys &k : kChannels) {
        Set_Word(k.number, -1);
        Set_Word(k.complement, 0);
        Set_Word(k.min, 0);
        Set_Word(k.max, 0);
    }
    handler::parse_line(rest);
    // The granule has to be settled before the selections below, which read their results from
    // HDFFILE.
    get_one_file();
    Zel_readfilecheckHDF(HDFFileName);
    MODIS_file_set(HDFFileName);
    if (HDFVERBOSE) echo_user_rgb();

    // A window number outside the ten slots falls back to the first slot.
    if (URGBWIND < 0 || URGBWIND >= 10) URGBWIND = 0;
    UserRgbRecord &slot = UserRGB[URGBWIND];
    for (int c = 0; c < 3; ++c) {
        replace(slot.sds_text[c], text_of(STRINGS.*kChannels[c].nameSlot));
        slot.complement[c] = word(kChannels[c].complement);
        slot.user[c][0] = Get_Word(kChannels[c].min);
        slot.user[c][1] = Get_Word(kChannels[c].max);
    }
    // SDS_SELECTION works on the options for a single data set, so each channel's name and number
    // are copied there in turn and the result is fetched from HDFFILE.current. The options of the
    // blue channel remain set afterwards.
    for (int c = 0; c < 3; ++c) {
        STRINGS.SDSName = text_of(STRINGS.*kChannels[c].nameSlot);
        Set_Word("SDSno=", Get_Word(kChannels[c].number));
        SDS_SELECTION();
        const int32_t line = HDFFILE.current;
        slot.list_line[c] = line;
        // A selection outside the content list is recorded as data set -1, and the line below then
        // clears the text as well.
        slot.sds_number[c] = line >= 0 && line < CONTENT_SLOTS ? HDFFILE.index[line] : -1;
        replace(slot.sds_text[c], line >= 0 && line < CONTENT_SLOTS ? HDFFILE.line[line] : nullptr);
    }
    // INDEX is one shared record that each channel's slice text fills again, so everything needed
    // from it is copied into the slot before the next channel.
    for (int c = 0; c < 3; ++c) {
        const char *expression = text_of(STRINGS.*kChannels[c].indexSlot);
        replace(slot.slice_text[c], expression);
        // Without a slice text the selection still has to describe this data set.
        if (expression[0]) INIT_ALL_INDEX(slot.list_line[c], expression);
        else INIT_INDEX(slot.list_line[c], "");
        // The slot keeps six dimensions per channel, so a data set of higher rank ends the run
        // with an error before anything is copied from INDEX.
        if (INDEX.rank > kUserRgbRank) {
            printf("SDS rank error %d > %d!!\n", int(INDEX.rank), kUserRgbRank);
            HDF_exitquitNetERR();
        }
        slot.width_dim[c] = INDEX.widthDim;
        slot.height_dim[c] = INDEX.heightDim;
        slot.layer_dim[c] = INDEX.layerDim;
        // A data set without a usable layer dimension counts as a single layer with slice 1.
        slot.layer_count[c] = 1;
        slot.slice[c] = 1;
        if (INDEX.layerDim >= 0 && INDEX.layerDim < kUserRgbRank) {
            slot.layer_count[c] = INDEX.dimSize[INDEX.layerDim];
            slot.slice[c] = INDEX.dimIndex[INDEX.layerDim];
        }
        // Positions beyond the rank are set to 0 so that nothing from an earlier data set stays in
        // the slot.
        for (int d = 0; d < kUserRgbRank; ++d) slot.dim_index[c][d] = d < INDEX.rank ? INDEX.dimIndex[d] : 0;
    }
    // The slot's slices count from 0: the default 1 becomes 0 and a dimension index of 5 becomes
    // 4. The copies in dim_index keep their values.
    for (int c = 0; c < 3; ++c) slot.slice[c] -= 1;
}

// The echo lines of SET_MISC_OPTIONS; each line only when one of its options is on.
void echo_misc_options() {
    const char *lead = "set_misc_options   ";
    if (word("CloudsRGBEnhance=") || word("ExpandGeolocation="))
        printf("%s   CloudsRGBEnhance=%s   ExpandGeolocation=%s\n", lead,
               get_TF(word("CloudsRGBEnhance=")), get_TF(word("ExpandGeolocation=")));
    if (word("BrightnessTemperatureKelvin=") || word("BrightnessTemperatureCelsius="))
        printf("%s   BrightnessTemperatureKelvin=%s   BrightnessTemperatureCelsius=%s\n", lead,
               get_TF(word("BrightnessTemperatureKelvin=")), get_TF(word("BrightnessTemperatureCelsius=")));
    // These five are echoed together, so one that is on brings out the state of all of them.
    const char *days[] = {"OnlyDay=", "OnlyNight=", "DayNight=", "DayBoth=", "NightBoth="};
    bool anyDay = false;
    for (const char *k : days) anyDay = anyDay || word(k);
    if (anyDay) {
        printf("%s", lead);
        for (const char *k : days) printf("   %s%s", k, get_TF(word(k)));
        printf("\n");
    }
    if (Get_Word("PixelSize=") != 0 || word("BadPixel1="))
        printf("%s   PixelSize=%.2f   BadPixel1=%s\n", lead, Get_Word("PixelSize="),
               get_TF(word("BadPixel1=")));
    // AutoCrop= and AutoAdjust= set the same flag, so both are echoed as AutoAdjust.
    if (GEOMETRY.lonAdjust) printf("set_misc_options    AutoAdjust=YES\n");
    if (MISC_OPTIONS.switchImage) printf("set_misc_options   SwitchImage=YES\n");
    if (MISC_OPTIONS.granuleBorder)
        printf("%s   AddGranuleBorder=Yes    Color=%s SwathLineWidth=%d\n", lead,
               text_of(STRINGS.Color), MISC_OPTIONS.granuleBorderWidth);
    if (BILINPIXEL.bilinear) printf("set_misc_options   BilinearPixel=YES\n");
    if (MISC_OPTIONS.solarZenithCorrection) printf("set_misc_options   SolarZenithCorrection=YES\n");
    if (MISC_OPTIONS.atmCorrection)
        printf("set_misc_options   ATMCorrection=%d (ONLY MODIS 1 Red 2 Green 3 Blue)\n",
               MISC_OPTIONS.atmCorrection);
    if (MISC_OPTIONS.atmAccuracy) printf("set_misc_options   ATMAccuracy=YES\n");
    // halfPixel holds the opposite of the option, hence the negated test.
    if (!MISC_OPTIONS.halfPixel) printf("set_misc_options    PixelGeolocationUpperLeft=YES\n");
    if (MISC_OPTIONS.linearNoCos) printf("set_misc_options    LinearNoCos=YES\n");
    if (MISC_OPTIONS.noBorders) printf("set_misc_options    NoBorders=%d\n", MISC_OPTIONS.noBorders);
    if (MISC_OPTIONS.dumpImageNb) printf("set_misc_options    DUMPIMAGENB=YES\n");
    if (MISC_OPTIONS.modisGeometrySetting) printf("set_misc_options    MODISGeometry=YES\n");
    if (EXTRABANDS.bilinear) printf("set_misc_options    BILINEARNEW=YES\n");
    if (EXTRABANDS.polarMode) {
        if (EXTRABANDSLOCAL.on)
            printf("set_misc_options    QuorpPOLAR250=YES QuorpPOLARPART=%s QuorpPOLARADDLOW=%s  FILEPART=%s\n",
                   get_TF(EXTRABANDSLOCAL.on), get_TF(EXTRABANDS.lowSun),
                   EXTRABANDSLOCAL.file ? EXTRABANDSLOCAL.file : "");
        else
            printf("set_misc_options    QuorpPOLAR250=YES QuorpPOLARADDLOW=%s\n", get_TF(EXTRABANDS.lowSun));
    }
}

}  // namespace
}  // namespace gryvane

void Ftrdec_set_image_composite(char *rest) {
    // The composite's name is the first word of the command; the comparison below ignores case.
    const std::string first = gryvane::command_word_of("SET_IMAGE_RGB_COMPOSITE", rest);
    // The numbers are the values MAINWINDOWTYPE takes; -1 marks the user composite, which also
    // switches on its window flag. An unknown name matches no row and leaves the current type
    // unchanged.
    static const struct {
        const char *name;
        int type;
    } kTypes[] = {{"VISIBLE", 0}, {"THERMAL", 3}, {"SWIR", 4}, {"NDVI", 5}, {"THERMALANOMALIES", 2},
                  {"USERRGB", -1}};
    for (const auto &t : kTypes) {
        if (strcasecmp(first.c_str(), t.name) != 0) continue;
        MAINWINDOWTYPE = t.type;
        if (t.type == -1) MAINUSERWINDOW[0] = 1;
    }
    SAVEMAINWINDOWTYPE = MAINWINDOWTYPE;
    if (!MAINUSERWINDOW[0]) {
        if (HDFVERBOSE) printf("set_image_RGB_composite  %s\n", first.c_str());
        return;
    }
    gryvane::fill_user_rgb_slot(rest);
}

void Ftrdec_send_sds_enhance(char *rest) {
    // Reset first, so a limit left out of the line becomes 0 and does not keep its earlier value.
    Set_Word("Zin=", 0);
    Set_Word("Zax=", 0);
    Ftr_anallineoptions(rest);
    MISC_OPTIONS.stretch_min = float(Get_Word("Zin="));
    MISC_OPTIONS.stretch_max = float(Get_Word("Zax="));
    if (HDFVERBOSE)
        printf("set_SDS_enhance min=%g max=%g\n", double(MISC_OPTIONS.stretch_min),
               double(MISC_OPTIONS.stretch_max));
}

void Ftrdec_send_color_scale_name(char *rest) {
    STRINGS.ColorLut.reset();
    Ftr_anallineoptions(rest);
    const std::string name = gryvane::command_word_of("SET_COLOR_SCALE_NAME", rest);
    // A result of 0 or more is the number of a known table. Otherwise the name is tried as a table
    // to be read, and the three arrays are used only when that succeeds; if it fails, the current
    // table stays.
    const int lut = Ftrdec_lutstyle(name.c_str());
    if (lut >= 0) {
        set_color_lut(lut);
    } else {
        uint16_t red[256], green[256], blue[256];
        if (check_and_read_lut(name.c_str(), red, green, blue)) load_lut_on_window(red, green, blue);
    }
    if (HDFVERBOSE) printf("\nset_color_scale_name  ColorLut=\"%s\"\n", name.c_str());
}

void Ftrdec_set_misc_options(char *rest) {
    // The map and grid commands use the same LineWidth= key, so the default is put back before
    // parsing or the border would take over their width.
    Set_Word("LineWidth=", 1);
    gryvane::handler::parse_line(rest);
    // Runs before any option is stored, so the check comes ahead of every change to the shared
    // records.
    gryvane::refuse_large_size_options();
    SPEC_FILTER.cloudsEnhance = word("CloudsRGBEnhance=");

    MiscellaneousOptions &m = MISC_OPTIONS;
    m.temperatureKelvin = word("BrightnessTemperatureKelvin=");
    m.temperatureCelsius = word("BrightnessTemperatureCelsius=");
    m.footprintFactor = float(Get_Word("PixelSize="));
    m.badPixel1 = word("BadPixel1=");
    m.switchImage = word("SwitchImage=");
    m.granuleBorder = word("AddGranuleBorder=");
    m.granuleBorderWidth = word("LineWidth=");
    m.solarZenithCorrection = word("SolarZenithCorrection=");
    m.noProjectionMaps = word("NoProjectionMaps=");
    // Stored the other way round: halfPixel is 1 unless the line asks for upper-left geolocation.
    m.halfPixel = word("PixelGeolocationUpperLeft=") == 0 ? 1 : 0;
    m.modisGeometrySetting = word("MODISGeometry=");
    m.linearNoCos = word("LinearNoCos=");
    m.noBorders = word("NoBorders=");
    m.atmCorrection = word("ATMCorrection=");
    m.atmAccuracy = word("ATMAccuracy=");
    m.dumpImageNb = word("DUMPIMAGENB=");
    BILINPIXEL.bilinear = word("BilinearPixel=");

    // Cleared first, then set by either of two option names, so a line with neither turns the
    // adjustment off.
    GEOMETRY.lonAdjust = 0;
    if (word("AutoCrop=") || word("AutoAdjust=")) GEOMETRY.lonAdjust = 1;

    EXTRABANDS.bilinear = word("BILINEARNEW=");
    EXTRABANDS.polarMode = word("QuorpPOLAR250=");
    EXTRABANDS.lowSun = word("QuorpPOLARADDLOW=");
    ExtraBandsLocal &part = EXTRABANDSLOCAL;
    part.on = word("QuorpPOLARPART=");
    // The record owns its file name. The old copy is released and the pointer cleared at once, so
    // the branch without a new name does not leave it dangling.
    std::free(part.file);
    part.file = nullptr;
    // The part needs both its switch and a file name. If either is missing, switch, width and
    // height all go to 0, so on being set means that a file name is present.
    if (part.on && has_text(STRINGS.FILEPART)) {
        part.file = strdup(STRINGS.FILEPART->c_str());
        part.width = word("WidthTo=");
        part.height = word("HeightTo=");
    } else {
        part.on = part.width = part.height = 0;
    }

    // The colour is looked up only when borders are wanted. The default makes sure the slot holds
    // a text before it is dereferenced, and a colour already in the slot takes precedence over
    // BLACK.
    if (m.granuleBorder) {
        default_text(STRINGS.Color, "BLACK");
        m.granuleBorderColor = Ftrdec_colorstyle(STRINGS.Color->c_str());
    }
    AUTOCOLORSTR.dump = word("ComputeColorHistograms=");
    // Alternative spellings are carried over to the keys that the echo reads, so this has to
    // happen before it. They can only switch the option on; leaving them out does not clear it.
    if (word("BothDay=")) Set_Word("DayBoth=", 1);
    if (word("BothNight=")) Set_Word("NightBoth=", 1);
    if (HDFVERBOSE) gryvane::echo_misc_options();
}

void Ftrdec_set_borderlightning(char *rest) {
    // Set before parsing so that the line can override it.
    Set_Word("BorderWidth=", 50);
    Ftr_anallineoptions(rest);
    LIGHTNING.borderwidth = word("BorderWidth=");
    // A smaller width, including 0 or a negative one, is raised to the minimum, and the echo shows
    // the width actually used.
    if (LIGHTNING.borderwidth < BORDERLIGHTNING_MIN_WIDTH) LIGHTNING.borderwidth = BORDERLIGHTNING_MIN_WIDTH;
    const std::string on = gryvane::command_word_of("SET_BORDERLIGHTNING", rest);
    // TRUE and YES count in any case, and so does a plain 1; any other word, or none, switches it
    // off.
    LIGHTNING.on = strcasecmp(on.c_str(), "TRUE") == 0 || strcasecmp(on.c_str(), "YES") == 0 ||
                           on == "1"
                       ? 1
                       : 0;
    if (HDFVERBOSE)
        printf("set_BorderLightning %s BorderWidth=%d\n", get_TF(LIGHTNING.on), LIGHTNING.borderwidth);
}

void Ftrdec_send_exit(char *) {
    // Does nothing outside runs driven by a workspace, so the command can stand in a file that is
    // also run by itself.
    if (!NODISPLAYFROMNET) return;
    set_last_dravost_geometry(1, 0);
    if (HDFVERBOSE) printf("send_exit\n");
    // The echo has to leave the buffer before the block is acknowledged and the run ends.
    fflush(stdout);
    HDF_exitquitNetOK();  // acknowledges the block first
}
