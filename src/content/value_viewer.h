// The value viewer on Motif: the form HDF_show_values (its context record by position),
// the routines its controls call and the marker of a selected block.
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <cstdint>

#include "content/value_page.h"

// Positions in the form's context record, in creation order.
enum ShowValuesEntry {
    SV_HDF_show_values = 0,
    SV_scrollBar1 = 1,
    SV_menu1_p6 = 2,
    SV_menu1_p1_b4 = 3,
    SV_menu1_p1_b5 = 4,
    SV_menu1_p1_b6 = 5,
    SV_menu1_p6_b4 = 6,
    SV_menu2 = 7,
    SV_pushButton156 = 8,
    SV_text65 = 9,
    SV_scrollBar2 = 10,
    SV_scrolledWindow30 = 11,
    SV_scrolledText15 = 12,
    SV_label141 = 13,
    SV_pushButton51 = 14,
    SV_ENTRY_COUNT = 15,
};
extern const char *const SHOW_VALUES_NAMES[SV_ENTRY_COUNT];

struct HDF_show_valuesContextRec {
    Widget entry[SV_ENTRY_COUNT];
};
// The current record of the form; after creation the new one.
extern HDF_show_valuesContextRec *UxHDF_show_valuesContext;

Widget _Ux_create_HDF_show_values();
Widget _Uxbuild_HDF_show_values();
// The viewer's record outside its callbacks (null while it does not exist).
HDF_show_valuesContextRec *show_values_record();

// The rectangle drawn in XOR around a selected block of the page.
struct SelectionMarker {
    int32_t on;
    int32_t x1, y1, x2, y2;
    GC gc;
};
extern SelectionMarker HIREC;

void scrollbar1change();
void scrollbar2change();
void showsearchchange();
void show_values_search();
void Zelmar_helpdestroy();
void Dump_values_init();
void Dump_values();
void Dump_valuessimple();
void SET_titleShow();
void Show_valuesMotion();
// Creates the XOR context of the marker on `window` when *gc holds none.
void ze_grab_init_cursorlocal(Window window, GC *gc);

namespace gryvane {
// The last block of slice pixels handed to the magnifier from a selection.
PixelBox last_value_selection();
}  // namespace gryvane
