// The file-content window as its logic sees it: the positions of the form's context
// record and a small view through which the logic reads and sets the controls, so that
// the rules can run against a stand-in without a display.
#pragma once

#include <string>
#include <vector>

// Positions in the form's context record, in creation order.
enum FileContentEntry {
    FC_HDF_file_content = 0,
    FC_pushButton1 = 1,
    FC_pushButton2 = 2,
    FC_pushButton3 = 3,
    FC_bulletinBoard2 = 4,
    FC_label3 = 5,
    FC_label2 = 6,
    FC_text1 = 7,
    FC_pushButton17 = 8,
    FC_form4 = 9,
    FC_scrolledWindow1 = 10,
    FC_scrolledList1 = 11,
    FC_toggleButton31 = 12,
    FC_pushButton6 = 13,
    FC_bulletinBoard8 = 14,
    FC_text16 = 15,
    FC_text17 = 16,
    FC_text18 = 17,
    FC_text19 = 18,
    FC_label34 = 19,
    FC_text20 = 20,
    FC_text21 = 21,
    FC_toggleButton8 = 22,
    FC_toggleButton9 = 23,
    FC_toggleButton10 = 24,
    FC_toggleButton11 = 25,
    FC_toggleButton12 = 26,
    FC_toggleButton13 = 27,
    FC_label35 = 28,
    FC_toggleButton14 = 29,
    FC_toggleButton15 = 30,
    FC_toggleButton16 = 31,
    FC_toggleButton17 = 32,
    FC_toggleButton18 = 33,
    FC_toggleButton19 = 34,
    FC_label36 = 35,
    FC_bulletinBoard9 = 36,
    FC_text27 = 37,
    FC_text28 = 38,
    FC_label28 = 39,
    FC_label29 = 40,
    FC_menu4_p2 = 41,
    FC_menu4_p1_b9 = 42,
    FC_menu4_p2_b10 = 43,
    FC_menu4_p2_b27 = 44,
    FC_menu4_p2_b28 = 45,
    FC_menu4_p2_b29 = 46,
    FC_menu4_p2_b11 = 47,
    FC_menu4_p2_b3 = 48,
    FC_menu4_p2_b9 = 49,
    FC_menu8 = 50,
    FC_toggleButton1 = 51,
    FC_pushButton27 = 52,
    FC_toggleButton35 = 53,
    FC_menu4_p4 = 54,
    FC_menu4_p1_b11 = 55,
    FC_menu4_p2_b2 = 56,
    FC_menu4_p4_b3 = 57,
    FC_menu4_p4_b4 = 58,
    FC_menu4_p4_b5 = 59,
    FC_menu13 = 60,
    FC_bulletinBoard20 = 61,
    FC_text39 = 62,
    FC_pushButton35 = 63,
    FC_label77 = 64,
    FC_label78 = 65,
    FC_text49 = 66,
    FC_label102 = 67,
    FC_text50 = 68,
    FC_label103 = 69,
    FC_text51 = 70,
    FC_text52 = 71,
    FC_text53 = 72,
    FC_pushButton36 = 73,
    FC_menu4_p3 = 74,
    FC_menu4_p3_b9 = 75,
    FC_menu4_p3_b18 = 76,
    FC_menu4_p3_b10 = 77,
    FC_menu4_p3_b11 = 78,
    FC_menu4_p3_b12 = 79,
    FC_menu4_p3_b13 = 80,
    FC_menu4_p3_b14 = 81,
    FC_menu4_p3_b15 = 82,
    FC_menu4_p3_b16 = 83,
    FC_menu4_p3_b17 = 84,
    FC_menu4_p3_b19 = 85,
    FC_menu10 = 86,
    FC_label106 = 87,
    FC_menu4_p5 = 88,
    FC_menu4_p5_b14 = 89,
    FC_menu4_p5_b5 = 90,
    FC_menu4_p1_b12 = 91,
    FC_menu4_p5_b4 = 92,
    FC_menu4_p3_b1 = 93,
    FC_menu4_p5_b7 = 94,
    FC_menu4_p5_b6 = 95,
    FC_menu14 = 96,
    FC_drawingArea5 = 97,
    FC_menu4_p6 = 98,
    FC_menu4_p3_b2 = 99,
    FC_menu4_p3_b28 = 100,
    FC_menu4_p3_b29 = 101,
    FC_menu4_p3_b30 = 102,
    FC_menu4_p3_b31 = 103,
    FC_menu4_p2_b5 = 104,
    FC_menu4_p6_b11 = 105,
    FC_menu4_p3_b35 = 106,
    FC_menu4_p3_b37 = 107,
    FC_menu4_p3_b41 = 108,
    FC_menu4_p3_b42 = 109,
    FC_menu15 = 110,
    FC_label95 = 111,
    FC_label96 = 112,
    FC_menu4_p7 = 113,
    FC_menu4_p7_b21 = 114,
    FC_menu4_p7_b8 = 115,
    FC_menu4_p2_b1 = 116,
    FC_menu4_p7_b9 = 117,
    FC_menu4_p7_b10 = 118,
    FC_menu4_p7_b14 = 119,
    FC_menu4_p7_b11 = 120,
    FC_menu4_p7_b5 = 121,
    FC_menu4_p7_b12 = 122,
    FC_menu4_p7_b13 = 123,
    FC_menu4_p7_b15 = 124,
    FC_menu4_p7_b16 = 125,
    FC_menu4_p7_b6 = 126,
    FC_menu4_p7_b22 = 127,
    FC_menu17 = 128,
    FC_drawingArea7 = 129,
    FC_label111 = 130,
    FC_label109 = 131,
    FC_toggleButton48 = 132,
    FC_menu37 = 133,
    FC_menu37_p1 = 134,
    FC_menu37_p2 = 135,
    FC_menu37_p2_b1 = 136,
    FC_menu37_p2_b2 = 137,
    FC_menu37_p2_b3 = 138,
    FC_menu37_p2_b4 = 139,
    FC_menu37_p1_b1 = 140,
    FC_menu37_p1_b8 = 141,
    FC_menu37_p3 = 142,
    FC_menu37_p3_b1 = 143,
    FC_menu37_p3_b2 = 144,
    FC_menu37_p3_b3 = 145,
    FC_menu37_p3_b4 = 146,
    FC_menu37_p1_b2 = 147,
    FC_menu37_p4 = 148,
    FC_menu37_p4_b1 = 149,
    FC_menu37_p4_b2 = 150,
    FC_menu37_p4_b3 = 151,
    FC_menu37_p4_b4 = 152,
    FC_menu37_p1_b4 = 153,
    FC_menu37_p5 = 154,
    FC_menu37_p5_b1 = 155,
    FC_menu37_p5_b2 = 156,
    FC_menu37_p5_b3 = 157,
    FC_menu37_p1_b6 = 158,
    FC_menu37_p6 = 159,
    FC_menu37_p6_b1 = 160,
    FC_menu37_p6_b2 = 161,
    FC_menu37_p6_b4 = 162,
    FC_menu37_p6_b3 = 163,
    FC_menu37_p1_b7 = 164,
    FC_menu37_top_b1 = 165,
    FC_toggleButton71 = 166,
    FC_ENTRY_COUNT = 167,
};

