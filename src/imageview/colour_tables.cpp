// Loaders of the fourteen built-in colour tables.
#include "imageview/colour_tables.h"

#include "app/display_logic.h"

#include <vector>

namespace {

// Builds table `number` into three scratch arrays and makes it current.
void load_table(int number) {
    // The three 256-entry arrays live only for this call: load_color_lut fills them and
    // load_lut_on_window takes them from there.
    std::vector<uint16_t> red(256), green(256), blue(256);
    load_color_lut(number, red.data(), green.data(), blue.data());
    load_lut_on_window(red.data(), green.data(), blue.data());
}

}  // namespace

void Set_grey1() { load_table(1); }
void Set_color2() { load_table(2); }
void Set_rainbow(int which) {
    // Rainbows 1 to 4 are tables 3 to 6, and any other value leaves the current table as it is.
    if (which >= 1 && which <= 4) load_table(which + 2);
}
void Set_unigeo() { load_table(7); }
void Set_unisei() { load_table(8); }
void Set_unitop() { load_table(9); }
void Set_addexp() { load_table(10); }
void Set_intec() { load_table(11); }
void Set_colsp() { load_table(12); }
void Set_grey2() { load_table(13); }
void Set_color1() { load_table(14); }

void set_color_lut(int number) {
    // Saved here because the Set_ functions only load; calling one of them directly does not save
    // its number.
    save_color_lut_nb(number);
    switch (number) {
    case 1: Set_grey1(); break;
    case 2: Set_color2(); break;
    // Takes off the 2 that Set_rainbow adds back: number 5 becomes rainbow 3, which loads table 5.
    case 3: case 4: case 5: case 6: Set_rainbow(number - 2); break;
    case 7: Set_unigeo(); break;
    case 8: Set_unisei(); break;
    case 9: Set_unitop(); break;
    case 10: Set_addexp(); break;
    case 11: Set_intec(); break;
    case 12: Set_colsp(); break;
    case 13: Set_grey2(); break;
    case 14: Set_color1(); break;
    default: break;
    }
}
