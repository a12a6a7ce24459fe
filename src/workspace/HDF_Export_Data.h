// The Export Data form: the positions of its context record, its shell, its builders and
// the switch between its five panels (the file export panel and the workspace pages).
#pragma once

#include <X11/Intrinsic.h>

// Positions in the form's context record, in creation order (menu shells have none).
enum ExportDataEntry {
    ED_HDF_Export_Data = 0,
    ED_bulletinBoard15 = 1,
    ED_bulletinBoard19 = 2,
    ED_label79 = 3,
    ED_text45 = 4,
    ED_text46 = 5,
    ED_label80 = 6,
    ED_bulletinBoard14 = 7,
    ED_label39 = 8,
    ED_form3 = 9,
    ED_scrolledWindow7 = 10,
    ED_scrolledList2 = 11,
    ED_label59 = 12,
    ED_label62 = 13,
    ED_pushButton28 = 14,
    ED_menu1_p5 = 15,
    ED_menu1_p1_b10 = 16,
    ED_menu1_p5_b4 = 17,
    ED_menu9 = 18,
    ED_pushButton19 = 19,
    ED_bulletinBoard16 = 20,
    ED_bulletinBoard12 = 21,
    ED_drawingArea3 = 22,
    ED_text35 = 23,
    ED_label44 = 24,
    ED_text36 = 25,
    ED_text37 = 26,
    ED_label46 = 27,
    ED_label47 = 28,
    ED_text38 = 29,
    ED_label49 = 30,
    ED_arrowButton5 = 31,
    ED_label50 = 32,
    ED_label53 = 33,
    ED_pushButton40 = 34,
    ED_pushButton41 = 35,
    ED_pushButton22 = 36,
    ED_label51 = 37,
    ED_bulletinBoard17 = 38,
    ED_bulletinBoard65 = 39,
    ED_menu1_p46 = 40,
    ED_menu1_p1_b71 = 41,
    ED_menu1_p1_b73 = 42,
    ED_menu1_p1_b72 = 43,
    ED_menu20 = 44,
    ED_bulletinBoard66 = 45,
    ED_text124 = 46,
    ED_label198 = 47,
    ED_text125 = 48,
    ED_text126 = 49,
    ED_label199 = 50,
    ED_label200 = 51,
    ED_text127 = 52,
    ED_label201 = 53,
    ED_drawnButton1 = 54,
    ED_drawingArea20 = 55,
    ED_label224 = 56,
    ED_menu1_p57 = 57,
    ED_menu1_p1_b137 = 58,
    ED_menu1_p1_b138 = 59,
    ED_menu1_p1_b139 = 60,
    ED_menu1_p17_b7 = 61,
    ED_menu1_p54_b7 = 62,
    ED_menu1_p54_b8 = 63,
    ED_menu62 = 64,
    ED_text214 = 65,
    ED_pushButton146 = 66,
    ED_pushButton147 = 67,
    ED_label11 = 68,
    ED_toggleButton2 = 69,
    ED_toggleButton28 = 70,
    ED_label89 = 71,
    ED_label91 = 72,
    ED_label92 = 73,
    ED_label94 = 74,
    ED_menu4_p9 = 75,
    ED_menu4_p1_b15 = 76,
    ED_menu4_p2_b12 = 77,
    ED_menu4_p8_b1 = 78,
    ED_menu4_p9_b7 = 79,
    ED_menu4_p9_b8 = 80,
    ED_menu4_p9_b9 = 81,
    ED_menu4_p8_b2 = 82,
    ED_menu4_p2_b13 = 83,
    ED_menu4_p2_b14 = 84,
    ED_menu21 = 85,
    ED_toggleButton40 = 86,
    ED_toggleButton42 = 87,
    ED_toggleButton43 = 88,
    ED_bulletinBoard18 = 89,
    ED_bulletinBoard1 = 90,
    ED_text2 = 91,
    ED_label4 = 92,
    ED_text32 = 93,
    ED_label66 = 94,
    ED_label67 = 95,
    ED_text82 = 96,
    ED_label107 = 97,
    ED_label161 = 98,
    ED_text83 = 99,
    ED_label162 = 100,
    ED_label163 = 101,
    ED_pushButton7 = 102,
    ED_label81 = 103,
    ED_label82 = 104,
    ED_bulletinBoard22 = 105,
    ED_text43 = 106,
    ED_label97 = 107,
    ED_text44 = 108,
    ED_text47 = 109,
    ED_text48 = 110,
    ED_label98 = 111,
    ED_label99 = 112,
    ED_label100 = 113,
    ED_label101 = 114,
    ED_menu1_p18 = 115,
    ED_menu1_p1_b14 = 116,
    ED_menu1_p18_b4 = 117,
    ED_menu16 = 118,
    ED_toggleButton61 = 119,
    ED_label125 = 120,
    ED_pushButton4 = 121,
    ED_toggleButton3 = 122,
    ED_menu4_p8 = 123,
    ED_menu4_p1_b14 = 124,
    ED_menu4_p2_b6 = 125,
    ED_menu4_p8_b7 = 126,
    ED_menu4_p8_b8 = 127,
    ED_menu4_p8_b10 = 128,
    ED_menu4_p8_b11 = 129,
    ED_menu4_p8_b9 = 130,
    ED_menu4_p2_b7 = 131,
    ED_menu4_p2_b8 = 132,
    ED_menu19 = 133,
    ED_toggleButton59 = 134,
    ED_bulletinBoard33 = 135,
    ED_text84 = 136,
    ED_label164 = 137,
    ED_label169 = 138,
    ED_bulletinBoard23 = 139,
    ED_scrolledWindow12 = 140,
    ED_scrolledList4 = 141,
    ED_bulletinBoard10 = 142,
    ED_pushButton20 = 143,
    ED_pushButton21 = 144,
    ED_label52 = 145,
    ED_label40 = 146,
    ED_label93 = 147,
    ED_label63 = 148,
    ED_pushButton13 = 149,
    ED_bulletinBoard11 = 150,
    ED_text33 = 151,
    ED_label42 = 152,
    ED_label43 = 153,
    ED_label41 = 154,
    ED_label108 = 155,
    ED_text75 = 156,
    ED_text76 = 157,
    ED_text78 = 158,
    ED_text81 = 159,
    ED_label104 = 160,
    ED_label105 = 161,
    ED_label159 = 162,
    ED_label160 = 163,
    ED_bulletinBoard13 = 164,
    ED_label56 = 165,
    ED_label54 = 166,
    ED_label55 = 167,
    ED_label57 = 168,
    ED_toggleButton30 = 169,
    ED_label58 = 170,
    ED_pushButton42 = 171,
    ED_toggleButton33 = 172,
    ED_toggleButton37 = 173,
    ED_toggleButton38 = 174,
    ED_pushButton43 = 175,
    ED_menu4_p10 = 176,
    ED_menu4_p1_b16 = 177,
    ED_menu4_p2_b15 = 178,
    ED_menu4_p8_b3 = 179,
    ED_menu4_p10_b7 = 180,
    ED_menu4_p10_b8 = 181,
    ED_menu4_p10_b9 = 182,
    ED_menu4_p8_b4 = 183,
    ED_menu4_p2_b16 = 184,
    ED_menu4_p2_b17 = 185,
    ED_menu22 = 186,
    ED_ENTRY_COUNT = 187
};
extern const char *const EXPORT_DATA_NAMES[ED_ENTRY_COUNT];

