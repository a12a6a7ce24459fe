// Map and grid overlay commands: they choose the overlays of later images (ADDINGS) and of
// the planes sent to workspace projects (INDEXIMA); they draw nothing.
#include <cstdio>

#include "batch/batch.h"
#include "batch/hooks.h"

#include "app/hook.h"
#include "app/numeric.h"
#include "overlay/overlay.h"

namespace {

// Option values are stored as doubles; switches, widths and counts are used as integers.
int word(const char *key) { return gryvane::float_to_int<int>(Get_Word(key)); }

// A text default written into an absent or empty slot stays there for later lines.
void default_text(StringSlot &slot, const char *text) {
    if (!slot || slot->empty()) slot = text;
}

// Gives an empty string for an absent slot, so the result can go straight to printf. The pointer
// belongs to the slot and must not be kept past a change of it.
const char *text_of(const StringSlot &slot) { return slot ? slot->c_str() : ""; }

// Runs parallel to rank_keys: entry k of both belongs to river class k + 1.
StringSlot *rank_colors[6] = {&STRINGS.ColorRank1, &STRINGS.ColorRank2, &STRINGS.ColorRank3,
                              &STRINGS.ColorRank4, &STRINGS.ColorRank5, &STRINGS.ColorRank6};
const char *const rank_keys[6] = {"RiversRank1=", "RiversRank2=", "RiversRank3=",
                                  "RiversRank4=", "RiversRank5=", "RiversRank6="};

// The option resets shared by ADD_MAPS and ADD_DRAVOST_MAPS.
void reset_map_words() {
    // Option values outlast the line that set them, so without these resets a switch left out
    // would keep its earlier value. The colours are deliberately left alone, and LineWidth= is
    // reset by the commands that use it.
    Set_Word("Coastlines=", 0);
    Set_Word("Rivers=", 0);
    for (const char *key : rank_keys) Set_Word(key, 0);
    Set_Word("Boundaries=", 0);
}

void parse(const char *rest) {
    Ftr_anallineoptions(rest);
    Ftr_analstrings(rest);
}

const char *kContinuation = " \\\n                       ";  // 23 blanks of indentation

}  // namespace

// The common part of ADD_MAPS and ADD_DRAVOST_MAPS: option resets and parsing, the colour
// defaults, the rivers and the echo (`echo` takes the two switches and the two colours).
static void map_options(const char *rest, const char *echo) {
    // The order matters: resets before parsing so that the line can override them, defaults after
    // parsing so that they fill only colours still missing, and rivers before the echo because
    // print_rivers reads the classes from ADDINGS.
    reset_map_words();
    parse(rest);
    default_text(STRINGS.CoastlineColor, "GREEN");
    default_text(STRINGS.BoundaryColor, "MAGENTA");
    set_river_addings();
    if (!HDFVERBOSE) return;
    // The format must hold exactly four %s, in this order, and no newline at its end; print_rivers
    // finishes the line.
    printf(echo, get_TF(word("Coastlines=")), get_TF(word("Boundaries=")),
           text_of(STRINGS.CoastlineColor), text_of(STRINGS.BoundaryColor));
    print_rivers();
}

void set_river_addings() {
    default_text(STRINGS.RiverColor, "BLUE");
    // Rivers= turns on all eight classes in one colour and returns, so the rank options of the
    // same line have no effect.
    if (word("Rivers=")) {
        const int color = Ftrdec_colorstyle(text_of(STRINGS.RiverColor));
        for (int k = 0; k < 8; k++) {
            ADDINGS.river_on[k] = 1;
            ADDINGS.river_color[k] = color;
        }
        return;
    }
    for (StringSlot *slot : rank_colors) default_text(*slot, "BLUE");
    // The rank options reach only the first six classes; the last two can be switched on by
    // Rivers= alone.
    for (int k = 0; k < 6; k++) {
        if (!word(rank_keys[k])) continue;  // a class switched on earlier stays on
        ADDINGS.river_on[k] = 1;
        ADDINGS.river_color[k] = Ftrdec_colorstyle(text_of(*rank_colors[k]));
    }
}