// Widget names of the context record, by position.
extern const char *const FILE_CONTENT_NAMES[FC_ENTRY_COUNT];

namespace gryvane {

// What the logic does to the window's controls. Toggles are set without their callbacks;
// hiding is unmapping, so nothing moves.
class FileContentView {
  public:
    virtual ~FileContentView() = default;
    virtual bool shown() = 0;                 // the window is popped up
    virtual bool slot_shown(int slot) = 0;    // another singleton window is popped up
    virtual std::string text(int entry) = 0;
    virtual void set_text(int entry, const char *value) = 0;
    virtual bool toggle(int entry) = 0;
    virtual void set_toggle(int entry, bool on) = 0;
    virtual void set_mapped(int entry, bool mapped) = 0;
    virtual void set_sensitive(int entry, bool sensitive) = 0;
    virtual void set_label(int entry, const char *label) = 0;
    virtual void set_menu_history(int menu, int item) = 0;
    // The entry list: emptied (scrolled to the top first), filled in one call, and one
    // position selected with its selection callback.
    virtual void list_clear() = 0;
    virtual void list_add(const std::vector<std::string> &items) = 0;
    virtual void list_select(int position) = 0;
    virtual void set_title(const char *title) = 0;
    // Busy marking of a push button in red, its colour kept in save slot `save`.
    virtual void set_red(int entry, int save, bool on) = 0;
    virtual void flush() = 0;
};

// The view of the file-content window; null while the window does not exist.
FileContentView *content_view();
// Installs a view (the form's own when it is built; a test's stand-in); null removes it.
void set_content_view(FileContentView *view);
// The view when the window is shown, else null.
FileContentView *shown_content_view();

}  // namespace gryvane