struct HDF_Export_DataContextRec {
    Widget entry[ED_ENTRY_COUNT];
};
// The form's record; stays pointing at the one instance until the form is destroyed.
extern HDF_Export_DataContextRec *UxHDF_Export_DataContext;
extern Widget HDF_Export_Data_shell;

// Builds the whole form (all five panels mapped) and returns its top board; the shell is
// not popped up.
Widget create_HDF_Export_Data();
Widget _Ux_create_HDF_Export_Data();
Widget _Uxbuild_HDF_Export_Data();

// The five panels, in the order their sizes are kept in BOARDS.
enum ExportDataPanel {
    EXPORT_PANEL_PROJECT = 0,  // bulletinBoard15
    EXPORT_PANEL_CELLS = 1,    // bulletinBoard16
    EXPORT_PANEL_SEND = 2,     // bulletinBoard17
    EXPORT_PANEL_FILE = 3,     // bulletinBoard18
    EXPORT_PANEL_MAIN = 4,     // bulletinBoard23
    EXPORT_PANEL_COUNT = 5
};

namespace gryvane {

// The widget at a record position, or by its name; null while the form does not exist.
Widget export_data_widget(int entry);
Widget export_data_widget(const char *name);
// Record position of a widget name, -1 for none.
int export_data_entry(const char *name);
// Panel of a panel name ("bulletinBoard18" ...), -1 for none.
int export_data_panel(const char *name);
// Builds the form when its window slot is not created, then shows `panel`: unmaps the
// other four, maps it, sizes the shell to it plus 20 pixels, pops the form up (down and
// up when shown) and sets the shown flag. True when the form was built by this call.
bool open_export_data_panel(int panel);
// Pops the form down when shown and clears the shown flag.
void close_export_data();

}  // namespace gryvane