void print_rivers() {
    if (!HDFVERBOSE) return;
    bool any = false;
    for (int k = 0; k < 8; k++) any = any || ADDINGS.river_on[k];
    if (any) {
        fputs(kContinuation, stdout);
        int printed = 0;
        for (int k = 0; k < 6; k++) {
            if (!ADDINGS.river_on[k]) continue;
            // Two classes go on each output line: after the second and the fourth one printed, a
            // continuation starts a new line.
            if (printed > 0 && printed % 2 == 0) fputs(kContinuation, stdout);
            printf("RiversRank%d=Yes ColorRank%d=%s  ", k + 1, k + 1, text_of(*rank_colors[k]));
            printed++;
        }
    }
    // Printed even without rivers, since it ends the echo line begun in map_options.
    fputs("\n", stdout);
}

void Ftrdec_earth_maps(char *rest) {
    // Must precede map_options, which parses the line and may replace this default.
    Set_Word("LineWidth=", 1);
    map_options(rest, "add_maps Coastlines=%s Boundaries=%s  CoastlineColor=%s  BoundaryColor=%s");
    // Coastlines and boundaries follow the current line, so leaving them out turns them off,
    // whereas river classes accumulate.
    ADDINGS.coast_on = word("Coastlines=");
    ADDINGS.boundaries_on = word("Boundaries=");
    ADDINGS.coast_color = Ftrdec_colorstyle(text_of(STRINGS.CoastlineColor));
    ADDINGS.boundaries_color = Ftrdec_colorstyle(text_of(STRINGS.BoundaryColor));
    ADDINGS.map_line_width = word("LineWidth=");
}

void Ftrdec_earth_grids(char *rest) {
    // The order of the keys fixes the meaning of v: 0 to 2 are latitude minimum, maximum and step,
    // 3 to 5 the same for longitude.
    static const char *const keys[6] = {"LatitudeMin=",  "LatitudeMax=",  "LatitudeStep=",
                                        "LongitudeMin=", "LongitudeMax=", "LongitudeStep="};
    for (const char *key : keys) Set_Word(key, 0);
    Set_Word("LineWidth=", 1);
    parse(rest);
    default_text(STRINGS.Color, "RED");
    double v[6];
    for (int i = 0; i < 6; i++) v[i] = Get_Word(keys[i]);
    if (HDFVERBOSE)
        printf("add_grids Color= %s LatitudeMin=%.5f  LatitudeMax=%.5f LatitudeStep=%.5f\\\n"
               "             LongitudeMin=%.5f LongitudeMax=%.5f LongitudeStep=%.5f\n",
               text_of(STRINGS.Color), v[0], v[1], v[2], v[3], v[4], v[5]);
    // Each grid command switches the grid on and replaces all its limits; a limit left out becomes
    // 0.
    ADDINGS.grid_on = 1;
    ADDINGS.grid_color = Ftrdec_colorstyle(text_of(STRINGS.Color));
    ADDINGS.lat_min = v[0];
    ADDINGS.lat_max = v[1];
    ADDINGS.lat_step = v[2];
    ADDINGS.lon_min = v[3];
    ADDINGS.lon_max = v[4];
    ADDINGS.lon_step = v[5];
    ADDINGS.grid_line_width = word("LineWidth=");
}

void Ftrdec_send_dravost_map(char *rest) {
    map_options(rest,
                "add_Dravost_maps Coastlines=%s Boundaries=%s  CoastlineColor=%s BoundaryColor=%s");
    // Coastline and boundary choices go to the hook without changing ADDINGS. Rivers do pass
    // through ADDINGS, so classes switched on earlier by ADD_MAPS are sent too, and those chosen
    // here stay on for later images.
    gryvane::call_hook(gryvane::BATCH_HOOKS.set_project_overlays, word("Coastlines="),
                       ADDINGS.river_on, word("Boundaries="),
                       Ftrdec_colorstyle(text_of(STRINGS.CoastlineColor)), ADDINGS.river_color,
                       Ftrdec_colorstyle(text_of(STRINGS.BoundaryColor)));
}
